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

// A JVM's release as its `java.vm.version` gives it: "17.0.15+6" is {17, 0, 15, 0, 6}; a
// vendor's fourth number is the patch ("11.0.9.1+1" is {11, 0, 9, 1, 1}); the build follows a
// '+', after any pre-release text ("11.0.9-ea+6" is build 6); iBuild is kNoBuild where the text
// has none. JDK 8's HotSpot numbers itself 25 ("25.372-b07" is {25, 372, 0, 0, kNoBuild}), which
// the interface versions tell apart from JDK 25.
inline constexpr int kNoBuild = -1;

struct VmRelease {
    int iFeature = 0;
    int iInterim = 0;
    int iUpdate = 0;
    int iPatch = 0;
    int iBuild = kNoBuild;
};

// Orders releases by their numbers; the build is not part of a release's place.
constexpr bool operator<(const VmRelease& a, const VmRelease& b) {
    if (a.iFeature != b.iFeature) return a.iFeature < b.iFeature;
    if (a.iInterim != b.iInterim) return a.iInterim < b.iInterim;
    if (a.iUpdate != b.iUpdate) return a.iUpdate < b.iUpdate;
    return a.iPatch < b.iPatch;
}

namespace detail {
// Reads the digits at *pp into *piValue (capped: no overflow on a long run); false where none.
inline bool ReadNumber(const char** pp, int* piValue) {
    const char* p = *pp;
    if (*p < '0' || *p > '9') return false;
    int iValue = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (iValue < 100000) iValue = iValue * 10 + (*p - '0');
    }
    *piValue = iValue;
    *pp = p;
    return true;
}
}  // namespace detail

