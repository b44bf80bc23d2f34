#include <gtest/gtest.h>

#include "bridge/Corvane.h"
#include "bridge/JvmHost_testing.h"
#include "bridge/PosixSeam.h"
#include "tests/fakes/FakeJni.h"
#include "tests/fakes/PosixSeamScope.h"

namespace {

using corvane::test::FakeEnv;
using corvane::test::FakeJavaVm;
using corvane::test::FakeJvmpi;
using corvane::test::PosixSeamScope;

class LoadHooks : public ::testing::Test {
protected:
    void TearDown() override { jvmpi_interface = nullptr; }
};

TEST_F(LoadHooks, JniOnLoadAsksForJni12WhateverTheSystemAnswers) {
    PosixSeamScope seam;
    corvane::g_posix.readTimes = [](corvane::TmsRecord*) { return -1; };
    corvane::g_posix.getpid = [] { return -1; };
    corvane::g_posix.procStatPath = "/nonexistent/stat";
    EXPECT_EQ(0x00010002, JNI_OnLoad(nullptr, nullptr));
}

TEST_F(LoadHooks, JvmOnLoadKeepsTheProfilerInterface) {
    FakeJvmpi jvmpi;
    FakeJavaVm vm(&jvmpi.table);
    EXPECT_EQ(0, JVM_OnLoad(vm.vm(), nullptr, nullptr));
    EXPECT_EQ(0x10000001, vm.lastRequestedVersion());
    EXPECT_EQ(&jvmpi.table, jvmpi_interface);
}

// Every current JVM refuses JVMPI: the JVM must still start, with the natives answering as
// they do without the interface.
TEST_F(LoadHooks, JvmOnLoadAcceptsAJvmThatRefusesTheInterface) {
    FakeJavaVm vm(nullptr);
    EXPECT_EQ(0, JVM_OnLoad(vm.vm(), nullptr, nullptr));
    EXPECT_EQ(nullptr, jvmpi_interface);
    EXPECT_EQ(0, Java_com_veldmark_corvane_trace_NativeManager_nativeGetCurrentThreadCPUTime(nullptr, nullptr));
}

TEST_F(LoadHooks, JvmOnLoadFailsOnlyWithoutAJvmToAsk) {
    EXPECT_EQ(-1, JVM_OnLoad(nullptr, nullptr, nullptr));
    EXPECT_EQ(nullptr, jvmpi_interface);
}

TEST_F(LoadHooks, NativeInitChangesNoLaterAnswer) {
    JNI_OnLoad(nullptr, nullptr);
    const jint jiPid = Java_com_veldmark_corvane_trace_NativeManager_nativeGetProcessID(nullptr, nullptr);
    const jshort jsPerMille =
        Java_com_veldmark_corvane_trace_NativeManager_nativeGetSystemCPUTimeAsPercentage(nullptr, nullptr, 1, 3);
    for (jboolean jb : {JNI_TRUE, JNI_FALSE}) {
        Java_com_veldmark_corvane_trace_NativeManager_nativeInit(nullptr, nullptr, jb);
        EXPECT_EQ(jiPid, Java_com_veldmark_corvane_trace_NativeManager_nativeGetProcessID(nullptr, nullptr));
        EXPECT_EQ(0, Java_com_veldmark_corvane_trace_NativeManager_nativeGetCurrentThreadCPUTime(nullptr, nullptr));
        EXPECT_EQ(jsPerMille, Java_com_veldmark_corvane_trace_NativeManager_nativeGetSystemCPUTimeAsPercentage(
                                  nullptr, nullptr, 1, 3));
    }
}

// JNI_OnLoad reads the JVM's release (java.vm.version) while Java code may run, once; captures
// choose the management interface's layout by it without running Java.
struct ReleaseCase {
    const char* vmVersion;  // "": the JVM has no saved-properties class
    bool known;
    corvane::jvm::VmRelease release;
};
void PrintTo(const ReleaseCase& c, std::ostream* os) { *os << '"' << c.vmVersion << '"'; }
class LoadHooksRelease : public LoadHooks, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(LoadHooksRelease, JniOnLoadRemembersTheJvmsRelease) {
    const corvane::jvm::JvmRelease saved = corvane::jvm::g_jvmRelease;
    FakeEnv env;
    env.vmVersion = GetParam().vmVersion;
    env.javaVm().Attach(env.env());
    JNI_OnLoad(env.javaVm().vm(), nullptr);
    const corvane::jvm::JvmRelease read = corvane::jvm::g_jvmRelease;
    corvane::jvm::g_jvmRelease = saved;
    EXPECT_EQ(GetParam().known, read.bKnown);
    if (GetParam().known) {
        EXPECT_EQ(GetParam().release.iFeature, read.release.iFeature);
        EXPECT_EQ(GetParam().release.iInterim, read.release.iInterim);
        EXPECT_EQ(GetParam().release.iUpdate, read.release.iUpdate);
    }
    EXPECT_FALSE(env.exceptionPending);
}

INSTANTIATE_TEST_SUITE_P(Releases, LoadHooksRelease,
                         ::testing::Values(ReleaseCase{"13.0.6+5", true, {13, 0, 6}},
                                           ReleaseCase{"25.372-b07", true, {25, 372, 0}},
                                           ReleaseCase{"internal", false, {}},
                                           ReleaseCase{"", false, {}}));

}  // namespace
