// What the macOS build answers differently: process CPU time over an unsigned 32-bit
// clock, the capture's creation flags.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <type_traits>

#include "bridge/Corvane.h"
#include "capture/file/AtCalls_testing.h"
#include "capture/file/CaptureFile.h"
#include "capture/file/CaptureIo.h"
#include "metrics/ProcessMetrics.h"
#include "tests/fakes/CaptureIoScope.h"
#include "tests/fakes/ScriptedTimes.h"
#include "tests/fakes/SeamScope.h"
#include "tests/fakes/TempDir.h"

namespace {

using corvane::ClockT;
using corvane::TmsRecord;
using corvane::test::CaptureIoScope;

TEST(MacosBuild, ClockIsUnsigned32Bits) {
    EXPECT_TRUE((std::is_same_v<ClockT, std::uint32_t>));
    EXPECT_EQ(4u, sizeof(long)) << "the build's long is 32-bit";
    EXPECT_EQ(1000, corvane::kThreadCpuTimeScale);
}


struct ClockCase {
    const char* name;
    TmsRecord start;
    TmsRecord end;
    jlong expected;
};
void PrintTo(const ClockCase& c, std::ostream* pOut) { *pOut << c.name; }

class MacosProcessCpuTime : public ::testing::TestWithParam<ClockCase> {};

TEST_P(MacosProcessCpuTime, DifferencesWrapModulo2To32AndAreNeverNegative) {
    EXPECT_EQ(GetParam().expected, corvane::test::ProcessCpuTimeBetween(GetParam().start, GetParam().end));
}

INSTANTIATE_TEST_SUITE_P(
    Table, MacosProcessCpuTime,
    ::testing::Values(
        // The user counter passed 2^32 since load: 100 ticks before it, 200 after.
        ClockCase{"user_counter_passed_2_to_32", {UINT32_MAX - 99, 0, 0, 0}, {200, 0, 0, 0}, 3000},
        ClockCase{"every_counter_passed_2_to_32",
                  {UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX},
                  {0, 1, 2, 3},
                  10 + 20 + 30 + 40},
        // Past 2^31 ticks is still a positive difference in an unsigned clock.
        ClockCase{"difference_past_2_to_31", {0, 0, 0, 0}, {3000000000u, 0, 0, 0}, INT64_C(30000000000)}),
    [](const ::testing::TestParamInfo<ClockCase>& info) { return std::string(info.param.name); });

TEST(MacosCapture, CreatesTheFileReadWriteAndCreated) {
    CaptureIoScope seam;
    static int s_iFlags;
    static unsigned int s_uMode;
    corvane::capture::g_captureIo.openDir = [](const char*) { return 100; };  // a directory that is never used
    corvane::capture::g_captureIo.openAt = [](int, const char*, int iFlags, unsigned int uMode) {
        s_iFlags = iFlags;
        s_uMode = uMode;
        return -1;
    };
    corvane::capture::g_captureIo.close = [](int) { return 0; };
    corvane::capture::CaptureFile file;
    EXPECT_FALSE(file.Create("/nonexistent/capture"));
    EXPECT_EQ(O_RDWR | O_CREAT, s_iFlags & (O_ACCMODE | O_CREAT | O_TRUNC));
    EXPECT_EQ(O_EXCL | O_NOFOLLOW | O_CLOEXEC, s_iFlags & (O_EXCL | O_NOFOLLOW | O_CLOEXEC));
    EXPECT_EQ(0600u, s_uMode);
}

// A macOS release without openat and unlinkat (10.7 to 10.9: the look-up finds neither) and one
// with them: either way the capture file is created in its directory, exclusively, never
// through a link, owner-only, and its name is removed at once.
struct AtRelease {
    const char* name;
    bool bHasAtCalls;
};
void PrintTo(const AtRelease& c, std::ostream* pOut) { *pOut << c.name; }

using MacosAtCallsScope =
    corvane::test::SeamScope<corvane::capture::MacosAtCalls, corvane::capture::g_macosAtCalls>;

class MacosRelease : public ::testing::TestWithParam<AtRelease> {
protected:
    void SetUp() override {
        s_bHasAtCalls = GetParam().bHasAtCalls;
        s_iLookUps = 0;
        corvane::capture::g_macosAtCalls.lookUp = [](const char* pName) -> void* {
            ++s_iLookUps;
            if (!s_bHasAtCalls) return nullptr;
            if (std::strcmp(pName, "openat") == 0) return reinterpret_cast<void*>(&::openat);
            if (std::strcmp(pName, "unlinkat") == 0) return reinterpret_cast<void*>(&::unlinkat);
            return nullptr;
        };
    }
    static inline bool s_bHasAtCalls = false;
    static inline int s_iLookUps = 0;
    MacosAtCallsScope m_seam;
    corvane::test::TempDir m_dir;
};

TEST_P(MacosRelease, TheCaptureFileIsCreatedInItsDirectoryAndItsNameRemoved) {
    corvane::capture::CaptureFile file;
    ASSERT_TRUE(file.Create(m_dir.File("s1").c_str()));
    EXPECT_GE(s_iLookUps, 2) << "openat and unlinkat are looked up, never imported";
    // Names are looked at one by one: under qemu-i386 a 32-bit directory listing of ext4 fails.
    struct stat sName {};
    EXPECT_EQ(-1, ::lstat(m_dir.File("s1").c_str(), &sName));
    struct stat sFile {};
    ASSERT_EQ(0, ::fstat(file.Descriptor(), &sFile));
    EXPECT_TRUE(S_ISREG(sFile.st_mode));
    EXPECT_EQ(0600u, sFile.st_mode & 0777u);
    EXPECT_EQ(0u, sFile.st_nlink);
    EXPECT_EQ(5, ::write(file.Descriptor(), "dump\n", 5));
    file.Remove();

    // A link planted at the name is neither followed nor removed.
    ASSERT_EQ(0, ::symlink(m_dir.File("target").c_str(), m_dir.File("s2").c_str()));
    errno = 0;
    EXPECT_FALSE(file.Create(m_dir.File("s2").c_str()));
    EXPECT_EQ(EEXIST, errno);
    ASSERT_EQ(0, ::lstat(m_dir.File("s2").c_str(), &sName));
    EXPECT_TRUE(S_ISLNK(sName.st_mode));
    EXPECT_EQ(-1, ::lstat(m_dir.File("target").c_str(), &sName));
    ::unlink(m_dir.File("s2").c_str());
}

INSTANTIATE_TEST_SUITE_P(Table, MacosRelease,
                         ::testing::Values(AtRelease{"before_10_10", false}, AtRelease{"from_10_10", true}),
                         [](const ::testing::TestParamInfo<AtRelease>& info) {
                             return std::string(info.param.name);
                         });

// Without openat, a directory whose path cannot be had (or is too long to join with the name)
// fails the creation with the system's reason, and nothing is created.
TEST(MacosBeforeAtCalls, ADirectoryWithoutAPathFailsTheCreation) {
    MacosAtCallsScope seam;
    corvane::test::TempDir dir;
    corvane::capture::g_macosAtCalls.lookUp = [](const char*) -> void* { return nullptr; };
    corvane::capture::g_macosAtCalls.directoryPath = [](int, char*) {
        errno = EBADF;
        return -1;
    };
    corvane::capture::CaptureFile file;
    EXPECT_FALSE(file.Create(dir.File("s1").c_str()));
    EXPECT_EQ(EBADF, errno);
    corvane::capture::g_macosAtCalls.directoryPath = [](int, char* pBuf) {
        std::memset(pBuf, 'd', corvane::capture::kDirectoryPathBytes - 2);
        pBuf[0] = '/';
        pBuf[corvane::capture::kDirectoryPathBytes - 2] = '\0';
        return 0;
    };
    EXPECT_FALSE(file.Create(dir.File("s1").c_str()));
    EXPECT_EQ(ENAMETOOLONG, errno);
    struct stat sName {};
    EXPECT_EQ(-1, ::lstat(dir.File("s1").c_str(), &sName));
}

// The build's own directory path call names the directory a descriptor holds, after a rename too.
TEST(MacosBeforeAtCalls, TheDirectoryPathFollowsTheDirectory) {
    corvane::test::TempDir dir;
    ASSERT_EQ(0, ::mkdir(dir.File("a").c_str(), 0700));
    const int iDir = ::open(dir.File("a").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(iDir, 0);
    ASSERT_EQ(0, ::rename(dir.File("a").c_str(), dir.File("b").c_str()));
    char aPath[corvane::capture::kDirectoryPathBytes];
    EXPECT_EQ(0, corvane::capture::DirectoryPathOf(iDir, aPath));
    EXPECT_EQ(dir.File("b"), aPath);
    ::close(iDir);
    ::rmdir(dir.File("b").c_str());
}

}  // namespace
