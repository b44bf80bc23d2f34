// POSIX systems: the capture file in the caller's directory, with no name where the system can
// make one so (nothing to generate, nothing to remove, nothing left if the process dies), else
// at a generated name that is removed as soon as the file is created.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "bridge/JniUtil.h"
#include "capture/Capture.h"
#include "capture/CaptureTexts.h"
#include "capture/ModifiedUtf8.h"
#include "capture/file/CaptureFile.h"
#include "capture/file/CaptureIo.h"

namespace corvane::capture {

namespace {

using jni::NewString;

// Creates the capture file under pstrDir with a generated name, and captures.
CaptureAnswer CaptureAtGeneratedName(JNIEnv* pEnv, jstring jstrReturn, const char* pstrDir, CaptureFile& file) {
    PathBuffer pstrTmpFullPath;
    // A name that is taken (by a file, or by a link planted to redirect the dump) is
    // replaced by a fresh one, a bounded number of times.
    for (int iAttempt = 0; iAttempt < kNameAttempts; ++iAttempt) {
        char aName[L_tmpnam];
        errno = 0;  // a stale EEXIST must not fail the capture
        const char* pstrTmpFileName = g_captureIo.tmpnam(aName);
        if (errno == EEXIST) return CaptureAnswer{NewString(pEnv, kUnableToGenerateName), false};
        if (pstrTmpFileName == nullptr) return CaptureAnswer{NewString(pEnv, kFailedToGenerateName), false};

        const std::size_t uFullPathLen = std::strlen(pstrDir) + std::strlen(pstrTmpFileName) + 1;
        if (uFullPathLen <= 4 || uFullPathLen > INT32_MAX) return CaptureAnswer{NewString(pEnv, kPathLength), false};
        pstrTmpFullPath.reset(static_cast<char*>(g_captureIo.malloc(uFullPathLen)));
        if (pstrTmpFullPath == nullptr) return CaptureAnswer{NewString(pEnv, kNoPathMemory), false};
        std::memset(pstrTmpFullPath.get(), 0, uFullPathLen);
        std::strcat(pstrTmpFullPath.get(), pstrDir);
        std::strcat(pstrTmpFullPath.get(), NameTail(pstrTmpFileName));

        if (file.Create(pstrTmpFullPath.get())) return CaptureWithFile(pEnv, jstrReturn, file);
        if (errno != EEXIST) break;
    }
    return FailToConsole(pEnv, kOpenFailed);
}

// Creates the capture file under pstrDir and captures: under the capture lock, which is
// released before any print to the console.
CaptureAnswer CaptureUnder(JNIEnv* pEnv, jstring jstrReturn, const char* pstrDir) {
    std::lock_guard<std::mutex> lock(CaptureLock());
    CaptureFile file;
    if (file.CreateNameless(pstrDir)) return CaptureWithFile(pEnv, jstrReturn, file);
    if (!CaptureFile::NamelessRefused(errno)) return FailToConsole(pEnv, kOpenFailed);
    return CaptureAtGeneratedName(pEnv, jstrReturn, pstrDir, file);
}

}  // namespace

CaptureAnswer CaptureInDirectory(JNIEnv* pEnv, jstring jstrReturn, jstring jstrPath) {
    jni::ScopedUtfChars strPath(pEnv, jstrPath);
    if (strPath.c_str() == nullptr) return CaptureAnswer{NewString(pEnv, kFailedToConvert), false};
    // The directory as the file system spells it (standard UTF-8).
    std::unique_ptr<char[]> pstrDir(new (std::nothrow) char[std::strlen(strPath.c_str()) + 1]);
    if (pstrDir == nullptr) return CaptureAnswer{NewString(pEnv, kNoPathMemory), false};
    if (!ModifiedUtf8ToUtf8(strPath.c_str(), pstrDir.get())) return CaptureAnswer{NewString(pEnv, kFailedToConvert), false};
    strPath.Release();
    return CaptureUnder(pEnv, jstrReturn, pstrDir.get());
}

}  // namespace corvane::capture
