// What the macOS build's calls relative to a directory rest on (capture/AtCalls_macos.cpp),
// so that tests can take a system release without openat and unlinkat (before 10.10).
#pragma once

#include <cstddef>

namespace corvane::capture {

// MAXPATHLEN: what F_GETPATH writes at most, the terminator included.
inline constexpr std::size_t kDirectoryPathBytes = 1024;

struct MacosAtCalls {
    // A system call by name, looked up at run time (null where this release lacks it).
    void* (*lookUp)(const char* pName);
    // The path a directory descriptor names now, written to pBuf (kDirectoryPathBytes bytes):
    // fcntl(F_GETPATH) on macOS (capture/DirectoryPath_macos.cpp), our stand-in elsewhere
    // (jni/macos/DirectoryPathStandIn.cpp). 0, or -1 with errno set.
    int (*directoryPath)(int iDir, char* pBuf);
};

extern MacosAtCalls g_macosAtCalls;

// The build's directory path call (see MacosAtCalls::directoryPath).
int DirectoryPathOf(int iDir, char* pBuf);

}  // namespace corvane::capture
