// The capture natives driven through a stand-in JVM print and the operating-system seam.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bridge/Corvane.h"
#include "bridge/JvmHost.h"
#include "bridge/JvmHost_testing.h"
#include "capture/Capture.h"
#include "capture/CaptureTexts.h"
#include "capture/console/WriterWait.h"
#include "capture/console/WriterWait_testing.h"
#include "capture/file/CaptureIo.h"
#include "tests/fakes/CaptureIoScope.h"
#include "tests/fakes/Descriptors.h"
#include "tests/fakes/FakeJni.h"
#include "tests/fakes/StandInJvm.h"
#include "tests/fakes/StdoutCapture.h"
#include "tests/fakes/TempDir.h"

namespace {

using namespace corvane::capture;
using corvane::capture::g_captureIo;
using corvane::test::FakeEnv;
using corvane::test::FileId;
using corvane::test::FileOf;
using corvane::test::CaptureIoScope;
using corvane::test::StandInJvm;
using corvane::test::StdoutCapture;
using corvane::test::TempDir;

constexpr const char* kDump = "\"main\" #1 prio=5\n   java.lang.Thread.State: RUNNABLE\n\tat Demo.main(Demo.java:3)\n";

// What the stand-in JVM's print of all stacks writes to its console, and how often it ran.
// This JVM has no management interface: its dump reaches a capture only through the file.
std::string g_printText = kDump;
std::atomic<int> g_prints{0};

void JNICALL StandInPrint(JNIEnv*, jclass) {
    ++g_prints;
    corvane::test::WriteWhole(1, g_printText.data(), g_printText.size());
}

// The exports of a JVM whose print of all stacks is pPrint.
template <void(JNICALL* pPrint)(JNIEnv*, jclass)>
corvane::jvm::JvmExports PrintingJvm() {
    return corvane::jvm::JvmExports{nullptr, pPrint};
}

int g_iPrintsSoFar = 0;
// The JVM writes nothing during the capture, and the dump at its next print.
void JNICALL EmptyFirstPrint(JNIEnv* pEnv, jclass jc) {
    if (g_iPrintsSoFar++ > 0) StandInPrint(pEnv, jc);
}
mode_t g_captureFileMode = 0;
void JNICALL PrintNotingTheFileMode(JNIEnv* pEnv, jclass jc) {
    struct stat s {};
    ::fstat(1, &s);  // descriptor 1 is the capture file while the JVM prints
    g_captureFileMode = s.st_mode & 0777;
    StandInPrint(pEnv, jc);
}

int OpenDescriptors() {
    int iCount = 0;
    if (DIR* pDir = ::opendir("/proc/self/fd")) {
        while (dirent* pEntry = ::readdir(pDir)) iCount += pEntry->d_name[0] != '.';
        ::closedir(pDir);
    }
    return iCount - 1;  // the directory stream's own descriptor
}

FileId StdoutTarget() { return FileOf(1); }

// Counts calls of an entry and fails those whose number (from 1) is in the set.
template <int Tag>
struct Failing {
    static std::set<int> s_fail;
    static int s_calls;
    static void Reset(std::set<int> fail) {
        s_fail = std::move(fail);
        s_calls = 0;
    }
    static bool Next() { return s_fail.count(++s_calls) != 0; }
};
template <int Tag>
std::set<int> Failing<Tag>::s_fail;
template <int Tag>
int Failing<Tag>::s_calls;

// Captures keep one watch instance for writers for the life of the process (see
// WriterWait.h); it is made before any test counts descriptors.
class WriterWaitsReady : public ::testing::Environment {
public:
    void SetUp() override {
        std::lock_guard<std::mutex> lock(CaptureLock());
        corvane::capture::PrepareWriterWaits();
    }
};
const ::testing::Environment* const g_writerWaitsReady = ::testing::AddGlobalTestEnvironment(new WriterWaitsReady);

class Capture : public ::testing::Test {
protected:
    void SetUp() override {
        g_printText = kDump;
        g_prints = 0;
        corvane::jvm::g_jvmExports = &PrintingJvm<&StandInPrint>;
        m_iDescriptorsBefore = OpenDescriptors();
    }
    void TearDown() override {
        corvane::jvm::g_jvmExports = m_savedExports;
        EXPECT_EQ(m_iDescriptorsBefore, OpenDescriptors()) << "a descriptor was leaked";
        EXPECT_TRUE(m_dir.Entries().empty()) << "a capture file remained";
        EXPECT_EQ(0, m_env.utfCharsHeld) << "the directory text was not given back";
        EXPECT_FALSE(m_env.exceptionPending) << "a Java exception was left pending";
    }

    // One capture into m_dir (or another directory), with the console collected.
    std::string CaptureIn(const std::string& dir) {
        StdoutCapture console;
        const FileId before = StdoutTarget();
        jstring jstr = Java_com_veldmark_corvane_trace_NativeManager_nativeRequestStackDumpPath(
            m_env.env(), nullptr, m_env.NewString(dir));
        m_bConsoleRestored = StdoutTarget() == before;
        m_console = console.Stop();
        return m_env.TextOf(jstr);
    }
    std::string CaptureHere() { return CaptureIn(m_dir.path()); }

