// The Windows capture with a stand-in jvm.dll that prints a known dump through descriptor 1
// of the Universal CRT, as current JVMs do; this library itself runs on msvcrt.
#include <gtest/gtest.h>

#include <windows.h>
#include <io.h>

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "bridge/Corvane.h"
#include "bridge/JvmHost.h"
#include "bridge/JvmHost_testing.h"
#include "bridge/JvmRuntime_windows.h"
#include "capture/CaptureTexts.h"
#include "capture/file/CaptureIo.h"
#include "capture/file/OwnerOnly_windows.h"
#include "tests/fakes/CaptureIoScope.h"
#include "tests/fakes/FakeJni.h"

namespace {

using corvane::test::FakeEnv;
using corvane::test::CaptureIoScope;

// The \\?\ form of an absolute path, so that helpers reach directories of any length.
std::wstring Verbatim(const std::wstring& path) { return L"\\\\?\\" + path; }

// A scratch directory <temp>\corvane-capture-<pid>, and under it each of subdirs in turn (the
// deepest is the one tests capture into), removed with their files.
class ScratchDir {
public:
    explicit ScratchDir(const std::vector<std::wstring>& subdirs = {}) {
        wchar_t aBase[MAX_PATH];
        GetTempPathW(MAX_PATH, aBase);
        m_path = std::wstring(aBase) + L"corvane-capture-" + std::to_wstring(GetCurrentProcessId());
        m_made.push_back(m_path);
        for (const std::wstring& subdir : subdirs) {
            m_path += L"\\" + subdir;
            m_made.push_back(m_path);
        }
        for (const std::wstring& dir : m_made) CreateDirectoryW(Verbatim(dir).c_str(), nullptr);
    }
    ~ScratchDir() {
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it) {
            for (const std::wstring& name : EntriesOf(*it)) DeleteFileW(Verbatim(*it + L"\\" + name).c_str());
            RemoveDirectoryW(Verbatim(*it).c_str());
        }
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::wstring& wpath() const { return m_path; }
    // The path as narrow text (scratch directories without subdirs are plain ASCII).
    std::string path() const { return std::string(m_path.begin(), m_path.end()); }
    bool Exists() const { return GetFileAttributesW(Verbatim(m_path).c_str()) != INVALID_FILE_ATTRIBUTES; }
    std::vector<std::wstring> Entries() const { return EntriesOf(m_path); }

