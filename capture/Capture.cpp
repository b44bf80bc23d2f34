// Capturing the JVM's thread dump. Where the JVM formats it in memory (its management
// interface, else the DiagnosticCommand MBean) the text is taken as it is and the console is
// never touched; only JVMs without either print through the console, which then points at
// the capture file while the JVM prints all stacks.
#include "capture/Capture.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "bridge/Corvane.h"
#include "bridge/JniUtil.h"
#include "bridge/JvmHost.h"
#include "capture/CaptureTexts.h"
#include "capture/console/ConsoleSwitch.h"
#include "capture/console/ConsoleText.h"
#include "capture/file/CaptureIo.h"
#include "capture/virtual/WithVirtualThreads.h"

namespace corvane::capture {

namespace {

thread_local bool t_bCapturing = false;

enum class ReadOutcome { kRead, kNoBuffer, kNothingRead };

// Reads the capture file's ilen bytes; *pjstrDump receives their text, decoded as the JVM
// wrote it. Short reads are completed, and the text ends where the data ends.
ReadOutcome ReadCapture(JNIEnv* pEnv, int iFd, std::int32_t ilen, jstring* pjstrDump) {
    auto* pstrConsoleOutput = static_cast<unsigned char*>(g_captureIo.malloc(static_cast<std::size_t>(ilen)));
    if (pstrConsoleOutput == nullptr) return ReadOutcome::kNoBuffer;
    std::unique_ptr<unsigned char, void (*)(void*)> owner(pstrConsoleOutput, &std::free);
    std::size_t uFilled = 0;
    while (uFilled < static_cast<std::size_t>(ilen)) {
        const long iGot = g_captureIo.read(iFd, pstrConsoleOutput + uFilled, static_cast<std::size_t>(ilen) - uFilled);
        if (iGot < 0 && errno == EINTR) continue;
        if (iGot <= 0) break;
        uFilled += static_cast<std::size_t>(iGot);
    }
    if (uFilled == 0) return ReadOutcome::kNothingRead;
    std::unique_ptr<jchar[]> pUnits(new (std::nothrow) jchar[uFilled]);
    if (pUnits == nullptr) return ReadOutcome::kNoBuffer;
    const std::size_t uUnits = DecodeConsoleBytes(pstrConsoleOutput, uFilled, pUnits.get());
    owner.reset();
    *pjstrDump = pEnv->NewString(pUnits.get(), static_cast<jsize>(uUnits));
    if (*pjstrDump == nullptr) jni::ClearException(pEnv);
    return ReadOutcome::kRead;
}

// The JVM prints all stacks to its console, which points at the capture file meanwhile.
CaptureAnswer CaptureThroughConsole(JNIEnv* pEnv, jstring jstrReturn, CaptureFile& file,
                                    jvm::DumpAllStacksFn pDump) {
    ConsoleSwitch console;
    if (!console.Save()) return FailToConsole(pEnv, kDupFailed);
    doFlushall();
    if (!console.Switch(file.Descriptor())) return FailToConsole(pEnv, kSwitchFailed);
    // The JVM reports nothing of its writes: whatever reached the file is the dump.
    pDump(pEnv, nullptr);
    jni::ClearException(pEnv);
    console.Restore();
    doFlushall();
    console.Close();

    file.EndWriting();
    const int iReadFd = file.OpenForReading();
    struct stat sBuf {};
    if (iReadFd < 0 || g_captureIo.fstat(iReadFd, &sBuf) == -1) return FailToConsole(pEnv, kFstatFailed);
    // The size as a signed 32-bit count: an empty file, or one of 2 GiB and more, is not read.
    if (sBuf.st_size <= 0 || sBuf.st_size > INT32_MAX) return FailToConsole(pEnv, kReadFailed);
    jstring jstrDump = nullptr;
    const ReadOutcome outcome = ReadCapture(pEnv, iReadFd, static_cast<std::int32_t>(sBuf.st_size), &jstrDump);
    file.Remove();
    // A file whose bytes could not be read at all fails like an empty one.
    if (outcome == ReadOutcome::kNothingRead) return FailToConsole(pEnv, kReadFailed);
    return CaptureAnswer{jstrDump != nullptr ? jstrDump : jstrReturn, false};
}

}  // namespace

std::mutex& CaptureLock() {
    static std::mutex s_lock;
    return s_lock;
}

CaptureScope::CaptureScope() { t_bCapturing = true; }
CaptureScope::~CaptureScope() { t_bCapturing = false; }
bool CaptureScope::Active() { return t_bCapturing; }

CaptureAnswer FailToConsole(JNIEnv* pEnv, const char* pText) { return CaptureAnswer{jni::NewString(pEnv, pText), true}; }

CaptureAnswer CaptureWithFile(JNIEnv* pEnv, jstring jstrReturn, CaptureFile& file) {
    if (const jstring jstrPrint = jvm::ThreadPrint(pEnv)) {
        const jstring jstrDump = WithVirtualThreads(pEnv, jstrPrint);
        file.Remove();
        return CaptureAnswer{jstrDump, false};
    }
    if (const jvm::DumpAllStacksFn pDump = jvm::DumpAllStacks()) {
        return CaptureThroughConsole(pEnv, jstrReturn, file, pDump);
    }
    file.Remove();
    return CaptureAnswer{jstrReturn, false};
}

jstring AnswerOrPendingError(JNIEnv* pEnv, jstring jstrAnswer) {
    if (jstrAnswer != nullptr) return jstrAnswer;
    // Made without the helper that clears: where the JVM cannot make it, its error stays.
    const jstring jstrFallback = pEnv->NewStringUTF(kFallback);
    if (jstrFallback != nullptr || pEnv->ExceptionCheck()) return jstrFallback;
    // A JVM that answered null and threw nothing: the error is raised here.
    const jclass jcError = pEnv->FindClass("java/lang/OutOfMemoryError");
    if (jcError != nullptr) pEnv->ThrowNew(jcError, "no memory for the thread dump's text");
    return nullptr;
}

jstring FinishCapture(JNIEnv* pEnv, const CaptureAnswer& answer) {
    if (!answer.bStacksToConsole) return answer.jstrText;
    const int iConsoleFd = ConsoleSwitch::ConsoleDescriptor();
    // A console descriptor that is not open for writing may be a file the JVM reads.
    if (!g_captureIo.consoleAcceptsWrites(iConsoleFd)) return answer.jstrText;
    jni::ScopedLocalFrame frame(pEnv, 4);
    if (const jstring jstrPrint = jvm::ThreadPrint(pEnv)) {
        unsigned long long ullWritten = 0;
        WriteStringToConsole(pEnv, jstrPrint, iConsoleFd, &ullWritten);
    } else if (const jvm::DumpAllStacksFn pDump = jvm::DumpAllStacks()) {
        pDump(pEnv, nullptr);
        jni::ClearException(pEnv);
    }
    return answer.jstrText;
}

}  // namespace corvane::capture
