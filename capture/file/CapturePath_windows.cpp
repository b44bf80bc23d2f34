#include "capture/file/CapturePath_windows.h"

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <cwchar>

#include "capture/CaptureTexts.h"
#include "capture/file/CaptureIo.h"

namespace corvane::capture {

namespace {

constexpr wchar_t kVerbatim[] = L"\\\\?\\";
constexpr wchar_t kVerbatimUnc[] = L"\\\\?\\UNC\\";
constexpr wchar_t kDevice[] = L"\\\\.\\";
constexpr std::size_t kPrefixUnits = 4;     // \\?\ and \\.\ alike
constexpr std::size_t kUncPrefixUnits = 8;  // \\?\UNC\ .

bool StartsWith(const wchar_t* pText, std::size_t uUnits, const wchar_t* pPrefix) {
    const std::size_t uPrefix = std::wcslen(pPrefix);
    return uUnits >= uPrefix && std::wmemcmp(pText, pPrefix, uPrefix) == 0;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

WidePath NewWide(std::size_t uUnits) {
    if (uUnits > SIZE_MAX / sizeof(wchar_t)) return nullptr;
    return WidePath(static_cast<wchar_t*>(g_captureIo.malloc(uUnits * sizeof(wchar_t))));
}

}  // namespace

CaptureName NextCaptureName() {
    CaptureName sName;
    char aGenerated[L_tmpnam] = {};
    errno = 0;  // a stale EEXIST must not fail the capture
    const char* pGenerated = g_captureIo.tmpnam(aGenerated);
    if (errno == EEXIST) {
        sName.pFailure = kUnableToGenerateName;
        return sName;
    }
    if (pGenerated == nullptr) {
        sName.pFailure = kFailedToGenerateName;
        return sName;
    }
    sName.uGeneratedLength = std::strlen(pGenerated);
    // Only the last part: the file lies directly in the caller's directory.
    const char* pLast = pGenerated + sName.uGeneratedLength;
    while (pLast > pGenerated && !IsSeparator(pLast[-1])) --pLast;
    const std::size_t uLast = std::strlen(pLast);
    if (uLast == 0 || uLast > L_tmpnam) {
        sName.pFailure = kFailedToGenerateName;
        return sName;
    }
    sName.aName[0] = '\\';
    std::memcpy(sName.aName + 1, pLast, uLast);
    std::memcpy(sName.aName + 1 + uLast, kNameSuffix, sizeof kNameSuffix);
    return sName;
}

PathOutcome CapturePath(const wchar_t* pDir, std::size_t uDirUnits, const char* pName, WidePath* pPath) {
    const bool bVerbatim = StartsWith(pDir, uDirUnits, kVerbatim);
    // A verbatim path is used as written: no separator is doubled.
    if (bVerbatim && uDirUnits > kPrefixUnits && pDir[uDirUnits - 1] == L'\\' && IsSeparator(pName[0]))
        ++pName;
    const std::size_t uName = std::strlen(pName);
    if (uDirUnits > SIZE_MAX / sizeof(wchar_t) - uName - 1) return PathOutcome::kNoMemory;
    WidePath joined = NewWide(uDirUnits + uName + 1);
    if (joined == nullptr) return PathOutcome::kNoMemory;
    std::wmemcpy(joined.get(), pDir, uDirUnits);
    for (std::size_t u = 0; u <= uName; ++u)
        joined.get()[uDirUnits + u] = static_cast<unsigned char>(pName[u]);
    if (bVerbatim) {
        *pPath = std::move(joined);
        return PathOutcome::kMade;
    }

    // The system's own reading of the path, which it would otherwise make at the call; with
    // room for the longer prefix before it.
    const DWORD dwNeeded = GetFullPathNameW(joined.get(), 0, nullptr, nullptr);
    if (dwNeeded == 0) return PathOutcome::kNoFullPath;
    WidePath full = NewWide(kUncPrefixUnits + dwNeeded);
    if (full == nullptr) return PathOutcome::kNoMemory;
    wchar_t* pFull = full.get() + kUncPrefixUnits;
    const DWORD dwUnits = GetFullPathNameW(joined.get(), dwNeeded, pFull, nullptr);
    if (dwUnits == 0 || dwUnits >= dwNeeded) return PathOutcome::kNoFullPath;

    wchar_t* pStart = pFull;
    if (dwUnits >= MAX_PATH && !StartsWith(pFull, dwUnits, kVerbatim) &&
        !StartsWith(pFull, dwUnits, kDevice)) {
        if (StartsWith(pFull, dwUnits, L"\\\\")) {
            // \\server\share\... becomes \\?\UNC\server\share\... .
            pStart = pFull + 2 - kUncPrefixUnits;
            std::wmemcpy(pStart, kVerbatimUnc, kUncPrefixUnits);
        } else {
            pStart = pFull - kPrefixUnits;
            std::wmemcpy(pStart, kVerbatim, kPrefixUnits);
        }
    }
    if (pStart != full.get()) std::wmemmove(full.get(), pStart, std::wcslen(pStart) + 1);
    *pPath = std::move(full);
    return PathOutcome::kMade;
}

}  // namespace corvane::capture