    static std::vector<std::wstring> EntriesOf(const std::wstring& dir) {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW sFound;
        const HANDLE hFind = FindFirstFileW(Verbatim(dir + L"\\*").c_str(), &sFound);
        if (hFind == INVALID_HANDLE_VALUE) return names;
        do {
            const std::wstring name = sFound.cFileName;
            if (name != L"." && name != L"..") names.push_back(name);
        } while (FindNextFileW(hFind, &sFound));
        FindClose(hFind);
        return names;
    }

private:
    std::wstring m_path;
    std::vector<std::wstring> m_made;
};

// Records the path of every capture file the library creates, then creates it.
struct RecordCreations {
    static inline std::vector<std::wstring> s_paths;
    static inline decltype(corvane::capture::g_captureIo.createOwnerOnly) s_real = nullptr;
    explicit RecordCreations(CaptureIoScope& /*restoredBy*/) {
        s_paths.clear();
        s_real = corvane::capture::g_captureIo.createOwnerOnly;
        corvane::capture::g_captureIo.createOwnerOnly = [](const wchar_t* pPath) {
            s_paths.emplace_back(pPath);
            return s_real(pPath);
        };
    }
};

using SetDumpFn = void (*)(const char*);
using SetDuringDumpFn = void (*)(void (*)());
using DumpCallsFn = int (*)();
using SetManagementFn = void (*)(jint);
using WriteFn = int(__cdecl*)(int, const void*, unsigned int);
using OsHandleFn = intptr_t(__cdecl*)(int);

class WindowsCapture : public ::testing::Test {
protected:
    void SetUp() override {
        m_hJvm = LoadLibraryA("jvm.dll");
        ASSERT_NE(nullptr, m_hJvm) << "the stand-in jvm.dll lies beside the test program";
        m_setDump = reinterpret_cast<SetDumpFn>(reinterpret_cast<void*>(GetProcAddress(m_hJvm, "StandInSetDump")));
        m_dumpCalls = reinterpret_cast<DumpCallsFn>(reinterpret_cast<void*>(GetProcAddress(m_hJvm, "StandInDumpCalls")));
        const HMODULE hUcrt = GetModuleHandleA("ucrtbase.dll");
        ASSERT_NE(nullptr, hUcrt);
        m_ucrtWrite = reinterpret_cast<WriteFn>(reinterpret_cast<void*>(GetProcAddress(hUcrt, "_write")));
        m_ucrtOsHandle = reinterpret_cast<OsHandleFn>(reinterpret_cast<void*>(GetProcAddress(hUcrt, "_get_osfhandle")));
        m_setDuringDump = reinterpret_cast<SetDuringDumpFn>(
            reinterpret_cast<void*>(GetProcAddress(m_hJvm, "StandInSetDuringDump")));
        m_setManagement = reinterpret_cast<SetManagementFn>(
            reinterpret_cast<void*>(GetProcAddress(m_hJvm, "StandInSetManagement")));
        m_executions = reinterpret_cast<DumpCallsFn>(reinterpret_cast<void*>(GetProcAddress(m_hJvm, "StandInExecutions")));
        m_setDump(nullptr);
        m_setDuringDump(nullptr);
        m_setManagement(0);  // a JVM that prints only to its console, unless a test offers the table
        // The release of a JVM whose table has the layout the stand-in offers (JDK 21 on).
        corvane::jvm::g_jvmRelease = corvane::jvm::JvmRelease{true, {25, 0, 3}};
        m_iCallsBefore = m_dumpCalls();
    }
    int DumpsSinceSetUp() const { return m_dumpCalls() - m_iCallsBefore; }

    std::string Capture(const std::string& directory) { return CaptureIn(m_env.NewString(directory)); }
    // A directory given as the UTF-16 units of its Java string.
    std::string Capture(const std::wstring& directory) {
        return CaptureIn(m_env.NewStringOfUnits(std::u16string(directory.begin(), directory.end())));
    }
    std::string CaptureIn(jstring jstrPath) {
        return m_env.TextOf(
            Java_com_veldmark_corvane_trace_NativeManager_nativeRequestStackDumpPath(m_env.env(), nullptr, jstrPath));
    }

