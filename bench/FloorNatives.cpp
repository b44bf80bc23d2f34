// Floor natives for the JNI-level benchmark (bench/java/BenchFloor.java), built as a separate
// library so the agent's own surface stays as it is. Each does the least a metric native
// must do: nothing (the JNI crossing alone, also with each signature of the natives that
// make no system call), times() and the clock tick rate, or one open,
// read and close of /proc/stat with the first three counters summed. Timed in the same JVM
// as the library's natives, they give each native's floor side by side.
// managementThreadPrint is a capture's floor: the JVM's own "Thread.print" through its
// management interface, with nothing around it. managementFileDump is the other half of a
// capture on JDK 21 and later: the JVM's file dump of every thread through the same executor,
// into a temporary file that is removed unread.
#include <dlfcn.h>
#include <fcntl.h>
#include <jni.h>
#include <stdlib.h>
#include <sys/times.h>
#include <unistd.h>

#include <climits>
#include <cstdio>

#include "bridge/ManagementInterface.h"

namespace {

using corvane::jvm::ExecuteCommandFn;
using corvane::jvm::GetManagementFn;

// The release of this JVM from java.vm.version (System.getProperty: the floor may run Java).
bool ReadRelease(JNIEnv* pEnv, corvane::jvm::VmRelease* pRelease) {
    const jclass jcSystem = pEnv->FindClass("java/lang/System");
    const jmethodID jmGet = pEnv->GetStaticMethodID(jcSystem, "getProperty", "(Ljava/lang/String;)Ljava/lang/String;");
    const auto jstrVersion =
        static_cast<jstring>(pEnv->CallStaticObjectMethod(jcSystem, jmGet, pEnv->NewStringUTF("java.vm.version")));
    if (jstrVersion == nullptr) return false;
    const char* pText = pEnv->GetStringUTFChars(jstrVersion, nullptr);
    const bool bRead = corvane::jvm::ParseVmVersion(pText, pRelease);
    pEnv->ReleaseStringUTFChars(jstrVersion, pText);
    return bRead;
}

// The executor the library picks for this JVM; null where none. Looked up at each call, as the
// capture does.
ExecuteCommandFn FindExecutor(JNIEnv* pEnv) {
    void* pJvm = ::dlopen("libjvm.so", RTLD_NOLOAD | RTLD_LAZY);
    if (pJvm == nullptr) return nullptr;
    const auto getManagement = reinterpret_cast<GetManagementFn>(::dlsym(pJvm, "JVM_GetManagement"));
    ::dlclose(pJvm);
    return corvane::jvm::SelectExecutor(pEnv, getManagement,
                                        [pEnv](corvane::jvm::VmRelease* pRelease) { return ReadRelease(pEnv, pRelease); });
}

// Runs pCommand through the executor; its output, or null (an exception pending where the JVM
// set one).
jstring Execute(JNIEnv* pEnv, const char* pCommand) {
    const ExecuteCommandFn execute = FindExecutor(pEnv);
    if (execute == nullptr) return nullptr;
    const jstring jstrCommand = pEnv->NewStringUTF(pCommand);
    if (jstrCommand == nullptr) return nullptr;
    const jstring jstrText = execute(pEnv, jstrCommand);
    pEnv->DeleteLocalRef(jstrCommand);
    return jstrText;
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_BenchFloor_trivial(JNIEnv*, jclass) {}

// The crossing alone, with the signature of a native that only answers a value it holds
// (the process id, a thread CPU time of 0) or computes from its arguments.
JNIEXPORT jint JNICALL Java_BenchFloor_answerInt(JNIEnv*, jclass) { return 1; }
JNIEXPORT jlong JNICALL Java_BenchFloor_answerLong(JNIEnv*, jclass) { return 0; }
JNIEXPORT jshort JNICALL Java_BenchFloor_answerShortOfTwoLongs(JNIEnv*, jclass, jlong, jlong) { return 0; }

JNIEXPORT jlong JNICALL Java_BenchFloor_times(JNIEnv*, jclass) {
    struct tms s {};
    ::times(&s);
    const long iTicks = ::sysconf(_SC_CLK_TCK);
    return static_cast<jlong>(s.tms_utime + s.tms_stime + s.tms_cutime + s.tms_cstime) * 1000 / iTicks;
}

JNIEXPORT jlong JNICALL Java_BenchFloor_procStat(JNIEnv*, jclass) {
    const int iFd = ::open("/proc/stat", O_RDONLY | O_CLOEXEC);
    if (iFd < 0) return -1;
    char aHead[512];
    const ssize_t n = ::read(iFd, aHead, sizeof aHead);
    ::close(iFd);
    jlong jlSum = 0;
    ssize_t i = 3;  // past "cpu"
    for (int iField = 0; iField < 3 && i < n; ++iField) {
        while (i < n && aHead[i] == ' ') ++i;
        jlong jlValue = 0;
        while (i < n && aHead[i] >= '0' && aHead[i] <= '9') jlValue = jlValue * 10 + (aHead[i++] - '0');
        jlSum += jlValue;
    }
    return jlSum;
}

// "Thread.print" through the management interface's diagnostic-command executor: the text a
// capture answers, without its file. Null (an exception pending where the JVM set one) when the
// JVM has no table of a known layout.
JNIEXPORT jstring JNICALL Java_BenchFloor_managementThreadPrint(JNIEnv* pEnv, jclass) {
    return Execute(pEnv, "Thread.print");
}

// "Thread.dump_to_file -overwrite -format=json <file>" through the same executor, the file a
// fresh temporary one in the directory jstrDir, removed unread afterwards: the JVM's file dump
// that a capture adds on JDK 21 and later, without reading it back. The command's output (a
// line naming the file), or null where the directory takes no file, the JVM has no table of a
// known layout or no such command (an exception pending where the JVM set one).
JNIEXPORT jstring JNICALL Java_BenchFloor_managementFileDump(JNIEnv* pEnv, jclass, jstring jstrDir) {
    const char* pDir = pEnv->GetStringUTFChars(jstrDir, nullptr);
    if (pDir == nullptr) return nullptr;
    char aPath[PATH_MAX];
    const int iLength = std::snprintf(aPath, sizeof aPath, "%s/corvane-floor-XXXXXX", pDir);
    pEnv->ReleaseStringUTFChars(jstrDir, pDir);
    if (iLength < 0 || static_cast<std::size_t>(iLength) >= sizeof aPath) return nullptr;
    const int iFd = ::mkstemp(aPath);
    if (iFd < 0) return nullptr;
    // Quoted, as the capture quotes it.
    char aCommand[PATH_MAX + 64];
    std::snprintf(aCommand, sizeof aCommand, "Thread.dump_to_file -overwrite -format=json \"%s\"", aPath);
    const jstring jstrOutput = Execute(pEnv, aCommand);
    ::unlink(aPath);
    ::close(iFd);
    return jstrOutput;
}

}  // extern "C"
