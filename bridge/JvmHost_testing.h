// The JVM's exports as the library finds them in the process. Tests put stand-ins here.
#pragma once

#include "bridge/JvmHost.h"
#include "bridge/ManagementInterface.h"

namespace corvane::jvm {

struct JvmExports {
    GetManagementFn getManagement;  // JVM_GetManagement, or null
    DumpAllStacksFn dumpAllStacks;  // JVM_DumpAllStacks, or null
};

// Looks the exports up in the JVM library already loaded in the process (never loads one,
// never imports them: a JVM that dropped an export must still load this library). Defined
// per platform.
JvmExports ResolveJvmExports();

// ResolveJvmExports, kept once a JVM is found (it stays for the life of the process); a
// process without one (a test program) asks again each time.
JvmExports LoadedJvmExports();

// Where the library takes the exports from: LoadedJvmExports, unless a test put a stand-in.
extern JvmExports (*g_jvmExports)();

// The JDK's own management library (jdk.management's libmanagement_ext from JDK 9 on, JDK 8's
// libmanagement), opened by its path beside the JVM's library in the process, for one use.
using JdkOnLoadFn = jint(JNICALL*)(JavaVM* pVm, void* pReserved);
using JdkExecuteFn = jstring(JNICALL*)(JNIEnv* pEnv, jobject joReceiver, jstring jstrCommand);
struct JdkManagementLibrary {
    void* pHandle;         // null where no such library was opened
    JdkOnLoadFn onLoad;    // its JNI_OnLoad, or null
    JdkExecuteFn execute;  // its native of DiagnosticCommandImpl.executeDiagnosticCommand, or null
};

// Opens the library and looks both up; closes what OpenJdkManagementLibrary opened. Defined per
// platform (JdkLibrary_<os>.cpp).
JdkManagementLibrary OpenJdkManagementLibrary();
void CloseJdkManagementLibrary(void* pHandle);

// Where the library takes them from: the two above, unless a test put stand-ins.
struct JdkLibraryCalls {
    JdkManagementLibrary (*open)();
    void (*close)(void* pHandle);
};
extern JdkLibraryCalls g_jdkLibrary;

// The JVM's release as RememberJvmRelease read it at load (bKnown false: unread, or unreadable);
// written before any native runs, read by every capture. Tests set it.
struct JvmRelease {
    bool bKnown;
    VmRelease release;
};
extern JvmRelease g_jvmRelease;

}  // namespace corvane::jvm
