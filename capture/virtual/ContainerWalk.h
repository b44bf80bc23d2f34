// The JVM's virtual threads, found where the JVM itself keeps them: its thread containers
// (jdk.internal.vm.ThreadContainers.root(), each container's threads() and children(): the root
// holds the virtual threads started directly, executors and structured scopes their own). JNI
// reaches these JDK-internal classes; module encapsulation does not apply to it.
#pragma once

#include <jni.h>

#include <cstddef>

#include "capture/virtual/Utf16Text.h"

namespace corvane::capture {

enum class WalkOutcome {
    kWalked,  // the containers were walked: the report says what could not be listed
    kAbsent,  // this JVM has no thread containers or virtual threads: nothing appended
};

// What a walk could not list, for the line that says so. The entries it made are kept.
struct WalkReport {
    WalkOutcome outcome = WalkOutcome::kAbsent;
    std::size_t uUndescribed = 0;  // threads the JVM did not describe (getStackTrace threw, say)
    bool bUnreadable = false;      // a container whose threads or children could not be listed
    bool bNoMemory = false;        // the walk stopped where no memory was left: the rest are missing
    jlong jlCounted = 0;           // virtual threads the root container counts but does not list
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
// exception cleared, and counted; a thread that ended meanwhile is left out too. A container
// that cannot be read is passed over; where no memory is left the walk stops. Either way the
// entries made so far stay in *pText and the report says what is missing. Leaves no exception
// pending and no local reference behind.
WalkReport AppendVirtualThreads(JNIEnv* pEnv, Utf16Text* pText);

}  // namespace corvane::capture
