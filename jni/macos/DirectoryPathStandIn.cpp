// The path of a directory descriptor for macOS builds made away from macOS, where F_GETPATH
// does not exist: the name the Linux kernel gives the descriptor (it follows renames too).
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "jni/macos/DirectoryPath.h"

namespace corvane::capture {

int DirectoryPathOf(int iDir, char* pBuf) {
    char aLink[32];
    std::snprintf(aLink, sizeof aLink, "/proc/self/fd/%d", iDir);
    const ssize_t iLength = ::readlink(aLink, pBuf, kDirectoryPathBytes - 1);
    if (iLength < 0) return -1;
    if (static_cast<std::size_t>(iLength) >= kDirectoryPathBytes - 1) {
        errno = ENAMETOOLONG;
        return -1;
    }
    pBuf[iLength] = '\0';
    return 0;
}

}  // namespace corvane::capture
