// Runs JVM work on a thread of its own, attached to the JVM for that work alone.
#pragma once

#include <jni.h>

#include <cstddef>

namespace corvane::capture {

using AttachedWork = void (*)(JNIEnv* pEnv, void* pContext);

// The stack the walk's thread gets, whatever the process's default for new threads is (the
// C library takes it from `ulimit -s`: 128 KiB on musl, 512 KiB on macOS, 8 MiB or 32 GiB on
// Linux as set). The JVM gives its own Java threads 1 MiB on every 64-bit platform it builds
// for (ThreadStackSize in the JDK's os_cpu globals: linux_x86, windows_x86, bsd_x86,
// linux_aarch64; 512 KiB on 32-bit x86 and SPARC): the walk's Java code (the containers'
// streams, getStackTrace, the first initialisation of whatever JDK class they use) gets no
// less than an application thread would.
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
