// The threads that the JVM's thread print leaves out (parked virtual threads), added from the
// JVM's file dump of every thread.
#pragma once

#include <jni.h>

#include "capture/CaptureFile.h"

namespace corvane::capture {

// jstrPrint followed by one entry, in the print's own shape, for each thread that the JVM's
// file dump ("Thread.dump_to_file", JDK 21 on) lists and the print does not. The dump is
// written to the created capture file. Answers jstrPrint itself where the JVM has no such
// command, the command fails, the file is not ours, or its text does not parse. Leaves no
// Java exception pending.
jstring WithUnlistedThreads(JNIEnv* pEnv, jstring jstrPrint, CaptureFile& file);

}  // namespace corvane::capture
