// Windows: the capture file through this library's own C runtime (msvcrt), created by the wide
// system call (any directory's name, any length); the console through the runtime the JVM
// prints with, so the text goes where the JVM's own print would go.
#include "capture/file/CaptureIo.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bridge/JvmRuntime_windows.h"
#include "capture/file/OwnerOnly_windows.h"

namespace corvane::capture {
namespace {

char* TmpName(char* pBuf) { return std::tmpnam(pBuf); }

// The errno the C runtime's own _open sets for these system errors.
int ErrnoOf(DWORD dwError) {
    switch (dwError) {
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_SHARING_VIOLATION:
            return EACCES;
        case ERROR_TOO_MANY_OPEN_FILES:
            return EMFILE;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_DISK_FULL:
            return ENOSPC;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        default:
            return EINVAL;
    }
}

int CreateOwnerOnly(const wchar_t* pPath) {
    OwnerOnlySecurity security;
    if (!security.ok()) {
        errno = EACCES;
        return -1;
    }
    // Never an existing name (a file, a directory or a link planted there); shared as the
    // runtime's _O_TEMPORARY shares, so that deleting on close is allowed. The system deletes
    // the file when its last handle closes, the process's death included.
    const HANDLE hFile = CreateFileW(
        pPath, GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        security.Attributes(), CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        errno = ErrnoOf(GetLastError());
        return -1;
    }
    // Text mode: the JVM's CR LF line ends come back as LF.
    const int iFd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(hFile), _O_TEXT | _O_NOINHERIT);
    if (iFd < 0) {
        CloseHandle(hFile);  // which deletes the file
        errno = EMFILE;
    }
    return iFd;
}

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
    &TmpName, nullptr, &Close, &Fstat, &Read, &std::malloc, nullptr, nullptr, nullptr, nullptr, nullptr,
    &CreateOwnerOnly, &Dup, &Dup2, &AcceptsWrites, &WriteAll,
};

}  // namespace corvane::capture
