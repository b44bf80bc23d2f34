// The Linux machine-wide CPU sampler: busy ticks of all processors since a reference sample,
// from /proc/stat. One instance, g_cpuLoad (metrics/Globals.h), serves the system-CPU natives.
// Included through metrics/CpuUsage.h. The members and their order are the exported layout.
#pragma once

#include <atomic>
#include <cstdint>

#include "bridge/Platform.h"

class CORVANE_VISIBLE cCpuUsage {
public:
    cCpuUsage();
    ~cCpuUsage();

    int GetCpuUsage();
    // Ratio of the two deltas in thousandths, narrowed to 16 bits; 0 when either is 0.
    // lCapureDelta is spelled as the agent declares the parameter (jlCapureDelta).
    short GetTimeAsPercent(long lTimeDelta, long lCapureDelta);
    // Busy ticks (user + nice + system) since the reference sample, modulo 2^32.
    unsigned int GetCpuTime();

private:
    bool TakeReference();

    // Members the constructor does not set start at 0, in any storage.
    std::atomic<bool> m_bFirstTime{false};  // set until the reference sample is taken
    // 0 from construction on, nothing writes them again: kept for the exported layout.
    std::uint32_t m_iOldUser;
    std::uint32_t m_iOldNice;
    std::uint32_t m_iOldSystem;
    std::uint32_t m_iOldIdle;
    // The reference sample. Nothing reads m_iOldIdleT: kept for the exported layout.
    std::uint32_t m_iOldUserT = 0;
    std::uint32_t m_iOldNiceT = 0;
    std::uint32_t m_iOldSystemT = 0;
    std::uint32_t m_iOldIdleT = 0;
};