    HMODULE m_hJvm = nullptr;
    SetDumpFn m_setDump = nullptr;
    SetDuringDumpFn m_setDuringDump = nullptr;
    DumpCallsFn m_dumpCalls = nullptr;
    SetManagementFn m_setManagement = nullptr;
    DumpCallsFn m_executions = nullptr;
    WriteFn m_ucrtWrite = nullptr;
    OsHandleFn m_ucrtOsHandle = nullptr;
    int m_iCallsBefore = 0;
    FakeEnv m_env;
    ScratchDir m_dir;
};

TEST_F(WindowsCapture, TheJvmRuntimeIsTheUniversalCrt) {
    EXPECT_STREQ("ucrtbase.dll", corvane::jvm::ImportedCrt(m_hJvm));
    EXPECT_STREQ("ucrtbase.dll", corvane::jvm::JvmRuntime().pModule);
    EXPECT_STREQ("msvcrt.dll", corvane::jvm::ImportedCrt(GetModuleHandleA(nullptr)));
    EXPECT_NE(nullptr, corvane::jvm::DumpAllStacks());
}

TEST_F(WindowsCapture, CrLfComesBackAsLfAndTheFileIsGone) {
    CaptureIoScope seam;
    const RecordCreations created(seam);
    const std::string dump = Capture(m_dir.path());
    EXPECT_EQ("\"main\" #1 prio=5 runnable\n\tat Known.dump(Known.java:1)\n\nend of dump\n", dump);
    EXPECT_EQ(1, DumpsSinceSetUp());
    // The file lay directly in the directory under a generated name ("\s...") that does not
    // end in a dot or a space.
    ASSERT_EQ(1u, RecordCreations::s_paths.size());
    const std::wstring& created0 = RecordCreations::s_paths[0];
    ASSERT_GT(created0.size(), m_dir.wpath().size() + 2);
    EXPECT_EQ(m_dir.wpath() + L"\\s", created0.substr(0, m_dir.wpath().size() + 2));
    EXPECT_EQ(std::wstring::npos, created0.find_first_of(L"\\/", m_dir.wpath().size() + 1));
    EXPECT_NE(L'.', created0.back());
    EXPECT_NE(L' ', created0.back());
    EXPECT_TRUE(m_dir.Entries().empty());
}

TEST_F(WindowsCapture, TheConsoleHandleSurvivesForEveryRuntime) {
    const auto hStdOut = GetStdHandle(STD_OUTPUT_HANDLE);
    const auto hOurs = reinterpret_cast<HANDLE>(_get_osfhandle(1));
    ASSERT_EQ(hStdOut, hOurs);  // both runtimes and the process share one handle
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(std::string::npos, Capture(m_dir.path()).find("end of dump")) << i;
        DWORD dwFlags = 0;
        ASSERT_TRUE(GetHandleInformation(hStdOut, &dwFlags)) << "the shared handle was closed";
        EXPECT_EQ(0u, dwFlags & HANDLE_FLAG_PROTECT_FROM_CLOSE);
        EXPECT_EQ(hStdOut, GetStdHandle(STD_OUTPUT_HANDLE));
        EXPECT_EQ(hStdOut, reinterpret_cast<HANDLE>(_get_osfhandle(1)));
        // Both runtimes still write to the console, not into a capture file.
        EXPECT_EQ(1, _write(1, "\n", 1));
        EXPECT_EQ(1, m_ucrtWrite(1, "\n", 1));
    }
    EXPECT_TRUE(m_dir.Entries().empty());
}

// While the JVM's descriptor 1 points at the capture file, the process's standard output
// handle (which this library's runtime and Java's FileDescriptor.out write through) still
// refers to the console: nothing written there lands in the capture, and nothing is lost.
struct DuringDump {
    static inline HANDLE s_hStdOut = nullptr;
    static inline DWORD s_dwTypeBefore = 0;
    static inline DWORD s_dwTypeDuring = 0;
    static inline int s_iWritten = 0;
    static void Check() {
        s_dwTypeDuring = GetFileType(s_hStdOut);
        s_iWritten = _write(1, "other runtime\n", 14);
    }
};

TEST_F(WindowsCapture, OtherRuntimesKeepTheConsoleDuringTheDump) {
    DuringDump::s_hStdOut = GetStdHandle(STD_OUTPUT_HANDLE);
    DuringDump::s_dwTypeBefore = GetFileType(DuringDump::s_hStdOut);
    ASSERT_NE(static_cast<DWORD>(FILE_TYPE_DISK), DuringDump::s_dwTypeBefore) << "run with the console on a pipe";
    m_setDuringDump(&DuringDump::Check);
    const std::string dump = Capture(m_dir.path());
    EXPECT_EQ(std::string::npos, dump.find("other runtime"));
    EXPECT_NE(std::string::npos, dump.find("end of dump"));
    EXPECT_EQ(DuringDump::s_dwTypeBefore, DuringDump::s_dwTypeDuring);
    EXPECT_EQ(14, DuringDump::s_iWritten);
}

TEST_F(WindowsCapture, AnEmptyDumpFailsAndGoesToTheConsole) {
    m_setDump("");
    EXPECT_EQ(corvane::capture::kReadFailed, Capture(m_dir.path()));
    EXPECT_EQ(2, DumpsSinceSetUp());  // once into the file, once to the console
    EXPECT_TRUE(m_dir.Entries().empty());
}

TEST_F(WindowsCapture, AMissingDirectoryPrintsToTheConsole) {
    EXPECT_EQ(corvane::capture::kOpenFailed, Capture(m_dir.path() + "\\no\\such\\dir"));
    EXPECT_EQ(1, DumpsSinceSetUp());
}

