// The JVM's management interface: the table of functions that `JVM_GetManagement(version)`
// answers. Each JVM answers only the one interface version it implements (null for any other),
// and the table's layout changed between versions, so the library calls only versions whose
// layout it knows, and only after the table's own version entry confirms the version.
#pragma once

#include <jni.h>

namespace corvane::jvm {

// `JVM_GetManagement`, exported by every HotSpot library (libjvm.so, jvm.dll, libjvm.dylib).
using GetManagementFn = void*(JNICALL*)(jint jiVersion);
// Entry kVersionEntry of every layout: answers the interface version the table implements.
using GetVersionFn = jint(JNICALL*)(JNIEnv* pEnv);
// The diagnostic-command executor: runs a command line ("Thread.print") and answers its
// output, or null with an exception pending.
using ExecuteCommandFn = jstring(JNICALL*)(JNIEnv* pEnv, jstring jstrCommandLine);

inline constexpr int kVersionEntry = 2;

// The first interface version whose JVMs have virtual threads and the file dump of every thread.
inline constexpr jint kVirtualThreadsVersion = 0x20040000;

struct ManagementLayout {
    jint jiVersion;
    int iExecutorEntry;  // the executor's index in the table, counted from 0
};

// From the JDK's published header history: JDK 8 keeps two input-argument entries that JDK 10
// dropped; JDK 11.0.9 and 14 add a per-thread allocation entry, JDK 21 a total one.
inline constexpr ManagementLayout kManagementLayouts[] = {
    {0x20040000, 39},  // JDK 21 on
    {0x20030000, 38},  // JDK 11.0.9, JDK 14 to 20
    {0x20020000, 37},  // JDK 10 to 11.0.8
    {0x20010203, 39},  // JDK 8
};

}  // namespace corvane::jvm
