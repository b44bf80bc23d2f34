// Every JVM service the library uses beyond plain JNI calls on the caller's JNIEnv.
// Nothing else in the library talks to the JVM's internals.
#pragma once

#include <jni.h>

#include <cstddef>

#include "jni/jvmpi.h"

namespace corvane::jvm {

// Asks the JVM for the JVMPI interface (version 1) and stores it in *ppInterface.
// Answers GetEnv's result: negative when the JVM refuses the interface.
jint ObtainProfilerInterface(JavaVM* pVm, JVMPI_Interface** ppInterface);

// The JVM's thread print as a Java string (a local reference), formatted in memory by the
// JVM while the application's console is left alone. Asked of, in this order: the JVM's
// management interface ("Thread.print" through its diagnostic-command executor, where a row of
// kManagementLayouts covers the versions the JVM answers and its release; where none does, through
// the executor of the JDK's own management library, which knows its own JDK's table); the
// DiagnosticCommand MBean (only where neither is to be had and java.management is present).
// Null where none answers. Leaves no Java exception pending.
jstring ThreadPrint(JNIEnv* pEnv);

// Reads the JVM's release (its java.vm.version) once, at load (JNI_OnLoad), where Java code
// may run: a capture then runs no Java to choose the management interface's layout (one made
// near the end of its thread's stack could not). Where it cannot be read, no layout is chosen.
void RememberJvmRelease(JavaVM* pVm);

// The JVM's own print of all stacks to its console (JVM_DumpAllStacks), for JVMs that
// answer neither of ThreadPrint's ways; null where the loaded JVM lacks it.
using DumpAllStacksFn = void(JNICALL*)(JNIEnv* pEnv, jclass unused);
DumpAllStacksFn DumpAllStacks();

enum class PrintOutcome { kWhole, kShort, kUnavailable };

// Hands a Java string's modified UTF-8 text to visit, in slices of at most 64 KiB (a slice
// may end inside a character's bytes); visit answers false to stop. kUnavailable when no
// buffer can be had (nothing visited), kShort when the conversion failed or visit stopped.
using SliceVisitor = bool (*)(void* pContext, const char* pSlice, std::size_t uBytes);
PrintOutcome VisitStringUtf(JNIEnv* pEnv, jstring jstrText, SliceVisitor visit, void* pContext);

}  // namespace corvane::jvm
