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
ExecuteCommandFn FindExecutor(JNIEnv* pEnv) {
    const auto release = [](VmRelease* pRelease) {
        *pRelease = g_jvmRelease.release;
        return g_jvmRelease.bKnown;
    };
    return SelectExecutor(pEnv, g_jvmExports().getManagement, release);
}

// Runs one diagnostic-command line through the JVM's management interface and answers its
// output (a local reference), or null where the interface is not to be had or the command
// failed. Leaves no Java exception pending.
jstring RunDiagnosticCommand(JNIEnv* pEnv, const char* pCommandLine) {
    const ExecuteCommandFn execute = FindExecutor(pEnv);
    if (execute == nullptr) return nullptr;
    jni::ScopedLocalFrame frame(pEnv, 4);
    if (!frame.ok()) return nullptr;
    const jstring jstrCommand = jni::NewString(pEnv, pCommandLine);
    if (jstrCommand == nullptr) return nullptr;
    const jstring jstrOutput = execute(pEnv, jstrCommand);
    if (jni::ClearException(pEnv) || jstrOutput == nullptr) return nullptr;
    return static_cast<jstring>(frame.PopKeeping(jstrOutput));
}

}  // namespace

JvmExports LoadedJvmExports() {
    static const JvmExports s_exports = ResolveJvmExports();
    if (s_exports.getManagement != nullptr || s_exports.dumpAllStacks != nullptr) return s_exports;
    return ResolveJvmExports();
}

JvmExports (*g_jvmExports)() = &LoadedJvmExports;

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
