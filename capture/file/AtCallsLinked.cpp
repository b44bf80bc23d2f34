// Systems whose every supported release has openat and unlinkat (Linux, Solaris from 9 on):
// the calls linked in.
#include <fcntl.h>
#include <unistd.h>

#include "capture/file/CaptureIo.h"

namespace corvane::capture {

int OpenAtDirectory(int iDir, const char* pName, int iFlags, unsigned int uMode) {
    return ::openat(iDir, pName, iFlags, static_cast<mode_t>(uMode));
}

int UnlinkAtDirectory(int iDir, const char* pName) { return ::unlinkat(iDir, pName, 0); }

}  // namespace corvane::capture
