// g_cpuLoad, the one process-wide sampler of the builds that carry one, and its first
// sample at load.
#pragma once

#include "metrics/CpuUsage.h"
#include "metrics/PrimeSampler.h"

extern CORVANE_VISIBLE cCpuUsage g_cpuLoad;
