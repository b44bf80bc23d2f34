// The JVM's virtual threads, found where the JVM itself keeps them: its thread containers
// (jdk.internal.vm.ThreadContainers.root(), each container's threads() and children(): the root
// holds the virtual threads started directly, executors and structured scopes their own). JNI
// reaches these JDK-internal classes; module encapsulation does not apply to it.
#pragma once

#include <jni.h>

#include <cstddef>

#include "capture/virtual/PrintAccount.h"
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

// Appends to *pText one entry (EntryText.h) for each virtual thread of the containers whose own
// frames the print does not show, by the print's own account (PrintAccount.h, Scan done): every
// virtual thread the containers hold but those of the print's Mounted sections, whether mounted
// or not when the walk reaches it. So each thread is once in the answer, with its frames, whatever
// mounts or unmounts between the print and the walk, on every release from 21: where the print
// shows a mounted thread only as its carrier's Carrying line (21 to 23), that thread is described
// here. Platform threads are never appended (the print lists them). Each thread once, by its
// identity: a thread reached twice is appended once. The names of the threads the print may hold
// are handed to the account, so that no name can forge or break the print's account.
//
// A thread the JVM cannot describe (its getStackTrace throws, say) is left out alone, its
// exception cleared, and counted; a thread that ended meanwhile is left out too. A container
// that cannot be read is passed over; where no memory is left the walk stops. Either way the
// entries made so far stay in *pText and the report says what is missing. Leaves no exception
// pending and no local reference behind.
WalkReport AppendVirtualThreads(JNIEnv* pEnv, PrintAccount* pAccount, Utf16Text* pText);

}  // namespace corvane::capture