TEST_F(WindowsCapture, DumpWithoutLineEndsOrWithLoneCarriageReturns) {
    m_setDump("a\rb\r\nc");
    EXPECT_EQ("a\rb\nc", Capture(m_dir.path()));
}

// A JVM whose management interface answers a known version: the print comes from its
// executor, the console is never switched, and the capture file is gone.
TEST_F(WindowsCapture, TheManagementInterfacePrintIsTakenFromMemory) {
    m_setManagement(0x20040000);
    const int iExecutionsBefore = m_executions();
    EXPECT_EQ("\"vm-print\" #7 prio=5\n\tat From.management(From.java:7)\n", Capture(m_dir.path()));
    m_setManagement(0);
    EXPECT_GE(m_executions() - iExecutionsBefore, 1);
    EXPECT_EQ(0, DumpsSinceSetUp());
    EXPECT_TRUE(m_dir.Entries().empty());
}

// An interface version whose layout the library does not know is never called into.
TEST_F(WindowsCapture, AnUnknownManagementVersionGoesOnToTheConsolePrint) {
    m_setManagement(0x20050000);
    const int iExecutionsBefore = m_executions();
    const std::string dump = Capture(m_dir.path());
    m_setManagement(0);
    EXPECT_NE(std::string::npos, dump.find("end of dump"));
    EXPECT_EQ(iExecutionsBefore, m_executions());
    EXPECT_EQ(1, DumpsSinceSetUp());
    EXPECT_TRUE(m_dir.Entries().empty());
}

// A directory to capture into, made under the scratch directory, and how its text is given.
struct DirCase {
    const char* name;
    std::vector<std::wstring> subdirs;
    bool bForwardSlashes;  // the directory's text written with '/' separators
    bool bBeyondMaxPath;   // its path is longer than MAX_PATH (the file is created by its \\?\ form)
};
void PrintTo(const DirCase& c, std::ostream* pOut) { *pOut << c.name; }

class WindowsCaptureInto : public WindowsCapture, public ::testing::WithParamInterface<DirCase> {};

// Directories that the JVM names in UTF-16 and the ANSI calls could not open: the dump is
// whole, through the console way and the in-memory way, and nothing is left.
TEST_P(WindowsCaptureInto, AnyDirectoryGivesTheWholeDumpAndLeavesNothing) {
    const ScratchDir dir(GetParam().subdirs);
    ASSERT_TRUE(dir.Exists());
    EXPECT_EQ(GetParam().bBeyondMaxPath, dir.wpath().size() + 10 > MAX_PATH);
    std::wstring text = dir.wpath();
    if (GetParam().bForwardSlashes) std::replace(text.begin(), text.end(), L'\\', L'/');
    CaptureIoScope seam;
    const RecordCreations created(seam);

    EXPECT_EQ("\"main\" #1 prio=5 runnable\n\tat Known.dump(Known.java:1)\n\nend of dump\n", Capture(text));
    EXPECT_EQ(1, DumpsSinceSetUp());
    EXPECT_TRUE(dir.Entries().empty());
    m_setManagement(0x20040000);
    EXPECT_EQ("\"vm-print\" #7 prio=5\n\tat From.management(From.java:7)\n", Capture(text));
    m_setManagement(0);
    EXPECT_TRUE(dir.Entries().empty());

    // Created in that very directory, by its own path (with \\?\ where it is too long without).
    ASSERT_EQ(2u, RecordCreations::s_paths.size());
    const std::wstring expectedDir = (GetParam().bBeyondMaxPath ? L"\\\\?\\" : L"") + dir.wpath() + L"\\s";
    for (const std::wstring& path : RecordCreations::s_paths) {
        EXPECT_EQ(expectedDir, path.substr(0, expectedDir.size()));
        EXPECT_EQ(std::wstring::npos, path.find_first_of(L"\\/", expectedDir.size()));
    }
}

const std::wstring kLong(80, L'l');

