// Runs JVM work on a thread of its own, attached to the JVM for that work alone.
#pragma once

#include <jni.h>

#include <cstddef>

namespace corvane::capture {

using AttachedWork = void (*)(JNIEnv* pEnv, void* pContext);

// The stack the walk's thread gets, whatever the process's default for new threads is (the
// C library takes it from `ulimit -s`: 128 KiB on musl, 512 KiB on macOS, whatever is set on
// Linux, 32 GiB included, which cannot even be mapped). It is what the JVM gives its own Java
// threads on x86-64 (ThreadStackSize: 1 MiB in the JDK's linux_x86 globals; 0 in windows_x86's,
// the executable's own, which is 1 MiB for the 64-bit java.exe; 320 KiB on 32-bit x86), so the
// walk's Java code (the containers' streams, getStackTrace, the first initialisation of
// whatever JDK class they use) gets no less than an application thread would.
inline constexpr std::size_t kWalkStackBytes = std::size_t{1} << 20;

// Starts a thread with a kWalkStackBytes stack, attaches it to the JVM as a daemon thread
// named pName, runs work(pEnv, pContext) there, clears any exception the work left, detaches,
// and returns once the thread has ended. False where no thread could be started or attached
// (the work did not run). The caller's thread stays in native code meanwhile, so it holds up
// no safepoint.
bool RunOnAttachedThread(JavaVM* pVm, const char* pName, AttachedWork work, void* pContext);

// Each platform's own (AttachedThread_<platform>.cpp): runs body(pContext) on a new thread
// whose stack is uStackBytes, and returns once it has ended; false where no thread could be
// started (body did not run).
using ThreadBody = void (*)(void* pContext);
bool RunOnNewThread(ThreadBody body, void* pContext, std::size_t uStackBytes);

}  // namespace corvane::capture
