// macOS: the path a directory descriptor names now, as the kernel knows it (it follows renames).
#include <fcntl.h>

#include "jni/macos/DirectoryPath.h"

namespace corvane::capture {

int DirectoryPathOf(int iDir, char* pBuf) { return ::fcntl(iDir, F_GETPATH, pBuf) == -1 ? -1 : 0; }

}  // namespace corvane::capture
