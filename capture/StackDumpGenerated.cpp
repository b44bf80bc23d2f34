// NativeManager.nativeRequestStackDump (Solaris builds): the same capture, with the capture
// file at a generated name rather than in a given directory.
#include <cerrno>
#include <cstdio>
#include <mutex>

#include "bridge/Corvane.h"
#include "bridge/JniUtil.h"
#include "capture/Capture.h"
#include "capture/CaptureTexts.h"
#include "capture/file/CaptureFile.h"
#include "capture/file/CaptureIo.h"

namespace {

using namespace corvane::capture;

CaptureAnswer CaptureAtGeneratedName(JNIEnv* pEnv, jstring jstrReturn) {
    std::lock_guard<std::mutex> lock(CaptureLock());
    char aName[L_tmpnam];
    CaptureFile file;
    for (int iAttempt = 0; iAttempt < kNameAttempts; ++iAttempt) {
        const char* pstrTmpFileName = corvane::capture::g_captureIo.tmpnam(aName);
        if (pstrTmpFileName == nullptr) break;
        if (file.Create(pstrTmpFileName)) return CaptureWithFile(pEnv, jstrReturn, file);
        if (errno != EEXIST) break;
    }
    return FailToConsole(pEnv, kOpenFailed);
}

}  // namespace

extern "C" JNIEXPORT jstring JNICALL
Java_com_veldmark_corvane_trace_NativeManager_nativeRequestStackDump(JNIEnv* pEnv, jclass /*clazz*/) {
    jstring jstrReturn = corvane::jni::NewString(pEnv, kFallback);
    if (CaptureScope::Active()) return AnswerOrPendingError(pEnv, jstrReturn);
    const CaptureScope scope;
    return AnswerOrPendingError(pEnv, FinishCapture(pEnv, CaptureAtGeneratedName(pEnv, jstrReturn)));
}
