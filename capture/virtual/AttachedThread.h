// Runs JVM work on a thread of its own, attached to the JVM for that work alone.
#pragma once

#include <jni.h>

namespace corvane::capture {

using AttachedWork = void (*)(JNIEnv* pEnv, void* pContext);

// Starts a thread with the system's default stack, attaches it to the JVM as a daemon thread
// named pName, runs work(pEnv, pContext) there, clears any exception the work left, detaches,
// and returns once the thread has ended. False where no thread could be started or attached
// (the work did not run). The caller's thread stays in native code meanwhile, so it holds up
// no safepoint.
bool RunOnAttachedThread(JavaVM* pVm, const char* pName, AttachedWork work, void* pContext);

}  // namespace corvane::capture
