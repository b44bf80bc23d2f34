// The JVM's management interface: the table of functions that `JVM_GetManagement(version)`
// answers. Its layout is known by release, not by version: the version a JVM is asked for, the
// version its table reports and the layout have not always moved together (JDK 8 and 9 are
// asked for 1.0 and report 1.2.3 with different layouts; 13.0.6 inserted an entry and kept its
// version). So the library calls a table only where all three, with the JVM's own release,
// match a row below, and calls nothing in it but the version entry and the executor.
#pragma once

#include <jni.h>

#include <climits>

namespace corvane::jvm {

// `JVM_GetManagement`, exported by every HotSpot library (libjvm.so, jvm.dll, libjvm.dylib).
using GetManagementFn = void*(JNICALL*)(jint jiVersion);
// Entry kVersionEntry of every layout: answers the interface version the table implements.
using GetVersionFn = jint(JNICALL*)(JNIEnv* pEnv);
// The diagnostic-command executor: runs a command line ("Thread.print") and answers its
// output, or null with an exception pending.
using ExecuteCommandFn = jstring(JNICALL*)(JNIEnv* pEnv, jstring jstrCommandLine);

inline constexpr int kVersionEntry = 2;

// A JVM's release as its `java.vm.version` gives it: "17.0.15+6" is {17, 0, 15}; JDK 8's
// HotSpot numbers itself 25 ("25.372-b07" is {25, 372, 0}), which the interface versions tell
// apart from JDK 25.
struct VmRelease {
    int iFeature = 0;
    int iInterim = 0;
    int iUpdate = 0;
};

constexpr bool operator<(const VmRelease& a, const VmRelease& b) {
    if (a.iFeature != b.iFeature) return a.iFeature < b.iFeature;
    if (a.iInterim != b.iInterim) return a.iInterim < b.iInterim;
    return a.iUpdate < b.iUpdate;
}

// The release at the start of a `java.vm.version` text (digits and dots; what follows, such as
// "+6-Debian", is ignored); false where the text does not begin with a number.
inline bool ParseVmVersion(const char* pText, VmRelease* pRelease) {
    if (pText == nullptr || *pText < '0' || *pText > '9') return false;
    int aParts[3] = {0, 0, 0};
    const char* p = pText;
    for (int& iPart : aParts) {
        for (; *p >= '0' && *p <= '9'; ++p) {
            if (iPart < 100000) iPart = iPart * 10 + (*p - '0');  // no overflow on a long run
        }
        // The next number only after a dot that a digit follows: "17.0.15+6", "9+181".
        if (p[0] != '.' || p[1] < '0' || p[1] > '9') break;
        ++p;
    }
    *pRelease = VmRelease{aParts[0], aParts[1], aParts[2]};
    return true;
}

inline constexpr int kAny = INT_MAX;

struct ManagementLayout {
    jint jiAsked;         // the version JVM_GetManagement is asked for
    jint jiReported;      // what the table's version entry answers
    VmRelease first;      // the JVM releases the row covers, both ends included
    VmRelease last;
    int iExecutorEntry;   // the executor's index in the table, counted from 0

    constexpr bool Covers(jint jiReportedNow, const VmRelease& release) const {
        return jiReportedNow == jiReported && !(release < first) && !(last < release);
    }
};

// From the JDK's published sources (jmm.h and management.cpp of jdk8u, jdk9, jdk10, jdk11u,
// jdk12, jdk13u, jdk14 to jdk25). Mainline bumps the version with every change of the table (the
// rule written at the top of jmm.h); only an update-release backport ever changed it in place. A
// feature release newer than 21 that still reports 0x20040000 is therefore taken to have 21's
// layout; any other version, or a release no row names, is never called.
inline constexpr ManagementLayout kManagementLayouts[] = {
    // JDK 8: jdk8u's jmm.h, answered only for 1.0; GetInputArguments and GetInputArgumentArray
    // still in the table.
    {0x20010000, 0x20010203, {25, 0, 0}, {25, kAny, kAny}, 39},
    // JDK 9: the two input-argument entries removed from jmm.h, the version left as it was.
    {0x20010000, 0x20010203, {9, 0, 0}, {9, kAny, kAny}, 37},
    // JDK 10: DumpThreads takes a maximum depth (JDK-8185003), version 2; same entry count.
    {0x20020000, 0x20020000, {10, 0, 0}, {10, kAny, kAny}, 37},
    // JDK 11.0.0 to 11.0.8: JDK 10's table.
    {0x20020000, 0x20020000, {11, 0, 0}, {11, 0, 8}, 37},
    // JDK 11.0.9 on: the backport of GetOneThreadAllocatedMemory (JDK-8231209), version 3.
    {0x20030000, 0x20030000, {11, 0, 9}, {11, kAny, kAny}, 38},
    // JDK 12: JDK 10's table.
    {0x20020000, 0x20020000, {12, 0, 0}, {12, kAny, kAny}, 37},
    // JDK 13.0.0 to 13.0.5: JDK 10's table.
    {0x20020000, 0x20020000, {13, 0, 0}, {13, 0, 5}, 37},
    // JDK 13.0.6 on: the same backport inserted the entry and kept version 2.
    {0x20020000, 0x20020000, {13, 0, 6}, {13, kAny, kAny}, 38},
    // JDK 14 to 20: GetOneThreadAllocatedMemory (JDK-8231209), version 3.
    {0x20030000, 0x20030000, {14, 0, 0}, {20, kAny, kAny}, 38},
    // JDK 21 on: GetTotalThreadAllocatedMemory (JDK-8304074), version 4.
    {0x20040000, 0x20040000, {21, 0, 0}, {kAny, kAny, kAny}, 39},
};

// The executor of the row of kManagementLayouts that covers what this JVM answers: the version
// it is asked for, the version its table reports, and its release, which readRelease(VmRelease*)
// gives (asked once, only when some table answered; false: unknown). Null where no row does: a
// table is never called at an entry not known to be the executor. *ppLayout receives the row.
// Leaves no exception pending.
template <typename ReadRelease>
ExecuteCommandFn SelectExecutor(JNIEnv* pEnv, GetManagementFn getManagement, ReadRelease readRelease,
                                const ManagementLayout** ppLayout = nullptr) {
    if (getManagement == nullptr) return nullptr;
    VmRelease release;
    bool bReleaseRead = false;
    jint jiAsked = 0;  // the version last asked for, with its table and what that reports
    void* const* ppTable = nullptr;
    jint jiReported = 0;
    for (const ManagementLayout& layout : kManagementLayouts) {
        if (layout.jiAsked != jiAsked) {
            jiAsked = layout.jiAsked;
            ppTable = static_cast<void* const*>(getManagement(jiAsked));
            const auto getVersion = ppTable == nullptr ? nullptr : reinterpret_cast<GetVersionFn>(ppTable[kVersionEntry]);
            jiReported = getVersion != nullptr ? getVersion(pEnv) : 0;
            if (pEnv->ExceptionCheck()) {
                pEnv->ExceptionClear();
                jiReported = 0;
            }
        }
        if (jiReported == 0 || jiReported != layout.jiReported) continue;
        if (!bReleaseRead) {
            bReleaseRead = true;
            if (!readRelease(&release)) return nullptr;  // a JVM of unknown release
        }
        if (!layout.Covers(jiReported, release)) continue;
        if (ppLayout != nullptr) *ppLayout = &layout;
        return reinterpret_cast<ExecuteCommandFn>(ppTable[layout.iExecutorEntry]);
    }
    return nullptr;
}

}  // namespace corvane::jvm
