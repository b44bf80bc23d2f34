// The capture's file status in every POSIX build holds 64-bit sizes and inode numbers (the
// large-file interfaces on the 32-bit builds: targets/large_files.cmake), so a capture file
// whose inode number does not fit 32 bits, common on large XFS file systems, is captured
// rather than failed with EOVERFLOW.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <type_traits>

#include "bridge/Corvane.h"
#include "capture/console/ConsoleSwitch.h"
#include "capture/file/CaptureIo.h"
#include "tests/fakes/CaptureIoScope.h"
#include "tests/fakes/FakeJni.h"
#include "tests/fakes/StandInJvm.h"
#include "tests/fakes/TempDir.h"

namespace {

using corvane::capture::g_captureIo;
using corvane::test::CaptureIoScope;
using corvane::test::FakeEnv;
using corvane::test::StandInJvm;
using corvane::test::TempDir;

// The status record the capture's I/O table fills (the second parameter of its fstat): the
// type whose fields the capture reads.
template <typename Fn>
struct StatusOf;
template <typename Result, typename Fd, typename Status>
struct StatusOf<Result (*)(Fd, Status*)> {
    using type = Status;
};
using CaptureStatus = StatusOf<decltype(corvane::capture::CaptureIo::fstat)>::type;

TEST(LargeFiles, CaptureStatusHolds64BitSizesAndInodeNumbers) {
    EXPECT_EQ(8u, sizeof(CaptureStatus::st_size)) << "the capture file's size";
    EXPECT_EQ(8u, sizeof(CaptureStatus::st_ino)) << "the capture file's inode number";
    EXPECT_EQ(8u, sizeof(off_t));
    EXPECT_EQ(8u, sizeof(ino_t));
}

constexpr const char* kDump =
    "\"main\" #1 prio=5\n   java.lang.Thread.State: RUNNABLE\n\tat Demo.main(Demo.java:3)\n";
constexpr std::uint64_t kInodeAbove32Bits = (std::uint64_t{1} << 32) + 7;

int (*g_pRealFstat)(int, CaptureStatus*) = nullptr;
int g_iLargeAnswers = 0;

// fstat on a file system of 64-bit inode numbers: the file's own status with its inode number
// above 2^32, or, where the build's record cannot hold that number, EOVERFLOW, as the C
// library answers then.
int FstatOfALargeInode(int iFd, CaptureStatus* pStatus) {
    if (g_pRealFstat(iFd, pStatus) != 0) return -1;
    pStatus->st_ino = static_cast<ino_t>(kInodeAbove32Bits);
    if (static_cast<std::uint64_t>(pStatus->st_ino) != kInodeAbove32Bits) {
        errno = EOVERFLOW;
        return -1;
    }
    ++g_iLargeAnswers;
    return 0;
}

// A JVM without the management interface: the capture takes the way through the console,
// which reads the capture file's status for its size.
TEST(LargeFiles, FileWhoseInodeDoesNotFit32BitsIsCaptured) {
    CaptureIoScope seam;
    FakeEnv env;
    TempDir dir;
    StandInJvm jvm(&env);
    StandInJvm::s_dumpText = kDump;
    StandInJvm::s_iDumpFd = corvane::capture::ConsoleSwitch::ConsoleDescriptor();
    g_pRealFstat = g_captureIo.fstat;
    g_iLargeAnswers = 0;
    g_captureIo.fstat = &FstatOfALargeInode;

    const jstring jstrAnswer = Java_com_veldmark_corvane_trace_NativeManager_nativeRequestStackDumpPath(
        env.env(), nullptr, env.NewString(dir.path()));
    EXPECT_EQ(kDump, env.TextOf(jstrAnswer));
    EXPECT_EQ(1, StandInJvm::s_iDumps);
    EXPECT_GE(g_iLargeAnswers, 1) << "the capture read the file's status through its table";
    EXPECT_TRUE(dir.Entries().empty()) << "a capture file remained";
}

}  // namespace
