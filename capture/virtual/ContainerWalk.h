// The JVM's virtual threads, found where the JVM itself keeps them: its thread containers
// (jdk.internal.vm.ThreadContainers.root(), each container's threads() and children(): the root
// holds the virtual threads started directly, executors and structured scopes their own). JNI
// reaches these JDK-internal classes; module encapsulation does not apply to it.
#pragma once

#include <jni.h>

#include "capture/virtual/Utf16Text.h"

namespace corvane::capture {

enum class WalkOutcome {
    kWalked,     // every virtual thread the print leaves out is appended (those it could describe)
    kAbsent,     // this JVM has no thread containers or virtual threads: nothing appended
    kNoEntries,  // the containers could not be read, or there was no room: nothing kept
};

// Appends to *pText one entry (EntryText.h) for each virtual thread of the containers that is
// not on a carrier thread: the print shows a mounted one under its carrier ("Carrying virtual
// thread #<id>"). Platform threads are never appended (the print lists them). Each thread
// once, by its identity: a thread reached twice is appended once, and no name can hide one.
//
// What counts as mounted is read from each thread itself (VirtualThread.carrierThread), after
// the print was taken: a thread that mounts or unmounts in between may appear twice (in the
// print under its carrier and as an entry) rather than not at all. A thread seen on a carrier
// is looked at again once every other thread is described, and is left to the print only if
// it is still on that same carrier; otherwise it is described then. The one case lost: a
// thread that was off its carrier at the print, then mounted before the walk reached it and
// stayed on that carrier to the walk's end.
//
// A thread the JVM cannot describe (its getStackTrace throws, say) is left out alone, its
// exception cleared; a thread that ended meanwhile is left out too. Leaves no exception
// pending and no local reference behind.
WalkOutcome AppendVirtualThreads(JNIEnv* pEnv, Utf16Text* pText);

}  // namespace corvane::capture
