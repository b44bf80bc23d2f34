// Windows: the capture file at a generated name in the caller's directory. The directory is
// taken from the Java string as UTF-16 and the file created by its UTF-16 path, so that any
// directory the JVM can name (a user's temporary directory in any language, a character
// beyond U+FFFF, a path beyond MAX_PATH) is the one used.
#include <jni.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>

#include "bridge/JniUtil.h"
#include "capture/Capture.h"
#include "capture/CaptureTexts.h"
#include "capture/file/CaptureFile.h"
#include "capture/file/CaptureIo.h"
#include "capture/file/CapturePath_windows.h"

namespace corvane::capture {

namespace {

using jni::NewString;

// Creates the capture file under the directory (uDirUnits UTF-16 units) with a generated name,
// and captures: under the capture lock, which is released before any print to the console.
CaptureAnswer CaptureUnder(JNIEnv* pEnv, jstring jstrReturn, const wchar_t* pDir, std::size_t uDirUnits) {
    std::lock_guard<std::mutex> lock(CaptureLock());
    CaptureFile file;
    // A name that is taken (by a file, or by a link planted to redirect the dump) is
    // replaced by a fresh one, a bounded number of times.
    for (int iAttempt = 0; iAttempt < kNameAttempts; ++iAttempt) {
        const CaptureName sName = NextCaptureName();
        if (sName.pFailure != nullptr) return CaptureAnswer{NewString(pEnv, sName.pFailure), false};
        // The directory and the name as generated, with a terminator: too short to be a path.
        if (uDirUnits + sName.uGeneratedLength + 1 <= 4)
            return CaptureAnswer{NewString(pEnv, kPathLength), false};

        WidePath path;
        const PathOutcome outcome = CapturePath(pDir, uDirUnits, sName.aName, &path);
        if (outcome == PathOutcome::kNoMemory) return CaptureAnswer{NewString(pEnv, kNoPathMemory), false};
        if (outcome != PathOutcome::kMade) break;  // a directory the system cannot read as a path
        if (file.Create(path.get())) return CaptureWithFile(pEnv, jstrReturn, file);
        if (errno != EEXIST) break;
    }
    return FailToConsole(pEnv, kOpenFailed);
}

}  // namespace

CaptureAnswer CaptureInDirectory(JNIEnv* pEnv, jstring jstrReturn, jstring jstrPath) {
    // The Java string's own UTF-16 units, which the wide system calls take as they are.
    const jsize jiUnits = pEnv->GetStringLength(jstrPath);
    if (jiUnits < 0) return CaptureAnswer{NewString(pEnv, kFailedToConvert), false};
    const auto uUnits = static_cast<std::size_t>(jiUnits);
    static_assert(sizeof(wchar_t) == sizeof(jchar), "Windows' wide characters are UTF-16 units");
    const WidePath pDir(static_cast<wchar_t*>(g_captureIo.malloc((uUnits + 1) * sizeof(wchar_t))));
    if (pDir == nullptr) return CaptureAnswer{NewString(pEnv, kNoPathMemory), false};
    pEnv->GetStringRegion(jstrPath, 0, jiUnits, reinterpret_cast<jchar*>(pDir.get()));
    if (jni::ClearException(pEnv)) return CaptureAnswer{NewString(pEnv, kFailedToConvert), false};
    // No path can hold U+0000.
    for (std::size_t u = 0; u < uUnits; ++u) {
        if (pDir.get()[u] == L'\0') return CaptureAnswer{NewString(pEnv, kFailedToConvert), false};
    }
    pDir.get()[uUnits] = L'\0';
    return CaptureUnder(pEnv, jstrReturn, pDir.get(), uUnits);
}

}  // namespace corvane::capture
