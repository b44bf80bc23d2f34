// Linux: a file that never has a name (O_TMPFILE, Linux 3.11 on, on most local file systems).
#include <fcntl.h>

#include "capture/file/CaptureIo.h"

namespace corvane::capture {

int OpenNamelessFile(const char* pDir) { return ::open(pDir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); }

}  // namespace corvane::capture
