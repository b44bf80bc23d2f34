// NativeManager.nativeRequestStackDumpPath: the JVM's thread dump as a Java string, with a
// short-lived capture file in the caller's directory (how that file is made is each platform
// family's: CaptureInDirectory_<os>.cpp).
#include "bridge/Corvane.h"
#include "bridge/JniUtil.h"
#include "capture/Capture.h"
#include "capture/CaptureTexts.h"

using namespace corvane::capture;

extern "C" JNIEXPORT jstring JNICALL Java_com_veldmark_corvane_trace_NativeManager_nativeRequestStackDumpPath(
    JNIEnv* pEnv, jclass /*clazz*/, jstring jstrPath) {
    jstring jstrReturn = corvane::jni::NewString(pEnv, kFallback);
    if (CaptureScope::Active()) return AnswerOrPendingError(pEnv, jstrReturn);
    const CaptureScope scope;
    if (jstrPath == nullptr)
        return AnswerOrPendingError(pEnv, corvane::jni::NewString(pEnv, kTempPathUndefined));
    return AnswerOrPendingError(pEnv, FinishCapture(pEnv, CaptureInDirectory(pEnv, jstrReturn, jstrPath)));
}
