// The process figures of the POSIX systems (Linux, macOS, Solaris) that tests must be able to
// answer or fail, gathered in one table (Windows has its own: bridge/WinSeam.h). Production
// code calls through g_posix; a test swaps single entries and puts them back
// (tests/fakes/SeamScope.h). Constant-initialised, so usable from static initialisation on.
#pragma once

#include "bridge/Platform.h"

namespace corvane {

struct PosixSeam {
    int (*readTimes)(TmsRecord* pTms);  // times(), narrowed to the build's clock width
    long (*sysconf)(int iName);
    int (*getpid)();
    const char* procStatPath;  // the machine-wide tick counters (Linux)
};

extern PosixSeam g_posix;

}  // namespace corvane