INSTANTIATE_TEST_SUITE_P(
    Table, WindowsCaptureInto,
    ::testing::Values(
        DirCase{"accented", {L"caf\u00e9-Jos\u00e9-M\u00fcller-Pe\u00f1a"}, false, false},
        DirCase{"other_scripts",
                {L"\u0422\u0435\u043c\u043f-\u4e34\u65f6-\u05d6\u05de\u05e0\u05d9"},
                false,
                false},
        DirCase{"beyond_u_ffff", {L"\U0001F600-\U00010348"}, false, false},
        DirCase{"beyond_u_ffff_forward_slashes", {L"x", L"\U0001F600"}, true, false},
        DirCase{"beyond_max_path", {kLong, kLong, kLong, L"caf\u00e9-\U0001F600"}, false, true},
        DirCase{"beyond_max_path_forward_slashes", {kLong, kLong, kLong, L"caf\u00e9"}, true, true}),
    [](const ::testing::TestParamInfo<DirCase>& info) { return std::string(info.param.name); });

// Whether this process runs under Wine, which keeps no access list of its own for a file: it
// maps the list given at creation to the file's Unix mode bits and, asked, builds a list back
// from them, always with an entry for LocalSystem besides the owner's.
bool UnderWine() {
    const HMODULE hNtdll = GetModuleHandleA("ntdll.dll");
    return hNtdll != nullptr && GetProcAddress(hNtdll, "wine_get_version") != nullptr;
}

// Everyone an access list lets in, by SID text; "denied:" before those it keeps out.
std::vector<std::string> TrusteesOf(PACL pAcl) {
    std::vector<std::string> trustees;
    for (DWORD i = 0; pAcl != nullptr && i < pAcl->AceCount; ++i) {
        void* pAce = nullptr;
        if (!GetAce(pAcl, i, &pAce)) continue;
        const auto* pAllowed = static_cast<const ACCESS_ALLOWED_ACE*>(pAce);
        LPSTR pSid = nullptr;
        ConvertSidToStringSidA(const_cast<DWORD*>(&pAllowed->SidStart), &pSid);
        const std::string sid = pSid != nullptr ? pSid : "?";
        LocalFree(pSid);
        trustees.push_back(pAllowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE ? sid : "denied:" + sid);
    }
    return trustees;
}

std::string SidText(PSID pSid) {
    LPSTR pText = nullptr;
    ConvertSidToStringSidA(pSid, &pText);
    const std::string text = pText != nullptr ? pText : "?";
    LocalFree(pText);
    return text;
}

// Those of trustees that are not the current user (nor, under Wine, its LocalSystem entry).
std::vector<std::string> OthersIn(const std::vector<std::string>& trustees, const std::string& user) {
    std::vector<std::string> others;
    for (const std::string& trustee : trustees) {
        if (trustee != user && !(UnderWine() && trustee == "S-1-5-18")) others.push_back(trustee);
    }
    return others;
}

// The access list of a file, read back through the security API: by handle and by name.
struct ReadBack {
    std::vector<std::string> byHandle;
    std::vector<std::string> byName;
    std::string owner;
};
ReadBack ReadBackFile(HANDLE hFile, const std::wstring& path) {
    ReadBack sRead;
    PSID pOwner = nullptr;
    PACL pDacl = nullptr;
    PSECURITY_DESCRIPTOR pDescriptor = nullptr;
    if (GetSecurityInfo(hFile, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                        &pOwner, nullptr, &pDacl, nullptr, &pDescriptor) == ERROR_SUCCESS) {
        sRead.byHandle = TrusteesOf(pDacl);
        sRead.owner = SidText(pOwner);
        LocalFree(pDescriptor);
    }
    DWORD dwNeeded = 0;
    GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &dwNeeded);
    std::vector<unsigned char> descriptor(dwNeeded + 1);
    BOOL bPresent = FALSE;
    BOOL bDefaulted = FALSE;
    if (GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), dwNeeded, &dwNeeded) &&
        GetSecurityDescriptorDacl(descriptor.data(), &bPresent, &pDacl, &bDefaulted) && bPresent) {
        sRead.byName = TrusteesOf(pDacl);
    }
    return sRead;
}

