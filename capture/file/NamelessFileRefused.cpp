// Systems without files that have no name (macOS, Solaris): the capture takes the named way.
#include <cerrno>

#include "capture/file/CaptureIo.h"

namespace corvane::capture {

int OpenNamelessFile(const char* /*pDir*/) {
    errno = EOPNOTSUPP;
    return -1;
}

}  // namespace corvane::capture
