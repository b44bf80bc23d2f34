#include <gtest/gtest.h>

#include "bridge/Corvane.h"
#include "bridge/PosixSeam.h"
#include "tests/fakes/FakeJni.h"
#include "tests/fakes/PosixSeamScope.h"

namespace {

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

}  // namespace