// While the JVM prints into it, the capture file's access list names the current user alone.
struct DuringOwnerOnlyDump {
    static inline std::wstring s_path;
    static inline ReadBack s_read;
    static void Check() {
        const HANDLE hFile =
            CreateFileW(s_path.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
        s_read = ReadBackFile(hFile, s_path);
        if (hFile != INVALID_HANDLE_VALUE) CloseHandle(hFile);
    }
};

TEST_F(WindowsCapture, TheCaptureFileGrantsTheCurrentUserAlone) {
    const corvane::capture::OwnerOnlySecurity security;
    ASSERT_TRUE(security.ok());
    const std::string user = SidText(security.User());
    CaptureIoScope seam;
    const RecordCreations created(seam);
    // The file's name is known once it is created; the check runs while the JVM prints.
    static decltype(corvane::capture::g_captureIo.createOwnerOnly) s_recording = nullptr;
    s_recording = corvane::capture::g_captureIo.createOwnerOnly;
    corvane::capture::g_captureIo.createOwnerOnly = [](const wchar_t* pPath) {
        DuringOwnerOnlyDump::s_path = pPath;
        return s_recording(pPath);
    };
    DuringOwnerOnlyDump::s_read = ReadBack{};
    m_setDuringDump(&DuringOwnerOnlyDump::Check);
    EXPECT_NE(std::string::npos, Capture(m_dir.path()).find("end of dump"));
    m_setDuringDump(nullptr);

    const ReadBack& sRead = DuringOwnerOnlyDump::s_read;
    ASSERT_FALSE(sRead.byHandle.empty()) << "the access list could not be read";
    EXPECT_EQ(user, sRead.owner);
    EXPECT_NE(sRead.byHandle.end(), std::find(sRead.byHandle.begin(), sRead.byHandle.end(), user));
    EXPECT_EQ(std::vector<std::string>{}, OthersIn(sRead.byHandle, user));
    EXPECT_EQ(sRead.byHandle, sRead.byName);
    EXPECT_TRUE(m_dir.Entries().empty());

    // The check tells: a file created in the same directory without that security lets others in.
    const std::wstring plainPath = m_dir.wpath() + L"\\plain";
    const HANDLE hPlain = CreateFileW(plainPath.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                      FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                      FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hPlain);
    const ReadBack sPlain = ReadBackFile(hPlain, plainPath);
    CloseHandle(hPlain);
    EXPECT_NE(std::vector<std::string>{}, OthersIn(sPlain.byHandle, user));
}

// The descriptor the file is created with, as built: owned by the process's user, one entry
// that allows that user and is inherited by nothing, protected from the directory's entries.
TEST(WindowsOwnerOnlySecurity, OneEntryForTheProcessUserProtectedFromInheritance) {
    corvane::capture::OwnerOnlySecurity security;
    ASSERT_TRUE(security.ok());
    SECURITY_ATTRIBUTES* pAttributes = security.Attributes();
    ASSERT_NE(nullptr, pAttributes);
    EXPECT_FALSE(pAttributes->bInheritHandle);
    const PSECURITY_DESCRIPTOR pDescriptor = pAttributes->lpSecurityDescriptor;
    ASSERT_TRUE(IsValidSecurityDescriptor(pDescriptor));

    HANDLE hToken = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken));
    alignas(TOKEN_USER) unsigned char aUser[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD dwLength = 0;
    ASSERT_TRUE(GetTokenInformation(hToken, TokenUser, aUser, sizeof aUser, &dwLength));
    CloseHandle(hToken);
    const PSID pUser = reinterpret_cast<TOKEN_USER*>(aUser)->User.Sid;

    PSID pOwner = nullptr;
    BOOL bDefaulted = TRUE;
    ASSERT_TRUE(GetSecurityDescriptorOwner(pDescriptor, &pOwner, &bDefaulted));
    EXPECT_TRUE(EqualSid(pOwner, pUser));
    BOOL bPresent = FALSE;
    PACL pDacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(pDescriptor, &bPresent, &pDacl, &bDefaulted));
    ASSERT_TRUE(bPresent);
    ASSERT_NE(nullptr, pDacl);  // a null list would let everyone in
    ASSERT_EQ(1u, pDacl->AceCount);
    void* pAce = nullptr;
    ASSERT_TRUE(GetAce(pDacl, 0, &pAce));
    const auto* pAllowed = static_cast<const ACCESS_ALLOWED_ACE*>(pAce);
    EXPECT_EQ(ACCESS_ALLOWED_ACE_TYPE, pAllowed->Header.AceType);
    EXPECT_EQ(0, pAllowed->Header.AceFlags);
    EXPECT_TRUE(EqualSid(const_cast<DWORD*>(&pAllowed->SidStart), pUser));
    EXPECT_EQ(static_cast<ACCESS_MASK>(FILE_GENERIC_READ | FILE_GENERIC_WRITE | DELETE), pAllowed->Mask);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD dwRevision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(pDescriptor, &control, &dwRevision));
    EXPECT_EQ(SE_DACL_PROTECTED, control & SE_DACL_PROTECTED);
}

