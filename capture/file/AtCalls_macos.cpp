// macOS: openat and unlinkat first appeared in 10.10, and this build runs from 10.7 on, where a
// direct call of either (a weak import, null there) would end the process. So both are looked
// up at each use; where the release lacks them, the directory's current path (F_GETPATH) joined
// with the name is handed to open and unlink instead. The capture holds its directory only
// for the instant of the file's creation and removal, so the two ways differ only if the
// directory is renamed within that instant.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "capture/file/AtCalls_testing.h"
#include "capture/file/CaptureIo.h"

namespace corvane::capture {

namespace {

using OpenAtFn = int (*)(int, const char*, int, ...);
using UnlinkAtFn = int (*)(int, const char*, int);

void* LookUp(const char* pName) { return dlsym(RTLD_DEFAULT, pName); }

// The path of pName in the directory iDir, written to aPath; false with errno set.
bool PathIn(int iDir, const char* pName, char (&aPath)[kDirectoryPathBytes]) {
    if (g_macosAtCalls.directoryPath(iDir, aPath) != 0) return false;
    const std::size_t uDir = std::strlen(aPath);
    const std::size_t uName = std::strlen(pName);
    const bool bSeparator = uDir == 0 || aPath[uDir - 1] != '/';
    if (uDir + (bSeparator ? 1 : 0) + uName >= kDirectoryPathBytes) {
        errno = ENAMETOOLONG;
        return false;
    }
    if (bSeparator) aPath[uDir] = '/';
    std::memcpy(aPath + uDir + (bSeparator ? 1 : 0), pName, uName + 1);
    return true;
}

}  // namespace

MacosAtCalls g_macosAtCalls = {&LookUp, &DirectoryPathOf};

int OpenAtDirectory(int iDir, const char* pName, int iFlags, unsigned int uMode) {
    if (const auto openAt = reinterpret_cast<OpenAtFn>(g_macosAtCalls.lookUp("openat"))) {
        return openAt(iDir, pName, iFlags, static_cast<mode_t>(uMode));
    }
    char aPath[kDirectoryPathBytes];
    if (!PathIn(iDir, pName, aPath)) return -1;
    return ::open(aPath, iFlags, static_cast<mode_t>(uMode));
}

int UnlinkAtDirectory(int iDir, const char* pName) {
    if (const auto unlinkAt = reinterpret_cast<UnlinkAtFn>(g_macosAtCalls.lookUp("unlinkat"))) {
        return unlinkAt(iDir, pName, 0);
    }
    char aPath[kDirectoryPathBytes];
    if (!PathIn(iDir, pName, aPath)) return -1;
    return ::unlink(aPath);
}

}  // namespace corvane::capture
