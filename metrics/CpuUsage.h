// cCpuUsage, the machine-wide CPU sampler, as this build declares it: the one place that
// picks the platform family's header. Each family has its own member set in its own header,
// and all keep the one class name cCpuUsage because the class is exported (the type of
// g_cpuLoad, metrics/Globals.h). Code includes this header, never a family's own. The
// Solaris builds carry no sampler and include none.
#pragma once

#if defined(CORVANE_WINDOWS)
#include "metrics/windows/CpuUsage_windows.h"
#elif defined(CORVANE_MACOS)
#include "metrics/CpuUsage_macos.h"
#elif defined(CORVANE_LINUX)
#include "metrics/CpuUsage_linux.h"
#else
#error "This build carries no CPU sampler: its system-CPU natives answer 0 (SystemCpuAnswersZero.cpp)"
#endif
