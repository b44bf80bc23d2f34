// Which virtual threads the JVM's own thread print shows with their frames, read from the print.
//
// What HotSpot's print writes of a virtual thread (Threads::print_on, JavaThread::print_on and
// print_stack_on in the JDK's sources), by release:
// - Every release from 21: a mounted virtual thread, and nothing else of virtual threads, in its
//   carrier's block: the carrier's header line, then "   Carrying virtual thread #<id>" in place of
//   the carrier's state line, then the carrier's own frames (its stack walk skips the continuation).
// - 21 (21u before the backport below), 22 and 23: nothing more. The mounted thread's own frames are
//   not in the print: a running or pinned virtual thread is its carrier's Carrying line alone.
// - 24 on (JDK-8330846, in mainline after 23 had forked; 24, 25, 26, 27): after the carrier's frames,
//   "   Mounted virtual thread #<id>" and the mounted thread's own frames, to the block's empty line.
// - 21u with the backport of JDK-8330846 (in jdk21u-dev's sources), and the first builds of 24 before
//   JDK-8334215 dropped the name: "   Mounted virtual thread \"<name>\" #<id>", the name as the
//   thread has it. The JVM formats that line in a buffer of 2,000 bytes: a longer one is cut short,
//   its id with it.
// Both lines of a block name the thread the carrier runs at the print's safepoint: their ids agree.
// Parked, sleeping, waiting and blocked virtual threads, and ones between carriers, are never shown.
//
// Forged lines. The print writes a thread's name as it is, line feeds included, so a name can hold
// any line, a Carrying or Mounted one too. A thread counts as shown only where a block's structure
// says so: the block's first line a header (it starts with '"'), its second line exactly
// "   Carrying virtual thread #<id>", and a later line of the same block (no empty line between) the
// Mounted line of that same id (or, its id cut off, a line of the name form as long as the JVM cuts).
// A Mounted line naming another thread claims nothing, so a line forged inside a carrier's block
// (its frames' texts, the mounted thread's name) cannot hide a thread. Forging a whole block takes
// line feeds in a name; the walk hands every such name of the threads whose names the print may
// hold (platform threads, the virtual threads the print may show) to AddName, and the print is then
// read with each occurrence of "\"<name>\"" taken as text within its line, never as lines of its own.
// So a name the walk sees neither adds a thread nor breaks a block the JVM wrote (which would leave
// a shown thread to be described again). Left over: a name holding such lines whose thread ended or
// was renamed between the print and the walk.
#pragma once

#include <jni.h>

#include <cstddef>
#include <vector>

#include "capture/virtual/IdSet.h"
#include "capture/virtual/Utf16Text.h"

namespace corvane::capture {

class PrintAccount {
public:
    // The print is the first uLength units of *pText, which may grow beyond them (and move) while
    // the account is in use: its units are read where they are at each call.
    PrintAccount(const Utf16Text* pText, std::size_t uLength) : m_pText(pText), m_uLength(uLength) {}

    // Finds the id of every "Carrying virtual thread" line, wherever it is: the print can show no
    // other thread. False where there is no memory.
    bool Scan();
    // After Scan: jlId may be among the shown threads (Shown decides, with the names added).
    bool MayShow(jlong jlId) const { return m_carried.Contains(jlId); }
    bool MayShowAny() const { return m_bAnyCarried; }

    // A thread's name, as the thread has it. Kept where it holds a line feed (no other name can
    // make a line of the print). False where there is no memory.
    bool AddName(const jchar* pUnits, std::size_t uCount);

    // Adds to *pShown the ids whose own frames the print shows. False where there is no memory.
    bool Shown(IdSet* pShown) const;

private:
    const jchar* Units() const { return m_pText->Units(); }

    const Utf16Text* m_pText;
    std::size_t m_uLength;
    IdSet m_carried;
    bool m_bAnyCarried = false;
    // Each kept name with its quotes, as it stands in the print: "\"<name>\"".
    std::vector<std::vector<jchar>> m_names;
};

}  // namespace corvane::capture
