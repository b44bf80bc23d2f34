// The path a directory descriptor names now, as the kernel knows it (it follows renames): the
// seam between the macOS build's calls relative to a directory and what answers it there,
// fcntl(F_GETPATH) on macOS (capture/file/DirectoryPath_macos.cpp), our stand-in elsewhere
// (jni/macos/DirectoryPathStandIn.cpp).
#pragma once

#include <cstddef>

namespace corvane::capture {

// MAXPATHLEN: what F_GETPATH writes at most, the terminator included.
inline constexpr std::size_t kDirectoryPathBytes = 1024;

// Writes the path of iDir to pBuf (kDirectoryPathBytes bytes). 0, or -1 with errno set.
int DirectoryPathOf(int iDir, char* pBuf);

}  // namespace corvane::capture