// A name that is taken is passed over for the next one; the file there is left alone.
TEST_F(WindowsCapture, ATakenNameIsPassedOver) {
    const std::wstring taken = m_dir.wpath() + L"\\s1.tmp";
    const HANDLE hTaken = CreateFileW(taken.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hTaken);
    CloseHandle(hTaken);
    CaptureIoScope seam;
    const RecordCreations created(seam);
    static int s_iCalls;
    s_iCalls = 0;
    corvane::capture::g_captureIo.tmpnam = [](char*) -> char* {
        return const_cast<char*>(s_iCalls++ == 0 ? "\\s1." : "\\s2.");
    };
    EXPECT_NE(std::string::npos, Capture(m_dir.path()).find("end of dump"));
    ASSERT_EQ(2u, RecordCreations::s_paths.size());
    EXPECT_EQ(taken, RecordCreations::s_paths[0]);
    EXPECT_EQ(m_dir.wpath() + L"\\s2.tmp", RecordCreations::s_paths[1]);
    EXPECT_EQ(std::vector<std::wstring>{L"s1.tmp"}, m_dir.Entries());
}

// A directory text that cannot be a path, or cannot be taken from the JVM, answers the
// conversion's text; no memory for it, its own; neither prints to the console.
TEST_F(WindowsCapture, DirectoriesThatCannotBeConvertedOrHeld) {
    EXPECT_EQ(corvane::capture::kFailedToConvert, Capture(m_dir.wpath() + std::wstring(1, L'\0') + L"x"));
    m_env.failGetStringRegion = true;
    EXPECT_EQ(corvane::capture::kFailedToConvert, Capture(m_dir.wpath()));
    m_env.failGetStringRegion = false;
    EXPECT_FALSE(m_env.exceptionPending);
    {
        CaptureIoScope seam;
        corvane::capture::g_captureIo.malloc = [](std::size_t) -> void* { return nullptr; };
        EXPECT_EQ(corvane::capture::kNoPathMemory, Capture(m_dir.wpath()));
    }
    EXPECT_EQ(0, DumpsSinceSetUp());
    EXPECT_TRUE(m_dir.Entries().empty());
}

// The child of WindowsCaptureKilled: captures into the directory its parent names, again and
// again, each print lasting long enough to be killed during it. Disabled: it never ends.
constexpr wchar_t kChildDirVariable[] = L"CORVANE_CAPTURE_CHILD_DIR";
constexpr DWORD kChildPrintMs = 300;

class WindowsCaptureChild : public WindowsCapture {};

TEST_F(WindowsCaptureChild, DISABLED_CapturesUntilKilled) {
    wchar_t aDir[32768];
    const DWORD dwUnits = GetEnvironmentVariableW(kChildDirVariable, aDir, 32768);
    if (dwUnits == 0 || dwUnits >= 32768) GTEST_SKIP() << "run by WindowsCaptureKilled only";
    m_setDuringDump([] { Sleep(kChildPrintMs); });
    for (;;) Capture(std::wstring(aDir, dwUnits));
}