// The release at the start of a `java.vm.version` text: its numbers (digits and dots; numbers
// past the fourth are skipped), then an optional pre-release ("-ea", "-internal") and the build
// after '+'; what follows ("-LTS", "-Debian-1deb12u1") is ignored. False where the text does not
// begin with a number.
inline bool ParseVmVersion(const char* pText, VmRelease* pRelease) {
    if (pText == nullptr) return false;
    const char* p = pText;
    int aParts[4] = {0, 0, 0, 0};
    if (!detail::ReadNumber(&p, &aParts[0])) return false;
    // The next number only after a dot that a digit follows: "17.0.15+6", "9+181", "21.".
    for (int iPart = 1; p[0] == '.' && p[1] >= '0' && p[1] <= '9'; ++iPart) {
        ++p;
        int iValue = 0;
        detail::ReadNumber(&p, &iValue);
        if (iPart < 4) aParts[iPart] = iValue;
    }
    if (*p == '-') {  // a pre-release: letters and digits up to the build or the end
        ++p;
        while ((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) ++p;
    }
    int iBuild = kNoBuild;
    if (*p == '+' && !detail::ReadNumber(&++p, &iBuild)) iBuild = kNoBuild;
    *pRelease = VmRelease{aParts[0], aParts[1], aParts[2], aParts[3], iBuild};
    return true;
}

inline constexpr int kAny = INT_MAX;

// The builds a row covers, both ends included; kEveryBuild also covers a text without one.
struct BuildRange {
    int iFirst;
    int iLast;
};
inline constexpr BuildRange kEveryBuild{INT_MIN, INT_MAX};

struct ManagementLayout {
    jint jiAsked;         // the version JVM_GetManagement is asked for
    jint jiReported;      // what the table's version entry answers
    VmRelease first;      // the JVM releases the row covers, both ends included (builds aside)
    VmRelease last;
    BuildRange builds;    // the builds of those releases the row covers
    int iExecutorEntry;   // the executor's index in the table, counted from 0

    constexpr bool Covers(jint jiReportedNow, const VmRelease& release) const {
        return jiReportedNow == jiReported && !(release < first) && !(last < release) &&
               release.iBuild >= builds.iFirst && release.iBuild <= builds.iLast;
    }
};

// From the JDK's published sources (jmm.h and management.cpp of jdk8u, jdk9, jdk10, the jdk11u,
// jdk12u and jdk13u histories by tag, jdk14 to jdk25; JDK 26's from mainline's jmm.h, which
// named JMM_VERSION_5 for it). A JVM answers JVM_GetManagement only for the version its jmm.h
// names, and its table reports the same. Mainline bumps the version with every change of the
// table (the rule written at the top of jmm.h); update releases have changed a table in place,
// within the builds of one update (11.0.9, 11.0.10, 13.0.6), so those rows are keyed by build,
// and a build of such a release that gives no build number matches none. A release no row names
// (28 and later, until a row is added from its sources), or a version a row does not expect,
// is never called here: the capture then takes the JDK's own executor (JvmHost.cpp).
inline constexpr ManagementLayout kManagementLayouts[] = {
    // JDK 8: jdk8u's jmm.h, answered only for 1.0; GetInputArguments and GetInputArgumentArray
    // still in the table.
    {0x20010000, 0x20010203, {25, 0, 0, 0}, {25, kAny, kAny, kAny}, kEveryBuild, 39},
    // JDK 9: the two input-argument entries removed from jmm.h, the version left as it was.
    {0x20010000, 0x20010203, {9, 0, 0, 0}, {9, kAny, kAny, kAny}, kEveryBuild, 37},
    // JDK 10: DumpThreads takes a maximum depth (JDK-8185003), version 2; same entry count.
    {0x20020000, 0x20020000, {10, 0, 0, 0}, {10, kAny, kAny, kAny}, kEveryBuild, 37},
    // JDK 11, every build that answers version 2: JDK 10's table. That is 11.0.0 to 11.0.9+0,
    // and again from 11.0.9+9 and 11.0.10+1 on, where JDK-8253134 set the version back to 2
    // with GetOneThreadAllocatedMemory in the reserved slot (JDK-8252157); the later backport of
    // GetTotalThreadAllocatedMemory (JDK-8304074, 11.0.23) took another reserved slot.
    {0x20020000, 0x20020000, {11, 0, 0, 0}, {11, kAny, kAny, kAny}, kEveryBuild, 37},
    // JDK 11.0.9+1 to +5: the backport of JDK-8231209 inserted GetOneThreadAllocatedMemory
    // before GetThreadAllocatedMemory and set version 3.
    {0x20030000, 0x20030000, {11, 0, 9, 0}, {11, 0, 9, 0}, {1, 5}, 38},
    // JDK 11.0.9+6 to +8 and 11.0.10+0: JDK-8252157 moved that entry into the reserved slot
    // (JDK 10's layout again) while the version was still 3, until JDK-8253134.
    {0x20030000, 0x20030000, {11, 0, 9, 0}, {11, 0, 9, 0}, {6, 8}, 37},
    {0x20030000, 0x20030000, {11, 0, 10, 0}, {11, 0, 10, 0}, {0, 0}, 37},
    // JDK 12: JDK 10's table.
    {0x20020000, 0x20020000, {12, 0, 0, 0}, {12, kAny, kAny, kAny}, kEveryBuild, 37},
    // JDK 13.0.0 to 13.0.5, and 13.0.6+0 and +1: JDK 10's table.
    {0x20020000, 0x20020000, {13, 0, 0, 0}, {13, 0, 5, kAny}, kEveryBuild, 37},
    {0x20020000, 0x20020000, {13, 0, 6, 0}, {13, 0, 6, 0}, {0, 1}, 37},
    // JDK 13.0.6+2 on (with 13.0.6's patch releases and 13.0.7 on): the backport of JDK-8231209
    // inserted the entry and kept version 2.
    {0x20020000, 0x20020000, {13, 0, 6, 0}, {13, 0, 6, 0}, {2, kAny}, 38},
    {0x20020000, 0x20020000, {13, 0, 6, 1}, {13, kAny, kAny, kAny}, kEveryBuild, 38},
    // JDK 14 to 20: GetOneThreadAllocatedMemory (JDK-8231209), version 3.
    {0x20030000, 0x20030000, {14, 0, 0, 0}, {20, kAny, kAny, kAny}, kEveryBuild, 38},
    // JDK 21 to 25: GetTotalThreadAllocatedMemory (JDK-8304074), version 4.
    {0x20040000, 0x20040000, {21, 0, 0, 0}, {25, kAny, kAny, kAny}, kEveryBuild, 39},
    // JDK 26 and 27: version 5 (JMM_VERSION_5, named for JDK 26 in mainline's jmm.h, unchanged
    // through 27's branch), the table's entries up to the executor as 21 has them.
    {0x20050000, 0x20050000, {26, 0, 0, 0}, {27, kAny, kAny, kAny}, kEveryBuild, 39},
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
