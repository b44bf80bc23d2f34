// The macOS machine-wide CPU sampler: busy ticks of all processors since the sample taken at
// construction, from the Mach host CPU-load statistics. One instance, g_cpuLoad
// (metrics/Globals.h), serves the system-CPU natives. Included through metrics/CpuUsage.h.
// The members and their order are the exported layout: the Linux set, then the Mach state.
#pragma once

#include <atomic>
#include <cstdint>

#include "bridge/Platform.h"
#include "jni/macos/MachHost.h"

// The host samples the macOS sampler keeps.
struct libtop_tsamp_t {
    std::uint32_t seq;
    std::uint32_t nprocs;
    host_cpu_load_info_data_t cpu;    // the latest sample
    host_cpu_load_info_data_t b_cpu;  // the sample taken at construction
    host_cpu_load_info_data_t p_cpu;  // the reference every reading subtracts
};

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
    friend struct cCpuUsageProbe;  // unit tests read the Mach members

    // One host sample into *r_load; true when the sample failed.
    boolean_t libtop_p_load_get(host_cpu_load_info_t r_load);

    // Set at construction and never written again, nor read: kept for the exported layout.
    std::atomic<bool> m_bFirstTime{false};
    std::uint32_t m_iOldUser;
    std::uint32_t m_iOldNice;
    std::uint32_t m_iOldSystem;
    std::uint32_t m_iOldIdle;
    std::uint32_t m_iOldUserT = 0;
    std::uint32_t m_iOldNiceT = 0;
    std::uint32_t m_iOldSystemT = 0;
    std::uint32_t m_iOldIdleT = 0;

    mach_port_t m_libtop_port;
    // The latest reading's shares and ticks; written by every reading, read by no native.
    float m_fCpuUser;
    float m_fCpuSys;
    float m_fCpuIdle;
    long m_liUserTicks;
    long m_liSysTicks;
    long m_liIdleTicks;
    long m_liTotalTicks;
    libtop_tsamp_t m_samp_tsamp;
};