// A process killed in the middle of a capture leaves nothing in the directory: the system
// deletes the capture file when the process's handles go.
TEST(WindowsCaptureKilled, AChildKilledDuringCapturesLeavesNothing) {
    const ScratchDir dir({L"killed-caf\u00e9-\U0001F600"});
    wchar_t aExe[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, aExe, MAX_PATH), 0u);
    std::wstring command = std::wstring(L"\"") + aExe +
                           L"\" --gtest_filter=WindowsCaptureChild.DISABLED_CapturesUntilKilled"
                           L" --gtest_also_run_disabled_tests";
    ASSERT_TRUE(SetEnvironmentVariableW(kChildDirVariable, dir.wpath().c_str()));
    // The child's console is the null device: its own prints go nowhere.
    SECURITY_ATTRIBUTES sInherited{sizeof sInherited, nullptr, TRUE};
    const HANDLE hNull = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     &sInherited, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hNull);
    STARTUPINFOW sStartup{};
    sStartup.cb = sizeof sStartup;
    sStartup.dwFlags = STARTF_USESTDHANDLES;
    sStartup.hStdInput = sStartup.hStdOutput = sStartup.hStdError = hNull;

    for (DWORD dwIntoPrintMs : {0u, 40u, 150u}) {
        PROCESS_INFORMATION sChild{};
        ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                   &sStartup, &sChild));
        // Until its first capture file is there (a Wine process starts in far less than a minute).
        const ULONGLONG ullStart = GetTickCount64();
        while (dir.Entries().empty() && GetTickCount64() - ullStart < 60000 &&
               WaitForSingleObject(sChild.hProcess, 0) == WAIT_TIMEOUT) {
            Sleep(1);
        }
        Sleep(dwIntoPrintMs);
        const std::vector<std::wstring> before = dir.Entries();
        TerminateProcess(sChild.hProcess, 9);
        WaitForSingleObject(sChild.hProcess, INFINITE);
        CloseHandle(sChild.hThread);
        CloseHandle(sChild.hProcess);
        EXPECT_EQ(1u, before.size()) << "the capture file was there when the child was killed";
        // The system removes it as the process ends; given a few seconds, one-sided.
        const ULONGLONG ullKilled = GetTickCount64();
        while (!dir.Entries().empty() && GetTickCount64() - ullKilled < 10000) Sleep(10);
        EXPECT_EQ(std::vector<std::wstring>{}, dir.Entries())
            << "killed " << dwIntoPrintMs << " ms into a print";
    }
    SetEnvironmentVariableW(kChildDirVariable, nullptr);
    CloseHandle(hNull);
}

TEST(WindowsCaptureNoJvm, NoJvmLibraryNoDumpFunctionAndOurOwnRuntime) {
    if (GetModuleHandleA("jvm.dll") != nullptr) GTEST_SKIP() << "a jvm.dll is loaded in this process";
    EXPECT_EQ(nullptr, corvane::jvm::DumpAllStacks());
    EXPECT_STREQ("msvcrt.dll", corvane::jvm::JvmRuntime().pModule);
}

TEST(WindowsFlush, DoFlushallWritesOutEveryBufferedStream) {
    char aPath[MAX_PATH];
    GetTempPathA(MAX_PATH, aPath);
    const std::string path = std::string(aPath) + "corvane-flush-" + std::to_string(GetCurrentProcessId());
    FILE* pFile = std::fopen(path.c_str(), "w");
    ASSERT_NE(nullptr, pFile);
    std::fputs("buffered", pFile);
    doFlushall();
    FILE* pReader = std::fopen(path.c_str(), "r");
    char aText[16] = {};
    std::fgets(aText, sizeof aText, pReader);
    std::fclose(pReader);
    std::fclose(pFile);
    DeleteFileA(path.c_str());
    EXPECT_STREQ("buffered", aText);
}

}  // namespace