    CaptureIoScope m_seam;
    TempDir m_dir;
    FakeEnv m_env;
    std::string m_console;
    bool m_bConsoleRestored = false;
    int m_iDescriptorsBefore = 0;
    corvane::jvm::JvmExports (*m_savedExports)() = corvane::jvm::g_jvmExports;
};

TEST_F(Capture, ReturnsTheDumpAndLeavesNothingBehind) {
    EXPECT_EQ(kDump, CaptureHere());
    EXPECT_TRUE(m_bConsoleRestored);
    EXPECT_EQ("", m_console) << "nothing of the dump reaches the console";
    EXPECT_EQ(1, g_prints);
}

TEST_F(Capture, OutputBufferedBeforeTheCaptureGoesToTheConsoleNotTheDump) {
    StdoutCapture console;
    std::printf("buffered before\n");
    jstring jstr = Java_com_veldmark_corvane_trace_NativeManager_nativeRequestStackDumpPath(
        m_env.env(), nullptr, m_env.NewString(m_dir.path()));
    EXPECT_EQ(kDump, m_env.TextOf(jstr));
    EXPECT_EQ("buffered before\n", console.Stop());
}

TEST_F(Capture, NullDirectory) {
    StdoutCapture console;
    jstring jstr = Java_com_veldmark_corvane_trace_NativeManager_nativeRequestStackDumpPath(m_env.env(), nullptr,
                                                                                            nullptr);
    EXPECT_EQ(kTempPathUndefined, m_env.TextOf(jstr));
    EXPECT_EQ("", console.Stop());
    EXPECT_EQ(0, g_prints);
}

TEST_F(Capture, DirectoryThatCannotBeConverted) {
    m_env.failGetStringUtfChars = true;
    EXPECT_EQ(kFailedToConvert, CaptureHere());
    EXPECT_EQ(0, g_prints);
}

// Rows that end before any capture file exists: the stacks are printed nowhere.
struct EarlyCase {
    const char* name;
    const char* generated;  // what the name generator answers (null: nothing)
    int errnoAfter;         // errno it leaves
    bool failPathBuffer;
    const char* expected;
};

void PrintTo(const EarlyCase& c, std::ostream* os) { *os << c.name; }

class CaptureBeforeAnyFile : public Capture, public ::testing::WithParamInterface<EarlyCase> {};

const EarlyCase* g_early;

TEST_P(CaptureBeforeAnyFile, AnswersItsTextAndPrintsNothing) {
    g_early = &GetParam();
    g_captureIo.tmpnam = [](char*) -> char* {
        errno = g_early->errnoAfter;
        return const_cast<char*>(g_early->generated);
    };
    if (GetParam().failPathBuffer) g_captureIo.malloc = [](std::size_t) -> void* { return nullptr; };
    EXPECT_EQ(GetParam().expected, CaptureIn(""));
    EXPECT_EQ(0, g_prints);
    EXPECT_EQ("", m_console);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CaptureBeforeAnyFile,
    ::testing::Values(EarlyCase{"names_exhausted", nullptr, EEXIST, false, kUnableToGenerateName},
                      EarlyCase{"exists_wins_over_a_name", "/tmp/fileAbc", EEXIST, false, kUnableToGenerateName},
                      EarlyCase{"no_name", nullptr, 0, false, kFailedToGenerateName},
                      EarlyCase{"no_name_other_errno", nullptr, ENOENT, false, kFailedToGenerateName},
                      EarlyCase{"path_of_three", "abc", 0, false, kPathLength},  // 3 + 1 = 4
                      EarlyCase{"path_of_none", "", 0, false, kPathLength},
                      EarlyCase{"no_path_buffer", "/tmp/fileAbc", 0, true, kNoPathMemory}),
    [](const ::testing::TestParamInfo<EarlyCase>& info) { return std::string(info.param.name); });

TEST_F(Capture, StaleExistsFromAnEarlierCallDoesNotFailTheCapture) {
    errno = EEXIST;
    EXPECT_EQ(kDump, CaptureHere());
}

// Rows from the capture file on: each prints the stacks to the console.
struct LateCase {
    const char* name;
    void (*inject)();
    const char* expected;
    int prints;  // stand-in prints in all: the capture's own and the console's
};

void PrintTo(const LateCase& c, std::ostream* os) { *os << c.name; }

class CaptureFailure : public Capture, public ::testing::WithParamInterface<LateCase> {};

TEST_P(CaptureFailure, AnswersItsTextAndSendsTheStacksToTheConsole) {
    GetParam().inject();
    EXPECT_EQ(GetParam().expected, CaptureHere());
    EXPECT_TRUE(m_bConsoleRestored);
    EXPECT_EQ(GetParam().prints, g_prints);
    EXPECT_EQ(kDump, m_console) << "the stacks reach the console exactly once";
}

using DupFail = Failing<1>;
using Dup2Fail = Failing<2>;

INSTANTIATE_TEST_SUITE_P(
    Rows, CaptureFailure,
    ::testing::Values(
        LateCase{"dup_fails",
                 [] { g_captureIo.dup = [](int) { return -1; }; },
                 kDupFailed, 1},
        LateCase{"switch_fails",
                 [] {
                     Dup2Fail::Reset({1});
                     g_captureIo.dup2 = [](int a, int b) { return Dup2Fail::Next() ? -1 : ::dup2(a, b); };
                 },
                 kSwitchFailed, 1},
        LateCase{"reopen_fails",
                 [] { g_captureIo.reopenForReading = [](int) { return -1; }; },
                 kFstatFailed, 2},
        LateCase{"fstat_fails",
                 [] { g_captureIo.fstat = [](int, struct stat*) { return -1; }; },
                 kFstatFailed, 2},
        LateCase{"nothing_can_be_read",
                 [] { g_captureIo.read = [](int, void*, std::size_t) -> long { return -1; }; },
                 kReadFailed, 2}),
    [](const ::testing::TestParamInfo<LateCase>& info) { return std::string(info.param.name); });

TEST_F(Capture, DirectoryThatDoesNotExistPrintsToTheUntouchedConsole) {
    EXPECT_EQ(kOpenFailed, CaptureIn(m_dir.File("missing")));
    EXPECT_EQ(kDump, m_console);
    EXPECT_EQ(1, g_prints);
}

TEST_F(Capture, EmptyCaptureFailsAndTheStacksGoToTheConsole) {
    g_iPrintsSoFar = 0;
    corvane::jvm::g_jvmExports = &PrintingJvm<&EmptyFirstPrint>;
    EXPECT_EQ(kReadFailed, CaptureHere());
    EXPECT_EQ(2, g_iPrintsSoFar);
    EXPECT_EQ(kDump, m_console);
}

TEST_F(Capture, NoReadBufferAnswersTheFallbackWithoutPrinting) {
    Failing<4>::Reset({1});  // the read buffer is the first allocation (a nameless file needs no path)
    g_captureIo.malloc = [](std::size_t u) { return Failing<4>::Next() ? nullptr : std::malloc(u); };
    EXPECT_EQ(kFallback, CaptureHere());
    EXPECT_EQ(1, g_prints);
    EXPECT_EQ("", m_console);
}

TEST_F(Capture, RestoreThatFailsTwiceIsRetried) {
    Dup2Fail::Reset({2, 3});  // the switch succeeds, two restores fail, the third works
    g_captureIo.dup2 = [](int a, int b) { return Dup2Fail::Next() ? -1 : ::dup2(a, b); };
    EXPECT_EQ(kDump, CaptureHere());
    EXPECT_TRUE(m_bConsoleRestored);
    EXPECT_EQ(4, Dup2Fail::s_calls);
}

TEST_F(Capture, DirectoryWithCharactersBeyondTheBasicPlaneIsConverted) {
    // U+1F600 in modified UTF-8 (two encoded halves) names the directory "emoji-😀".
    const std::string utf8Dir = m_dir.File("emoji-\xF0\x9F\x98\x80");
    ASSERT_EQ(0, ::mkdir(utf8Dir.c_str(), 0700));
    const std::string modified = m_dir.File("emoji-\xED\xA0\xBD\xED\xB8\x80");
    EXPECT_EQ(kDump, CaptureIn(modified + "/"));
    ::rmdir(utf8Dir.c_str());
}

TEST_F(Capture, DirectoryHoldingANulCharacterCannotBeConverted) {
    EXPECT_EQ(kFailedToConvert, CaptureIn(m_dir.path() + "/a\xC0\x80" "b"));
    EXPECT_EQ(0, g_prints);
}

TEST_F(Capture, ShortReadsAreCompleted) {
    g_printText = std::string(5000, 'x') + "\nend\n";
    g_captureIo.read = [](int fd, void* p, std::size_t u) -> long { return ::read(fd, p, u < 7 ? u : 7); };
    EXPECT_EQ(g_printText, CaptureHere());
}

// What the JVM's console print brings into the file is decoded as the JVM writes it: a zero
// byte or a broken sequence is replaced, never the end of the text.
struct BytesCase {
    const char* name;
    std::string written;
    std::string answered;  // UTF-8
};
void PrintTo(const BytesCase& c, std::ostream* os) { *os << c.name; }
class CaptureBytes : public Capture, public ::testing::WithParamInterface<BytesCase> {};

TEST_P(CaptureBytes, AreDecodedWhole) {
    g_printText = GetParam().written;
    EXPECT_EQ(GetParam().answered, CaptureHere());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CaptureBytes,
    ::testing::Values(
        BytesCase{"zero_byte", std::string("before\0after", 12), "before\xEF\xBF\xBD" "after"},
        BytesCase{"four_byte_utf8", "name \xF0\x9F\x98\x80 end", "name \xF0\x9F\x98\x80 end"},
        BytesCase{"jvm_pair_of_halves", "name \xED\xA0\xBD\xED\xB8\x80 end", "name \xF0\x9F\x98\x80 end"},
        BytesCase{"two_and_three_bytes", "\xC3\xA9\xE2\x82\xAC", "\xC3\xA9\xE2\x82\xAC"},
        BytesCase{"jvm_zero_character", "a\xC0\x80" "b", std::string("a\0b", 3)},
        BytesCase{"stray_continuation", "a\x80" "b", "a\xEF\xBF\xBD" "b"},
        BytesCase{"cut_sequence_at_the_end", "ab\xE2\x82", "ab\xEF\xBF\xBD\xEF\xBF\xBD"},
        BytesCase{"overlong", "\xE0\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}),
    [](const ::testing::TestParamInfo<BytesCase>& info) { return std::string(info.param.name); });

// The capture file's path as the library spelled it: the directory it opened, a separator,
// the name it created there.
std::string g_seenDir;
std::string g_seenPath;
void RecordCreatedPaths() {
    g_captureIo.openDir = [](const char* p) {
        g_seenDir = p;
        return ::open(p, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    };
    g_captureIo.openAt = [](int d, const char* p, int f, unsigned m) {
        if (f & O_CREAT) g_seenPath = (g_seenDir == "/" ? "" : g_seenDir) + "/" + p;
        return ::openat(d, p, f, m);
    };
}

// The capture takes the named way, as on a system or file system without files that have no
// name.
void UseNamedFiles() {
    g_captureIo.openNameless = [](const char*) {
        errno = EOPNOTSUPP;
        return -1;
    };
}

TEST_F(Capture, DirectoryWithTrailingSeparatorIsUsedUnchanged) {
    UseNamedFiles();
    RecordCreatedPaths();
    g_captureIo.tmpnam = [](char*) -> char* { return const_cast<char*>("/tmp/fileQ1"); };
    EXPECT_EQ(kDump, CaptureIn(m_dir.path() + "/"));
    EXPECT_EQ(m_dir.path() + "//fileQ1", g_seenPath);
}

struct TailCase {
    const char* generated;
    const char* tail;
};

void PrintTo(const TailCase& c, std::ostream* os) { *os << c.generated; }

class CaptureName : public Capture, public ::testing::WithParamInterface<TailCase> {};

const TailCase* g_tail;

TEST_P(CaptureName, DirectoryIsFollowedByTheTailOfTheGeneratedName) {
    g_tail = &GetParam();
    UseNamedFiles();
    g_captureIo.tmpnam = [](char*) -> char* { return const_cast<char*>(g_tail->generated); };
    RecordCreatedPaths();
    EXPECT_EQ(kDump, CaptureHere());
    EXPECT_EQ(m_dir.path() + GetParam().tail, g_seenPath);
}

INSTANTIATE_TEST_SUITE_P(Names, CaptureName,
                         ::testing::Values(TailCase{"/tmp/fileAb12", "/fileAb12"},
                                           TailCase{"/tmpfileX", "fileX"},  // only "/tmp" is compared
                                           TailCase{"/var/tmp/fileZ", "/fileZ"},
                                           TailCase{"/fileW", "/fileW"}));

TEST_F(Capture, PlantedLinkAtTheNameIsNeverFollowed) {
    UseNamedFiles();
    TempDir elsewhere;
    elsewhere.Write("victim", "precious\n");
    ASSERT_EQ(0, ::symlink(elsewhere.File("victim").c_str(), m_dir.File("fileTaken").c_str()));
    static int s_calls;
    s_calls = 0;
    g_captureIo.tmpnam = [](char*) -> char* { return const_cast<char*>(s_calls++ == 0 ? "/tmp/fileTaken" : "/tmp/fileFree"); };
    const std::string result = CaptureHere();
    ::unlink(m_dir.File("fileTaken").c_str());
    EXPECT_EQ(kDump, result);
    EXPECT_EQ(2, s_calls) << "a fresh name is generated for a taken one";
    FILE* pVictim = std::fopen(elsewhere.File("victim").c_str(), "r");
    char aText[32] = {};
    std::fgets(aText, sizeof aText, pVictim);
    std::fclose(pVictim);
    EXPECT_STREQ("precious\n", aText);
}

TEST_F(Capture, NameThatStaysTakenEndsAsAnOpenFailure) {
    UseNamedFiles();
    m_dir.Write("fileTaken", "someone else's\n");
    g_captureIo.tmpnam = [](char*) -> char* { return const_cast<char*>("/tmp/fileTaken"); };
    EXPECT_EQ(kOpenFailed, CaptureHere());
    EXPECT_EQ(kDump, m_console);
    ::unlink(m_dir.File("fileTaken").c_str());
}

class CapturePrivacy : public Capture, public ::testing::WithParamInterface<bool> {};

// Nameless or named, the file is its owner's alone and not inherited by programs the
// application starts; the named one is created exclusively and never through a link.
TEST_P(CapturePrivacy, FileIsPrivateToItsOwnerAndNotInherited) {
    const bool bNamed = GetParam();
    static int s_flags;
    s_flags = 0;
    if (bNamed) UseNamedFiles();
    corvane::jvm::g_jvmExports = &PrintingJvm<&PrintNotingTheFileMode>;
    g_captureIo.openAt = [](int d, const char* p, int f, unsigned m) {
        if (f & O_CREAT) s_flags = f;
        return ::openat(d, p, f, m);
    };
    g_captureIo.openNameless = bNamed ? g_captureIo.openNameless : [](const char* p) {
        const int iFd = corvane::capture::OpenNamelessFile(p);
        s_flags = iFd >= 0 ? ::fcntl(iFd, F_GETFD) : -1;
        return iFd;
    };
    const mode_t old = ::umask(0);
    EXPECT_EQ(kDump, CaptureHere());
    ::umask(old);
    EXPECT_EQ(0600u, g_captureFileMode) << "a thread dump is not for other users to read";
    if (bNamed) {
        EXPECT_TRUE((s_flags & O_EXCL) && (s_flags & O_NOFOLLOW) && (s_flags & O_CLOEXEC));
    } else {
        EXPECT_EQ(FD_CLOEXEC, s_flags);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, CapturePrivacy, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "named" : "nameless");
                         });

// Where the system or the directory's file system has no nameless files, the capture takes the
// named way, and removes the name before the JVM is asked for anything; any other refusal of
// the directory is an open failure, with no name generated.
struct NamelessCase {
    const char* name;
    int refusal;
    bool named;
};
void PrintTo(const NamelessCase& c, std::ostream* os) { *os << c.name; }
class CaptureNameless : public Capture, public ::testing::WithParamInterface<NamelessCase> {};

const NamelessCase* g_nameless;
std::string g_namelessDir;
std::vector<std::string> g_entriesWhilePrinting;
void JNICALL PrintListingTheDirectory(JNIEnv* pEnv, jclass jc) {
    g_entriesWhilePrinting = TempDir::EntriesOf(g_namelessDir);
    StandInPrint(pEnv, jc);
}

TEST_P(CaptureNameless, RefusedTakesTheNamedWayWhoseNameGoesBeforeThePrint) {
    g_nameless = &GetParam();
    g_namelessDir = m_dir.path();
    g_entriesWhilePrinting = {"<not printed>"};
    static int s_names;
    s_names = 0;
    g_captureIo.openNameless = [](const char*) {
        errno = g_nameless->refusal;
        return -1;
    };
    g_captureIo.tmpnam = [](char*) -> char* {
        ++s_names;
        return const_cast<char*>("/tmp/fileN1");
    };
    corvane::jvm::g_jvmExports = &PrintingJvm<&PrintListingTheDirectory>;
    const std::string answer = CaptureHere();
    if (GetParam().named) {
        EXPECT_EQ(kDump, answer);
        EXPECT_EQ(1, s_names);
        EXPECT_EQ(std::vector<std::string>{}, g_entriesWhilePrinting) << "the name outlived the file's creation";
    } else {
        EXPECT_EQ(kOpenFailed, answer);
        EXPECT_EQ(0, s_names);
        EXPECT_EQ(kDump, m_console);
    }
    EXPECT_EQ(std::vector<std::string>{}, TempDir::EntriesOf(m_dir.path()));
}

INSTANTIATE_TEST_SUITE_P(Refusals, CaptureNameless,
                         ::testing::Values(NamelessCase{"eopnotsupp", EOPNOTSUPP, true},
                                           NamelessCase{"eisdir", EISDIR, true},
                                           NamelessCase{"einval", EINVAL, true},
                                           NamelessCase{"enoent_old_kernel", ENOENT, true},
                                           NamelessCase{"eacces", EACCES, false},
                                           NamelessCase{"emfile", EMFILE, false},
                                           NamelessCase{"enospc", ENOSPC, false}),
                         [](const ::testing::TestParamInfo<NamelessCase>& info) {
                             return std::string(info.param.name);
                         });

// The named way where the name cannot be removed at creation (a directory that lets files be
// added but not removed, for the moment) and the console way ends early (no descriptor left for
// its copy of the console): the file keeps its own copy of its name, the generated-name buffer
// goes when the named way returns, and the name is removed through the copy when the capture
// ends. Under AddressSanitizer a read of the freed buffer fails the test.
TEST_F(Capture, NameLeftAtCreationIsRemovedThroughTheFilesOwnCopyWhenTheConsoleWayEndsEarly) {
    static std::vector<std::string> s_unlinked;
    static int s_unlinkCalls;
    s_unlinked.clear();
    s_unlinkCalls = 0;
    g_captureIo.openNameless = [](const char*) {
        errno = EOPNOTSUPP;
        return -1;
    };
    g_captureIo.tmpnam = [](char*) -> char* { return const_cast<char*>("/tmp/fileN2"); };
    g_captureIo.unlinkAt = [](int iDir, const char* pName) {
        s_unlinked.emplace_back(pName);
        if (++s_unlinkCalls == 1) {
            errno = EACCES;  // refused at creation
            return -1;
        }
        return ::unlinkat(iDir, pName, 0);
    };
    g_captureIo.dup = [](int) {
        errno = EMFILE;
        return -1;
    };
    EXPECT_EQ(kDupFailed, CaptureHere());
    EXPECT_EQ(kDump, m_console) << "the stacks go to the console";
    EXPECT_EQ((std::vector<std::string>{"fileN2", "fileN2"}), s_unlinked)
        << "the name was not removed again, or through another text";
    EXPECT_EQ(std::vector<std::string>{}, TempDir::EntriesOf(m_dir.path())) << "the capture file remained";
}

TEST_F(Capture, NamelessFileLeavesTheDirectoryEmptyWhileTheJvmPrints) {
    g_namelessDir = m_dir.path();
    g_entriesWhilePrinting = {"<not printed>"};
    corvane::jvm::g_jvmExports = &PrintingJvm<&PrintListingTheDirectory>;
    g_captureIo.tmpnam = [](char*) -> char* {
        ADD_FAILURE() << "a name was generated for a file that needs none";
        return nullptr;
    };
    EXPECT_EQ(kDump, CaptureHere());
    EXPECT_EQ(std::vector<std::string>{}, g_entriesWhilePrinting);
}

// Where the JVM can make no string at all (not the dump, not the failure text), the capture
// answers null with the JVM's OutOfMemoryError left pending, as a JNI native does; where memory
// came back by the end, it answers the fallback text made then.
FakeEnv* g_pOutOfMemoryEnv = nullptr;
bool g_bMemoryBackDuringThePrint = false;
void JNICALL PrintWhileOutOfMemory(JNIEnv* pEnv, jclass jc) {
    if (g_bMemoryBackDuringThePrint) g_pOutOfMemoryEnv->failCalls = false;
    StandInPrint(pEnv, jc);
}

TEST_F(Capture, NoStringAtAllLeavesTheJvmsErrorPending) {
    g_pOutOfMemoryEnv = &m_env;
    g_bMemoryBackDuringThePrint = false;
    corvane::jvm::g_jvmExports = &PrintingJvm<&PrintWhileOutOfMemory>;
    m_env.failCalls = true;   // every NewStringUTF throws OutOfMemoryError
    m_env.failNewString = 1;  // and so does the dump's string
    StdoutCapture console;
    const jstring jstr = Java_com_veldmark_corvane_trace_NativeManager_nativeRequestStackDumpPath(
        m_env.env(), nullptr, m_env.NewString(m_dir.path()));
    console.Stop();
    EXPECT_EQ(nullptr, jstr);
    EXPECT_TRUE(m_env.exceptionPending) << "a bare null: nothing pending for the caller";
    m_env.failCalls = false;
    m_env.exceptionPending = false;  // the caller's to handle
}

TEST_F(Capture, MemoryBackByTheEndAnswersTheFallbackText) {
    g_pOutOfMemoryEnv = &m_env;
    g_bMemoryBackDuringThePrint = true;
    corvane::jvm::g_jvmExports = &PrintingJvm<&PrintWhileOutOfMemory>;
    m_env.failCalls = true;   // the fallback made before the capture cannot be made
    m_env.failNewString = 1;  // nor the dump's string after it
    EXPECT_EQ(kFallback, CaptureHere());
    EXPECT_FALSE(m_env.exceptionPending);
}

TEST_F(Capture, WithoutAnyWayToPrintTheAnswerIsTheFallback) {
    corvane::jvm::g_jvmExports = m_savedExports;  // the real exports: no JVM in this process
    EXPECT_EQ(kFallback, CaptureHere());
    EXPECT_EQ("", m_console);
}

TEST_F(Capture, ConcurrentCapturesEachGetTheWholeDumpAndTheConsoleSurvives) {
    StdoutCapture console;
    const FileId before = StdoutTarget();
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            FakeEnv env;
            TempDir dir;
            for (int i = 0; i < 15; ++i) {
                jstring jstr = Java_com_veldmark_corvane_trace_NativeManager_nativeRequestStackDumpPath(
                    env.env(), nullptr, env.NewString(dir.path()));
                if (env.TextOf(jstr) != kDump) ++wrong;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(0, wrong.load());
    EXPECT_TRUE(StdoutTarget() == before);
    std::printf("after\n");
    EXPECT_EQ("after\n", console.Stop());
}

TEST_F(Capture, LinesPrintedDuringCapturesAreNeitherLostNorDoubled) {
    // A thread prints numbered lines straight to descriptor 1 while captures run. Each line
    // must end up once: on the console, or inside one capture.
    StdoutCapture console;
    std::atomic<bool> stop{false};
    std::atomic<int> printed{0};
    std::thread printer([&] {
        // Many lines per write, so that writes are long and often straddle a restore.
        std::string chunk;
        for (int i = 0; !stop && i < 1000000;) {
            chunk.clear();
            const int first = i;
            for (; i < first + 500; ++i) chunk += "line " + std::to_string(i) + "\n";
            if (::write(1, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) break;
            printed = i;
        }
    });
    std::string captured;
    for (int i = 0; i < 200; ++i) {
        jstring jstr = Java_com_veldmark_corvane_trace_NativeManager_nativeRequestStackDumpPath(
            m_env.env(), nullptr, m_env.NewString(m_dir.path()));
        captured += m_env.TextOf(jstr);
    }
    stop = true;
    printer.join();
    const std::string all = console.Stop() + captured;
    std::vector<int> seen(static_cast<std::size_t>(printed.load()), 0);
    for (std::size_t pos = 0; (pos = all.find("line ", pos)) != std::string::npos; pos += 5) {
        const int n = std::atoi(all.c_str() + pos + 5);
        if (n >= 0 && n < printed) ++seen[static_cast<std::size_t>(n)];
    }
    int lost = 0, doubled = 0;
    for (int count : seen) {
        lost += count == 0;
        doubled += count > 1;
    }
    EXPECT_EQ(0, lost) << "of " << printed << " lines";
    EXPECT_EQ(0, doubled);
}

// A JVM with the management interface: the thread print is taken in memory, the console is
// never switched, and the capture file is only created and removed.
constexpr const char* kConsolePrint = "\"main\" #1 from the console print\n";

class CaptureFromManagement : public Capture {
protected:
    void SetUp() override {
        Capture::SetUp();
        m_jvm = std::make_unique<StandInJvm>(&m_env);
        StandInJvm::s_printText = kDump;
        StandInJvm::s_dumpText = kConsolePrint;
        StandInJvm::OfferManagement(0x20030000, 0x20030000, 38);
    }
    void TearDown() override {
        m_jvm.reset();
        Capture::TearDown();
    }
    std::unique_ptr<StandInJvm> m_jvm;
};

// Which executor a capture calls for a table and release: the table's, at a known row's entry,
// or the JDK's own (its management library's), where no row knows them.
enum class Way { kTable, kJdkLibrary };

struct ManagementCase {
    const char* name;
    jint answered;          // the version JVM_GetManagement answers
    jint reported;          // what the table's version entry says
    int entry;              // where the executor sits
    const char* vmVersion;  // the JVM's java.vm.version ("": unreadable)
    Way way;
};
void PrintTo(const ManagementCase& c, std::ostream* os) { *os << c.name; }
class ManagementTable : public CaptureFromManagement, public ::testing::WithParamInterface<ManagementCase> {};

// One row per release and build as the JDK's sources lay its table out: the capture calls the
// table's executor only where version asked, version reported and release (with its build where
// the table changed within an update) agree with a known row, and never calls any other entry
// than the version's and the executor's (the rest are traps: 37 of a 13.0.6+2 table, 39 of a JDK
// 9 table, 38 of an 11.0.9+6 one). Where no row agrees, nothing in the table is called but its
// version entry: the print comes from the JDK's own executor, which knows its own table.
TEST_P(ManagementTable, OnlyTheKnownExecutorOfEachReleaseIsCalled) {
    const ManagementCase& c = GetParam();
    StandInJvm::OfferManagement(c.answered, c.reported, c.entry, c.vmVersion);
    StandInJvm::OfferJdkLibrary(StandInJvm::Library::kBinds);
    EXPECT_EQ(kDump, CaptureHere());
    EXPECT_EQ(0, StandInJvm::s_iDumps);
    EXPECT_EQ(0, StandInJvm::s_iTrapCalls) << "an entry that is not the executor was called";
    const std::vector<std::string> print{"Thread.print"};
    if (c.way == Way::kTable) {
        EXPECT_EQ(print, StandInJvm::s_commands);
        EXPECT_EQ(0, StandInJvm::s_iLibraryOpens) << "the JDK's library was opened for a known table";
    } else {
        EXPECT_EQ(std::vector<std::string>{}, StandInJvm::s_commands) << "the table's executor was called";
        EXPECT_EQ(print, StandInJvm::s_libraryCommands);
        EXPECT_EQ(1, StandInJvm::s_iLibraryOpens);
        EXPECT_EQ(1, StandInJvm::s_iLibraryCloses);
    }
    EXPECT_EQ("", m_console);
}

constexpr Way kTable = Way::kTable;
constexpr Way kJdk = Way::kJdkLibrary;

INSTANTIATE_TEST_SUITE_P(
    Releases, ManagementTable,
    ::testing::Values(
        ManagementCase{"jdk8", 0x20010000, 0x20010203, 39, "25.372-b07", kTable},
        ManagementCase{"jdk9", 0x20010000, 0x20010203, 37, "9.0.4+11", kTable},
        ManagementCase{"jdk10", 0x20020000, 0x20020000, 37, "10.0.2+13", kTable},
        ManagementCase{"jdk11_0_8", 0x20020000, 0x20020000, 37, "11.0.8+10", kTable},
        // 11.0.9's builds: +0 before the backport, +1 to +5 the inserted entry and version 3,
        // +6 to +8 the entry moved into a reserved slot, version 3; +9 on version 2 again.
        ManagementCase{"jdk11_0_9_b0", 0x20020000, 0x20020000, 37, "11.0.9-ea+0", kTable},
        ManagementCase{"jdk11_0_9_b1", 0x20030000, 0x20030000, 38, "11.0.9-ea+1", kTable},
        ManagementCase{"jdk11_0_9_b5", 0x20030000, 0x20030000, 38, "11.0.9-ea+5", kTable},
        ManagementCase{"jdk11_0_9_b6", 0x20030000, 0x20030000, 37, "11.0.9-ea+6", kTable},
        ManagementCase{"jdk11_0_9_b8", 0x20030000, 0x20030000, 37, "11.0.9-ea+8", kTable},
        ManagementCase{"jdk11_0_9_b9", 0x20020000, 0x20020000, 37, "11.0.9+9", kTable},
        ManagementCase{"jdk11_0_9_ga", 0x20020000, 0x20020000, 37, "11.0.9+11-LTS", kTable},
        ManagementCase{"jdk11_0_9_1", 0x20020000, 0x20020000, 37, "11.0.9.1+1", kTable},
        ManagementCase{"jdk11_0_10_b0", 0x20030000, 0x20030000, 37, "11.0.10-ea+0", kTable},
        ManagementCase{"jdk11_0_10_b1", 0x20020000, 0x20020000, 37, "11.0.10-ea+1", kTable},
        ManagementCase{"jdk11_0_29", 0x20020000, 0x20020000, 37, "11.0.29+7-LTS", kTable},
        ManagementCase{"jdk12", 0x20020000, 0x20020000, 37, "12.0.2+10", kTable},
        ManagementCase{"jdk13_0_5", 0x20020000, 0x20020000, 37, "13.0.5+3", kTable},
        // 13.0.6's builds: +0 and +1 JDK 10's table, +2 on the inserted entry, version 2 always.
        ManagementCase{"jdk13_0_6_b1", 0x20020000, 0x20020000, 37, "13.0.6-ea+1", kTable},
        ManagementCase{"jdk13_0_6_b2", 0x20020000, 0x20020000, 38, "13.0.6-ea+2", kTable},
        ManagementCase{"jdk13_0_6_ga", 0x20020000, 0x20020000, 38, "13.0.6+5", kTable},
        ManagementCase{"jdk13_0_6_1", 0x20020000, 0x20020000, 38, "13.0.6.1+1", kTable},
        ManagementCase{"jdk13_0_14", 0x20020000, 0x20020000, 38, "13.0.14+5", kTable},
        ManagementCase{"jdk14", 0x20030000, 0x20030000, 38, "14.0.2+12", kTable},
        ManagementCase{"jdk17", 0x20030000, 0x20030000, 38, "17.0.15+6-Debian-1deb12u1", kTable},
        ManagementCase{"jdk20", 0x20030000, 0x20030000, 38, "20.0.2+9", kTable},
        ManagementCase{"jdk21", 0x20040000, 0x20040000, 39, "21.0.5+11-LTS", kTable},
        ManagementCase{"jdk25", 0x20040000, 0x20040000, 39, "25.0.3+9-LTS", kTable},
        ManagementCase{"jdk26", 0x20050000, 0x20050000, 39, "26.0.1+8", kTable},
        ManagementCase{"jdk27", 0x20050000, 0x20050000, 39, "27+36", kTable},
        // Releases and builds no row knows: the JDK's own executor.
        ManagementCase{"jdk28_ea", 0x20050000, 0x20050000, 39, "28-ea+5", kJdk},
        ManagementCase{"jdk28_version_6", 0x20060000, 0x20060000, 40, "28+20", kJdk},
        ManagementCase{"jdk26_ea_version_4", 0x20040000, 0x20040000, 39, "26-ea+20", kJdk},
        ManagementCase{"jdk11_0_9_without_build", 0x20030000, 0x20030000, 38, "11.0.9-internal", kJdk},
        ManagementCase{"jdk11_0_9_b9_version_3", 0x20030000, 0x20030000, 37, "11.0.9+9", kJdk},
        ManagementCase{"jdk11_0_10_b1_version_3", 0x20030000, 0x20030000, 37, "11.0.10+1", kJdk},
        ManagementCase{"jdk13_0_6_without_build", 0x20020000, 0x20020000, 38, "13.0.6-internal", kJdk},
        ManagementCase{"jdk8_asked_as_reported", 0x20010203, 0x20010203, 39, "25.372-b07", kJdk},
        ManagementCase{"jdk7", 0x20010000, 0x20010202, 39, "24.80-b11", kJdk},
        ManagementCase{"version_1_with_release_17", 0x20010000, 0x20010203, 37, "17.0.15+6", kJdk},
        ManagementCase{"version_3_with_release_13", 0x20030000, 0x20030000, 38, "13.0.6+5", kJdk},
        ManagementCase{"version_4_with_release_20", 0x20040000, 0x20040000, 39, "20.0.2+9", kJdk},
        ManagementCase{"version_5_with_release_25", 0x20050000, 0x20050000, 39, "25.0.3+9", kJdk},
        ManagementCase{"version_not_confirmed", 0x20030000, 0x20020000, 38, "17.0.15+6", kJdk},
        ManagementCase{"release_unreadable", 0x20030000, 0x20030000, 38, "", kJdk},
        ManagementCase{"release_not_a_number", 0x20030000, 0x20030000, 38, "internal", kJdk}),
    [](const ::testing::TestParamInfo<ManagementCase>& info) { return std::string(info.param.name); });

// The JDK's own executor is taken only for a JVM with the management interface, only once its
// library's JNI_OnLoad has bound the table, and never leaves the library open or an exception
// pending; where it does not answer, the capture goes on as before (here: the console print).
struct JdkLibraryCase {
    const char* name;
    StandInJvm::Library library;
    StandInJvm::Executor executor;
    bool management;  // the JVM offers JVM_GetManagement
    int opens;
    int executed;
};
void PrintTo(const JdkLibraryCase& c, std::ostream* os) { *os << c.name; }
class JdkLibraryFailure : public CaptureFromManagement,
                          public ::testing::WithParamInterface<JdkLibraryCase> {};

TEST_P(JdkLibraryFailure, SendsTheCaptureOnAndClosesTheLibrary) {
    const JdkLibraryCase& c = GetParam();
    StandInJvm::OfferManagement(0x20060000, 0x20060000, 40, "28+20");
    if (!c.management) StandInJvm::WithoutManagement();
    StandInJvm::OfferJdkLibrary(c.library);
    StandInJvm::s_executor = c.executor;
    EXPECT_EQ(kConsolePrint, CaptureHere());
    EXPECT_EQ(1, StandInJvm::s_iDumps);
    EXPECT_EQ(c.opens, StandInJvm::s_iLibraryOpens);
    EXPECT_EQ(StandInJvm::s_iLibraryOpens, StandInJvm::s_iLibraryCloses);
    EXPECT_EQ(c.executed, static_cast<int>(StandInJvm::s_libraryCommands.size()));
    EXPECT_EQ(0, StandInJvm::s_iTrapCalls);
    EXPECT_TRUE(StandInJvm::s_commands.empty());
    EXPECT_FALSE(m_env.exceptionPending);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, JdkLibraryFailure,
    ::testing::Values(JdkLibraryCase{"absent", StandInJvm::Library::kAbsent, StandInJvm::Executor::kText,
                                     true, 0, 0},
                      JdkLibraryCase{"refuses_the_version", StandInJvm::Library::kRefuses,
                                     StandInJvm::Executor::kText, true, 1, 0},
                      JdkLibraryCase{"executor_throws", StandInJvm::Library::kBinds,
                                     StandInJvm::Executor::kThrow, true, 1, 1},
                      JdkLibraryCase{"executor_answers_null", StandInJvm::Library::kBinds,
                                     StandInJvm::Executor::kNull, true, 1, 1},
                      JdkLibraryCase{"jvm_without_management", StandInJvm::Library::kBinds,
                                     StandInJvm::Executor::kText, false, 0, 0}),
    [](const ::testing::TestParamInfo<JdkLibraryCase>& info) { return std::string(info.param.name); });

struct ExecutorCase {
    const char* name;
    StandInJvm::Executor executor;
};
void PrintTo(const ExecutorCase& c, std::ostream* os) { *os << c.name; }
class ManagementExecutor : public CaptureFromManagement, public ::testing::WithParamInterface<ExecutorCase> {};

TEST_P(ManagementExecutor, AnExecutorThatFailsSendsTheCaptureOn) {
    StandInJvm::s_executor = GetParam().executor;
    EXPECT_EQ(kConsolePrint, CaptureHere());
    EXPECT_EQ(1, StandInJvm::s_iDumps);
    EXPECT_EQ(std::vector<std::string>{"Thread.print"}, StandInJvm::s_commands);
    EXPECT_FALSE(m_env.exceptionPending);
}

INSTANTIATE_TEST_SUITE_P(Failures, ManagementExecutor,
                         ::testing::Values(ExecutorCase{"answers_null", StandInJvm::Executor::kNull},
                                           ExecutorCase{"throws", StandInJvm::Executor::kThrow}),
                         [](const ::testing::TestParamInfo<ExecutorCase>& info) { return std::string(info.param.name); });

TEST_F(CaptureFromManagement, ConsoleIsNeverSwitchedAndKeepsWhatTheApplicationPrints) {
    static FileId s_during;
    StandInJvm::s_onPrint = [] {
        s_during = StdoutTarget();
        const char aLine[] = "application line\n";
        EXPECT_EQ(static_cast<ssize_t>(sizeof aLine - 1), ::write(1, aLine, sizeof aLine - 1));
    };
    StdoutCapture console;
    const FileId before = StdoutTarget();
    jstring jstr = Java_com_veldmark_corvane_trace_NativeManager_nativeRequestStackDumpPath(
        m_env.env(), nullptr, m_env.NewString(m_dir.path()));
    EXPECT_TRUE(s_during == before) << "descriptor 1 was switched";
    EXPECT_EQ(kDump, m_env.TextOf(jstr));
    EXPECT_EQ("application line\n", console.Stop());
}

// The file is made (a directory that cannot take one fails as before) but has no name and
// holds nothing; the capture holds one descriptor for it and none for the directory.
TEST_F(CaptureFromManagement, FileIsMadeWithoutANameAndHoldsNoDump) {
    static std::string s_dir;
    static std::vector<std::string> s_held;
    s_dir = m_dir.path();
    s_held = {"<not printed>"};
    StandInJvm::s_onPrint = [] {
        EXPECT_EQ(std::vector<std::string>{}, TempDir::EntriesOf(s_dir)) << "the capture file has a name";
        s_held.clear();
        DIR* pFds = ::opendir("/proc/self/fd");
        while (dirent* pEntry = pFds != nullptr ? ::readdir(pFds) : nullptr) {
            char aTarget[4096] = {};
            const std::string link = std::string("/proc/self/fd/") + pEntry->d_name;
            if (::readlink(link.c_str(), aTarget, sizeof aTarget - 1) > 0 && std::string(aTarget).rfind(s_dir, 0) == 0) {
                s_held.emplace_back(aTarget);
            }
        }
        if (pFds != nullptr) ::closedir(pFds);
    };
    EXPECT_EQ(kDump, CaptureHere());
    ASSERT_EQ(1u, s_held.size()) << "descriptors into the capture directory: " << ::testing::PrintToString(s_held);
    EXPECT_NE(s_dir, s_held[0]) << "the directory is held open";
}

struct DirectoryCase {
    const char* name;
    const char* below;  // the directory, below the test's own
    bool plantFile;     // a plain file sits where the directory should be
};
void PrintTo(const DirectoryCase& c, std::ostream* os) { *os << c.name; }
class ManagementDirectory : public CaptureFromManagement, public ::testing::WithParamInterface<DirectoryCase> {};

TEST_P(ManagementDirectory, FailureAnswersItsTextAndPrintsTheStacksToTheConsole) {
    if (GetParam().plantFile) m_dir.Write(GetParam().below, "not a directory\n");
    EXPECT_EQ(kOpenFailed, CaptureIn(m_dir.File(GetParam().below)));
    EXPECT_EQ(kDump, m_console) << "the print from memory goes to the console";
    EXPECT_EQ(0, StandInJvm::s_iDumps);
    if (GetParam().plantFile) ::unlink(m_dir.File(GetParam().below).c_str());
}

INSTANTIATE_TEST_SUITE_P(Rows, ManagementDirectory,
                         ::testing::Values(DirectoryCase{"missing", "missing", false},
                                           DirectoryCase{"not_a_directory", "plain", true}),
                         [](const ::testing::TestParamInfo<DirectoryCase>& info) {
                             return std::string(info.param.name);
                         });

// Code that a capture runs on its own thread and that captures again gets the fallback at
// once instead of waiting for the lock its own thread holds.
TEST_F(CaptureFromManagement, CaptureFromInsideACaptureAnswersTheFallbackAtOnce) {
    static FakeEnv* s_pEnv;
    static std::string s_inner;
    static std::string s_dir;
    s_pEnv = &m_env;
    s_dir = m_dir.path();
    StandInJvm::s_onPrint = [] {
        jstring jstr = Java_com_veldmark_corvane_trace_NativeManager_nativeRequestStackDumpPath(
            s_pEnv->env(), nullptr, s_pEnv->NewString(s_dir));
        s_inner = s_pEnv->TextOf(jstr);
    };
    EXPECT_EQ(kDump, CaptureHere());
    EXPECT_EQ(kFallback, s_inner);
    EXPECT_EQ(1, std::count(StandInJvm::s_commands.begin(), StandInJvm::s_commands.end(), "Thread.print"))
        << "the inner capture asked the JVM for nothing";
}

// A descriptor 1 that is open for reading only (the process started without a console and
// the number was reused by a file) is never switched nor written.
class ReadOnlyConsole {
public:
    ReadOnlyConsole() : m_iSaved(::dup(1)) {
        const int iReadOnly = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::dup2(iReadOnly, 1);
        ::close(iReadOnly);
    }
    ~ReadOnlyConsole() {
        ::dup2(m_iSaved, 1);
        ::close(m_iSaved);
    }
    ReadOnlyConsole(const ReadOnlyConsole&) = delete;
    ReadOnlyConsole& operator=(const ReadOnlyConsole&) = delete;

private:
    int m_iSaved;
};

TEST_F(Capture, ConsoleOpenForReadingOnlyIsNeverSwitched) {
    std::string result;
    FileId during;
    {
        ReadOnlyConsole noConsole;
        const FileId before = StdoutTarget();
        result = m_env.TextOf(Java_com_veldmark_corvane_trace_NativeManager_nativeRequestStackDumpPath(
            m_env.env(), nullptr, m_env.NewString(m_dir.path())));
        during = StdoutTarget();
        EXPECT_TRUE(during == before);
    }
    EXPECT_EQ(kSwitchFailed, result);
    EXPECT_EQ(0, g_prints) << "the stacks are not printed without a console";
}

TEST_F(CaptureFromManagement, FailureWithAConsoleOpenForReadingOnlyWritesNothing) {
    std::string result;
    {
        ReadOnlyConsole noConsole;
        result = m_env.TextOf(Java_com_veldmark_corvane_trace_NativeManager_nativeRequestStackDumpPath(
            m_env.env(), nullptr, m_env.NewString(m_dir.File("missing"))));
    }
    EXPECT_EQ(kOpenFailed, result);
    EXPECT_TRUE(StandInJvm::s_commands.empty()) << "the stacks are not printed without a console";
}

// The capture file goes away although its directory was renamed while the JVM printed.
TEST_F(Capture, RenamedDirectoryKeepsNoCaptureFile) {
    static std::string s_dir;
    static std::string s_moved;
    s_dir = m_dir.path();
    s_moved = m_dir.path() + ".moved";
    corvane::jvm::g_jvmExports = [] {
        return corvane::jvm::JvmExports{nullptr, [](JNIEnv* pEnv, jclass jc) {
                                            ASSERT_EQ(0, ::rename(s_dir.c_str(), s_moved.c_str()));
                                            StandInPrint(pEnv, jc);
                                        }};
    };
    const std::string result = CaptureHere();
    const std::vector<std::string> left = TempDir::EntriesOf(s_moved);
    ASSERT_EQ(0, ::rename(s_moved.c_str(), s_dir.c_str()));
    EXPECT_EQ(kDump, result);
    EXPECT_TRUE(left.empty()) << "a capture file remained in the moved directory";
}

// The directory-less capture entry of the Solaris builds shares everything from the
// capture file on.
TEST_F(Capture, GeneratedNameEntryCapturesAndRemovesItsFile) {
    static std::string s_name;
    s_name = m_dir.File("fileG");
    g_captureIo.tmpnam = [](char*) -> char* { return const_cast<char*>(s_name.c_str()); };
    StdoutCapture console;
    jstring jstr = Java_com_veldmark_corvane_trace_NativeManager_nativeRequestStackDump(m_env.env(), nullptr);
    EXPECT_EQ(kDump, m_env.TextOf(jstr));
    EXPECT_EQ("", console.Stop());
}

TEST_F(Capture, GeneratedNameEntryWithoutANamePrintsToTheConsole) {
    g_captureIo.tmpnam = [](char*) -> char* { return nullptr; };
    StdoutCapture console;
    jstring jstr = Java_com_veldmark_corvane_trace_NativeManager_nativeRequestStackDump(m_env.env(), nullptr);
    EXPECT_EQ(kOpenFailed, m_env.TextOf(jstr));
    EXPECT_EQ(kDump, console.Stop());
}

}  // namespace
