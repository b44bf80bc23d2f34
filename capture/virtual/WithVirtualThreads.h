// The JVM's thread print lists no virtual thread that is off its carrier (a parked one, say),
// and before JDK 24 not even a mounted one's frames; the capture adds every virtual thread whose
// frames the print does not show after the print, in the print's own shape.
#pragma once

#include <jni.h>

namespace corvane::capture {

// The dump: the print (jstrPrint, a local reference) followed by one entry for each virtual
// thread whose frames it does not show, by its own account (PrintAccount.h, ContainerWalk.h),
// then, where fewer are listed than the JVM holds, one line saying so and why (CaptureTexts.h:
// no thread for the walk, threads the JVM did not describe, a counting root container, a
// container it could not list, no memory left). Answers jstrPrint itself where the JVM has made
// no virtual thread (VirtualThreadSignal.h: then no thread is started and nothing walked), has
// none to add, or none that is missing. Otherwise answers a new string, made once from the
// print's text, the entries and the line, and deletes the local reference jstrPrint first, so
// the JVM can reclaim the print before the answer is made: the capture needs no more Java heap
// than its answer. Where the JVM cannot make the whole answer, the print's text and the line
// (the entries now missing for want of memory) are made instead, else the print alone, else
// the fallback text. Use only the answer afterwards. Leaves no Java exception pending.
jstring WithVirtualThreads(JNIEnv* pEnv, jstring jstrPrint);

}  // namespace corvane::capture
