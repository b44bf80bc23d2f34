#include "bridge/PosixSeam.h"

#include <sys/times.h>
#include <unistd.h>

namespace corvane {
namespace {

int ReadTimes(TmsRecord* pTms) {
    struct tms sNow {};
    const clock_t result = ::times(&sNow);
    pTms->tms_utime = static_cast<ClockT>(sNow.tms_utime);
    pTms->tms_stime = static_cast<ClockT>(sNow.tms_stime);
    pTms->tms_cutime = static_cast<ClockT>(sNow.tms_cutime);
    pTms->tms_cstime = static_cast<ClockT>(sNow.tms_cstime);
    return result == static_cast<clock_t>(-1) ? -1 : 0;
}

int GetPid() { return static_cast<int>(::getpid()); }

}  // namespace

PosixSeam g_posix = {&ReadTimes, &::sysconf, &GetPid, "/proc/stat"};

}  // namespace corvane
