#include "capture/file/CaptureIo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace corvane::capture {
namespace {

char* TmpName(char* pBuf) {
    // glibc warns about tmpnam at link time; the generated name is only a proposal here,
    // the capture file is always created exclusively and never through a link.
    return std::tmpnam(pBuf);
}

int Open(const char* pPath, int iFlags, unsigned int uMode) { return ::open(pPath, iFlags, static_cast<mode_t>(uMode)); }

long Read(int iFd, void* pBuf, std::size_t uCount) { return static_cast<long>(::read(iFd, pBuf, uCount)); }

int OpenDir(const char* pPath) { return ::open(pPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// Opened anew through the system's name of the open file where it has one (Linux and Solaris
// name it /proc/self/fd/<n>), so that the reading descriptor does not keep the file open for
// writing; elsewhere a copy, rewound.
int ReopenForReading(int iFd) {
    char aName[32];
    std::snprintf(aName, sizeof aName, "/proc/self/fd/%d", iFd);
    const int iReadFd = ::open(aName, O_RDONLY | O_CLOEXEC);
    if (iReadFd >= 0) return iReadFd;
    const int iCopy = ::fcntl(iFd, F_DUPFD_CLOEXEC, 0);
    if (iCopy >= 0 && ::lseek(iCopy, 0, SEEK_SET) != 0) {
        ::close(iCopy);
        return -1;
    }
    return iCopy;
}

// Copies of descriptors never leak into programs the application starts.
int DupCloexec(int iFd) { return ::fcntl(iFd, F_DUPFD_CLOEXEC, 0); }

bool AcceptsWrites(int iFd) {
    const int iFlags = ::fcntl(iFd, F_GETFL);
    return iFlags != -1 && ((iFlags & O_ACCMODE) == O_WRONLY || (iFlags & O_ACCMODE) == O_RDWR);
}

bool WriteAll(int iFd, const char* pText, std::size_t uLength) {
    return WriteWhole(
        [iFd](const char* p, std::size_t u) -> long {
            for (;;) {
                const ssize_t iWritten = ::write(iFd, p, u);
                if (iWritten >= 0 || errno != EINTR) return static_cast<long>(iWritten);
            }
        },
        pText, uLength);
}

}  // namespace

CaptureIo g_captureIo = {
    &TmpName, &Open, &::close, &::fstat, &Read, &std::malloc, &OpenNamelessFile, &ReopenForReading,
    &OpenDir, &OpenAtDirectory, &UnlinkAtDirectory, nullptr, &DupCloexec, &::dup2, &AcceptsWrites, &WriteAll,
};

}  // namespace corvane::capture
