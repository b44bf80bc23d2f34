// JVM services shared by every build: the profiler interface and the thread print.
#include "bridge/JvmHost.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "bridge/JniUtil.h"
#include "bridge/JvmHost_testing.h"

namespace corvane::jvm {

namespace {

// The diagnostic command's thread print, reached through the platform MBean server.
// Everything it needs is looked up once and kept as global references for the life of the
// process: the first use pays for creating the MBean server, later ones only for the print.
class ThreadPrintCommand {
public:
    // Answers the thread dump text (a local reference), or null where the command is not
    // available (a JVM without the management modules) or failed. No exception is left.
    jstring Invoke(JNIEnv* pEnv) {
        if (!Prepare(pEnv)) return nullptr;
        const jobject joResult = jni::CallObjectMethod(pEnv, m_joServer, m_jmInvoke, m_joName,
                                                       m_jstrOperation, m_joParams, m_joSignature);
        if (joResult == nullptr || !pEnv->IsInstanceOf(joResult, m_jcString)) return nullptr;
        return static_cast<jstring>(joResult);
    }

private:
    enum class State { kUnknown, kReady, kAbsent };

    bool Prepare(JNIEnv* pEnv) {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_state == State::kUnknown) {
            jni::ScopedLocalFrame frame(pEnv, 16);
            if (!frame.ok()) return false;
            const jclass jcFactory = jni::FindClass(pEnv, "java/lang/management/ManagementFactory");
            if (jcFactory == nullptr) {
                m_state = State::kAbsent;  // this JVM was started without java.management
            } else if (Lookup(pEnv, jcFactory)) {
                m_state = State::kReady;
            }
            // Any other failure (say, no memory) is tried again at the next print.
        }
        return m_state == State::kReady;
    }

    // Looks up what the print needs, in the caller's local frame; all of it is kept, or (on a
    // failure part way) none of it: the holders delete what was made so far.
    bool Lookup(JNIEnv* pEnv, jclass jcFactory) {
        // The platform MBean server, made by the first call.
        const jmethodID jmServer = jni::GetStaticMethod(pEnv, jcFactory, "getPlatformMBeanServer",
                                                        "()Ljavax/management/MBeanServer;");
        jni::GlobalRef<jobject> server(pEnv, jni::CallStaticObjectMethod(pEnv, jcFactory, jmServer));
        if (!server) return false;

        // The DiagnosticCommand MBean's name.
        const jclass jcName = jni::FindClass(pEnv, "javax/management/ObjectName");
        const jmethodID jmNameInit = jni::GetMethod(pEnv, jcName, "<init>", "(Ljava/lang/String;)V");
        const jstring jstrName = jni::NewString(pEnv, "com.sun.management:type=DiagnosticCommand");
        if (jmNameInit == nullptr || jstrName == nullptr) return false;
        jni::GlobalRef<jobject> name(pEnv, jni::NewObject(pEnv, jcName, jmNameInit, jstrName));

        // Its operation threadPrint, which takes one String[] of options (none), and the
        // class its answer must be.
        const jclass jcObject = jni::FindClass(pEnv, "java/lang/Object");
        jni::GlobalRef<jclass> string(pEnv, jni::FindClass(pEnv, "java/lang/String"));
        const jobjectArray joOptions = jni::NewObjectArray(pEnv, 0, string.get(), nullptr);
        const jstring jstrSigType = jni::NewString(pEnv, "[Ljava.lang.String;");
        if (joOptions == nullptr || jstrSigType == nullptr) return false;
        jni::GlobalRef<jobjectArray> params(pEnv, jni::NewObjectArray(pEnv, 1, jcObject, joOptions));
        jni::GlobalRef<jobjectArray> signature(pEnv, jni::NewObjectArray(pEnv, 1, string.get(), jstrSigType));
        jni::GlobalRef<jstring> operation(pEnv, jni::NewString(pEnv, "threadPrint"));

        // MBeanServerConnection.invoke, which runs it.
        const jmethodID jmInvoke = jni::GetMethod(
            pEnv, jni::FindClass(pEnv, "javax/management/MBeanServerConnection"), "invoke",
            "(Ljavax/management/ObjectName;Ljava/lang/String;[Ljava/lang/Object;[Ljava/lang/String;)"
            "Ljava/lang/Object;");

        if (!name || !string || !params || !signature || !operation || jmInvoke == nullptr) return false;
        // Kept for the life of the process: never deleted.
        m_joServer = server.Release();
        m_joName = name.Release();
        m_jcString = string.Release();
        m_joParams = params.Release();
        m_joSignature = signature.Release();
        m_jstrOperation = operation.Release();
        m_jmInvoke = jmInvoke;
        return true;
    }

    std::mutex m_lock;
    State m_state = State::kUnknown;
    jobject m_joServer = nullptr;
    jobject m_joName = nullptr;
    jstring m_jstrOperation = nullptr;
    jobjectArray m_joParams = nullptr;
    jobjectArray m_joSignature = nullptr;
    jclass m_jcString = nullptr;
    jmethodID m_jmInvoke = nullptr;
};

ThreadPrintCommand g_threadPrint;

// The management interface's diagnostic-command executor, from the first layout we know
// that the JVM answers and whose own version entry confirms it; null where none does.
// Looked up at each use (a few calls into the JVM): nothing is kept.
ExecuteCommandFn FindExecutor(JNIEnv* pEnv, jint* pjiVersion = nullptr) {
    const GetManagementFn getManagement = g_jvmExports().getManagement;
    if (getManagement == nullptr) return nullptr;
    for (const ManagementLayout& layout : kManagementLayouts) {
        auto* const* ppTable = static_cast<void* const*>(getManagement(layout.jiVersion));
        if (ppTable == nullptr) continue;
        const auto getVersion = reinterpret_cast<GetVersionFn>(ppTable[kVersionEntry]);
        const bool bConfirmed = getVersion != nullptr && getVersion(pEnv) == layout.jiVersion;
        if (jni::ClearException(pEnv) || !bConfirmed) continue;
        if (pjiVersion != nullptr) *pjiVersion = layout.jiVersion;
        return reinterpret_cast<ExecuteCommandFn>(ppTable[layout.iExecutorEntry]);
    }
    return nullptr;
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

jint ManagementVersion(JNIEnv* pEnv) {
    jint jiVersion = 0;
    return FindExecutor(pEnv, &jiVersion) != nullptr ? jiVersion : 0;
}

jstring ThreadPrint(JNIEnv* pEnv) {
    if (const jstring jstrPrint = RunDiagnosticCommand(pEnv, "Thread.print")) return jstrPrint;
    return g_threadPrint.Invoke(pEnv);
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
