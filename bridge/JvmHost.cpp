// JVM services shared by every build: the profiler interface and the thread print.
#include "bridge/JvmHost.h"

#include <cstring>
#include <memory>
#include <new>

#include "bridge/JniUtil.h"
#include "bridge/JvmHost_testing.h"

namespace corvane::jvm {

namespace {

// The diagnostic command's thread print, reached through the platform MBean server: the
// DiagnosticCommand MBean's threadPrint with no options. Everything is looked up at each use,
// in the caller's local frame, and nothing is kept: the JDK keeps the platform MBean server
// once made, so later uses pay for the print and a few look-ups, and unloading the library
// leaves no reference of its own behind. Answers the print (a local reference), or null where
// the JVM lacks java.management or a step failed; no exception is left.
jstring MBeanThreadPrint(JNIEnv* pEnv) {
    const jclass jcFactory = jni::FindClass(pEnv, "java/lang/management/ManagementFactory");
    if (jcFactory == nullptr) return nullptr;  // a JVM started without java.management
    const jmethodID jmServer = jni::GetStaticMethod(pEnv, jcFactory, "getPlatformMBeanServer",
                                                    "()Ljavax/management/MBeanServer;");
    const jobject joServer = jni::CallStaticObjectMethod(pEnv, jcFactory, jmServer);

    const jclass jcName = jni::FindClass(pEnv, "javax/management/ObjectName");
    const jmethodID jmNameInit = jni::GetMethod(pEnv, jcName, "<init>", "(Ljava/lang/String;)V");
    const jstring jstrName = jni::NewString(pEnv, "com.sun.management:type=DiagnosticCommand");
    const jobject joName = jni::NewObject(pEnv, jcName, jmNameInit, jstrName);

    const jclass jcObject = jni::FindClass(pEnv, "java/lang/Object");
    const jclass jcString = jni::FindClass(pEnv, "java/lang/String");
    const jobjectArray joOptions = jni::NewObjectArray(pEnv, 0, jcString, nullptr);
    const jobjectArray joParams = jni::NewObjectArray(pEnv, 1, jcObject, joOptions);
    const jobjectArray joSignature =
        jni::NewObjectArray(pEnv, 1, jcString, jni::NewString(pEnv, "[Ljava.lang.String;"));
    const jstring jstrOperation = jni::NewString(pEnv, "threadPrint");

    const jmethodID jmInvoke = jni::GetMethod(
        pEnv, jni::FindClass(pEnv, "javax/management/MBeanServerConnection"), "invoke",
        "(Ljavax/management/ObjectName;Ljava/lang/String;[Ljava/lang/Object;[Ljava/lang/String;)"
        "Ljava/lang/Object;");
    if (joServer == nullptr || joName == nullptr || joParams == nullptr || joSignature == nullptr ||
        jstrOperation == nullptr || jmInvoke == nullptr) {
        return nullptr;
    }
    const jobject joResult =
        jni::CallObjectMethod(pEnv, joServer, jmInvoke, joName, jstrOperation, joParams, joSignature);
    if (joResult == nullptr || !pEnv->IsInstanceOf(joResult, jcString)) return nullptr;
    return static_cast<jstring>(joResult);
}

// The JVM's release from its `java.vm.version`, as the JDK saved it at start-up (the saved
// properties: an application that replaces the system properties does not change them, and
// none of its code runs). jdk.internal.misc.VM holds them from JDK 9 on, sun.misc.VM before.
// Runs Java, so it is read at load only (RememberJvmRelease).
bool ReadVmRelease(JNIEnv* pEnv, VmRelease* pRelease) {
    jni::ScopedLocalFrame frame(pEnv, 8);
    if (!frame.ok()) return false;
    jclass jcVm = jni::FindClass(pEnv, "jdk/internal/misc/VM");
    if (jcVm == nullptr) jcVm = jni::FindClass(pEnv, "sun/misc/VM");
    const jmethodID jmSaved =
        jni::GetStaticMethod(pEnv, jcVm, "getSavedProperty", "(Ljava/lang/String;)Ljava/lang/String;");
    const jstring jstrKey = jni::NewString(pEnv, "java.vm.version");
    if (jmSaved == nullptr || jstrKey == nullptr) return false;
    const auto jstrVersion = static_cast<jstring>(jni::CallStaticObjectMethod(pEnv, jcVm, jmSaved, jstrKey));
    if (jstrVersion == nullptr) return false;
    const jni::ScopedUtfChars version(pEnv, jstrVersion);
    return version.c_str() != nullptr && ParseVmVersion(version.c_str(), pRelease);
}

// The management interface's diagnostic-command executor for this JVM (SelectExecutor), or
// null. Looked up at each use (a few calls into the JVM, no Java): nothing is kept.
ExecuteCommandFn FindExecutor(JNIEnv* pEnv, GetManagementFn getManagement) {
    const auto release = [](VmRelease* pRelease) {
        *pRelease = g_jvmRelease.release;
        return g_jvmRelease.bKnown;
    };
    return SelectExecutor(pEnv, getManagement, release);
}

// Runs one diagnostic-command line through run(jstrCommand) and answers its output (a local
// reference), or null where the command failed. Leaves no Java exception pending.
template <typename Run>
jstring RunCommand(JNIEnv* pEnv, const char* pCommandLine, Run run) {
    jni::ScopedLocalFrame frame(pEnv, 4);
    if (!frame.ok()) return nullptr;
    const jstring jstrCommand = jni::NewString(pEnv, pCommandLine);
    if (jstrCommand == nullptr) return nullptr;
    const jstring jstrOutput = run(jstrCommand);
    if (jni::ClearException(pEnv) || jstrOutput == nullptr) return nullptr;
    return static_cast<jstring>(frame.PopKeeping(jstrOutput));
}

// The same command through the JDK's own executor, for a JVM whose table no row knows: the
// native of DiagnosticCommandImpl.executeDiagnosticCommand in the JDK's management library
// beside the JVM (libmanagement_ext from JDK 9 on, JDK 8's libmanagement). That library was
// compiled against its own JDK's jmm.h: its JNI_OnLoad asks JVM_GetManagement for its own
// JMM_VERSION and keeps the table, and the native calls the table's executor by its own layout,
// so the library lays out the table for us, whatever the release. Why this is sound, from the
// JDK 8 to 25 sources and the binaries of 17 and 25:
// - the library need not have been loaded by the JVM (it is, only once jdk.management's classes
//   are set up, typically with the platform MBean server): it is opened here by its path,
//   which loads it or takes one more reference to the JVM's copy, and closed after the call;
// - its table pointer is set before every call, by calling its JNI_OnLoad here: that only
//   stores the JavaVM, the table and its version in the library's globals (the same values
//   whenever and however often it runs, so a load by the JVM at the same time writes the same)
//   and answers a JNI version, or JNI_ERR with InternalError pending where its JVM refuses its
//   version (a library of another JDK): then nothing is called;
// - the native never uses its receiver (`dummy` in every release), so null is passed; it runs
//   no Java and builds nothing: the print costs what the table's executor costs, plus opening
//   and closing the library (80-100 us where the JVM had not loaded it, a few us where it had;
//   the first capture on the MBean way builds the platform MBean server: 0.3-0.9 s).
// Where the library, its JNI_OnLoad or the native is missing (a JDK image without
// jdk.management, a static build), the capture goes on to the MBean way.
jstring RunThroughJdkLibrary(JNIEnv* pEnv, const char* pCommandLine) {
    JavaVM* pVm = nullptr;
    if (pEnv->GetJavaVM(&pVm) != JNI_OK || pVm == nullptr) return nullptr;
    const JdkManagementLibrary library = g_jdkLibrary.open();
    if (library.pHandle == nullptr) return nullptr;
    jstring jstrOutput = nullptr;
    if (library.onLoad != nullptr && library.execute != nullptr) {
        const jint jiBound = library.onLoad(pVm, nullptr);
        if (!jni::ClearException(pEnv) && jiBound >= JNI_VERSION_1_2) {
            jstrOutput = RunCommand(pEnv, pCommandLine, [&](jstring jstrCommand) {
                return library.execute(pEnv, nullptr, jstrCommand);
            });
        }
    }
    g_jdkLibrary.close(library.pHandle);
    return jstrOutput;
}

// Runs one diagnostic-command line through the JVM's management interface, by the executor
// of a known row, else by the JDK's own executor, and answers its output (a local reference);
// null where the JVM has no management interface or the command failed. Leaves no Java
// exception pending.
jstring RunDiagnosticCommand(JNIEnv* pEnv, const char* pCommandLine) {
    const GetManagementFn getManagement = g_jvmExports().getManagement;
    if (getManagement == nullptr) return nullptr;
    if (const ExecuteCommandFn execute = FindExecutor(pEnv, getManagement)) {
        return RunCommand(pEnv, pCommandLine,
                          [&](jstring jstrCommand) { return execute(pEnv, jstrCommand); });
    }
    return RunThroughJdkLibrary(pEnv, pCommandLine);
}

}  // namespace

JvmExports LoadedJvmExports() {
    static const JvmExports s_exports = ResolveJvmExports();
    if (s_exports.getManagement != nullptr || s_exports.dumpAllStacks != nullptr) return s_exports;
    return ResolveJvmExports();
}

JvmExports (*g_jvmExports)() = &LoadedJvmExports;

JdkLibraryCalls g_jdkLibrary{&OpenJdkManagementLibrary, &CloseJdkManagementLibrary};

jint ObtainProfilerInterface(JavaVM* pVm, JVMPI_Interface** ppInterface) {
    return pVm->GetEnv(reinterpret_cast<void**>(ppInterface), JVMPI_VERSION_1);
}

JvmRelease g_jvmRelease{};

void RememberJvmRelease(JavaVM* pVm) {
    JNIEnv* pEnv = nullptr;
    if (pVm == nullptr || pVm->GetEnv(reinterpret_cast<void**>(&pEnv), JNI_VERSION_1_2) != JNI_OK) return;
    JvmRelease sRead{};
    sRead.bKnown = ReadVmRelease(pEnv, &sRead.release);
    jni::ClearException(pEnv);
    g_jvmRelease = sRead;
}

jstring ThreadPrint(JNIEnv* pEnv) {
    if (const jstring jstrPrint = RunDiagnosticCommand(pEnv, "Thread.print")) return jstrPrint;
    jni::ScopedLocalFrame frame(pEnv, 24);
    if (!frame.ok()) return nullptr;
    const jstring jstrPrint = MBeanThreadPrint(pEnv);
    return jstrPrint == nullptr ? nullptr : static_cast<jstring>(frame.PopKeeping(jstrPrint));
}

DumpAllStacksFn DumpAllStacks() { return g_jvmExports().dumpAllStacks; }

PrintOutcome VisitStringUtf(JNIEnv* pEnv, jstring jstrText, SliceVisitor visit, void* pContext) {
    // The text is converted into one 64 KiB buffer by several slices of the string, each as
    // long as the room left allows when every UTF-16 unit takes its most, 3 bytes; the
    // buffer is handed on once the room left holds less than kMinSliceChars. A slice may end
    // between the two halves of a pair (modified UTF-8 encodes each half on its own), so
    // slices join to the whole text.
    constexpr std::size_t kBufferBytes = std::size_t{64} * 1024;
    constexpr jsize kMinSliceChars = 2048;
    std::unique_ptr<char[]> pBuffer(new (std::nothrow) char[kBufferBytes]);
    if (pBuffer == nullptr) return PrintOutcome::kUnavailable;
    const jsize jiLength = pEnv->GetStringLength(jstrText);
    std::size_t uUsed = 0;
    const auto handOn = [&] {
        if (!visit(pContext, pBuffer.get(), uUsed)) return false;
        uUsed = 0;
        return true;
    };
    for (jsize jiStart = 0; jiStart < jiLength;) {
        const std::size_t uRoom = kBufferBytes - uUsed - 1;  // one byte for the terminator
        const jsize jiLeft = jiLength - jiStart;
        const jsize jiFit = static_cast<jsize>(uRoom / 3);
        if (jiFit < jiLeft && jiFit < kMinSliceChars) {
            if (!handOn()) return PrintOutcome::kShort;
            continue;
        }
        const jsize jiCount = jiFit < jiLeft ? jiFit : jiLeft;
        char* pSlice = pBuffer.get() + uUsed;
        pSlice[0] = '\0';
        pEnv->GetStringUTFRegion(jstrText, jiStart, jiCount, pSlice);
        if (jni::ClearException(pEnv)) return PrintOutcome::kShort;
        // The slice ends at its terminator: modified UTF-8 holds no zero bytes.
        uUsed += strnlen(pSlice, uRoom);
        jiStart += jiCount;
    }
    if (uUsed > 0 && !handOn()) return PrintOutcome::kShort;
    return PrintOutcome::kWhole;
}

}  // namespace corvane::jvm
