// Windows: the capture file through this library's own C runtime (msvcrt); the console through
// the runtime the JVM prints with, so the text goes where the JVM's own print would go.
#include "capture/CaptureIo.h"

#include <windows.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>

#include "bridge/JvmRuntime_windows.h"

namespace corvane::capture {
namespace {

char* TmpName(char* pBuf) { return std::tmpnam(pBuf); }
int Open(const char* pPath, int iFlags, unsigned int uMode) { return ::_open(pPath, iFlags, static_cast<int>(uMode)); }
int Close(int iFd) { return ::_close(iFd); }
int Fstat(int iFd, struct stat* pStat) { return ::fstat(iFd, pStat); }
long Read(int iFd, void* pBuf, std::size_t uCount) {
    const unsigned int uChunk = uCount > 0x7FFFFFFFu ? 0x7FFFFFFFu : static_cast<unsigned int>(uCount);
    return ::_read(iFd, pBuf, uChunk);
}
int Dup(int iFd) { return ::_dup(iFd); }
int Dup2(int iFrom, int iTo) { return ::_dup2(iFrom, iTo); }

bool AcceptsWrites(int iFd) {
    const auto hConsole = reinterpret_cast<HANDLE>(jvm::JvmRuntime().getOsHandle(iFd));
    return hConsole != nullptr && hConsole != INVALID_HANDLE_VALUE;
}

bool WriteAll(int iFd, const char* pText, std::size_t uLength) {
    const jvm::CrtDescriptors sCrt = jvm::JvmRuntime();
    return WriteWhole(
        [&](const char* p, std::size_t u) -> long {
            return sCrt.write(iFd, p, u > 0x10000000u ? 0x10000000u : static_cast<unsigned int>(u));
        },
        pText, uLength);
}

}  // namespace

CaptureIo g_captureIo = {
    &TmpName, &Open, &Close, &Fstat, &Read, &std::malloc, nullptr, nullptr, nullptr, nullptr, nullptr, &Dup, &Dup2, &AcceptsWrites, &WriteAll,
};

}  // namespace corvane::capture
