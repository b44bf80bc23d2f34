// The Windows capture file's generated name and its UTF-16 path.
#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <set>
#include <string>

#include "capture/CaptureTexts.h"
#include "capture/file/CaptureIo.h"
#include "capture/file/CapturePath_windows.h"
#include "tests/fakes/CaptureIoScope.h"

namespace {

using corvane::capture::CaptureName;
using corvane::capture::CapturePath;
using corvane::capture::g_captureIo;
using corvane::capture::NextCaptureName;
using corvane::capture::PathOutcome;
using corvane::capture::WidePath;
using corvane::test::CaptureIoScope;

// What tmpnam answers, and the name made of it.
struct NameCase {
    const char* name;
    const char* generated;
    const char* expected;
};
void PrintTo(const NameCase& c, std::ostream* pOut) { *pOut << c.name; }

class WindowsCaptureName : public ::testing::TestWithParam<NameCase> {};

TEST_P(WindowsCaptureName, NeverEndsInADotOrASpaceAndLiesDirectlyInTheDirectory) {
    CaptureIoScope seam;
    static const char* s_pGenerated;
    s_pGenerated = GetParam().generated;
    g_captureIo.tmpnam = [](char*) -> char* { return const_cast<char*>(s_pGenerated); };
    const CaptureName sName = NextCaptureName();
    ASSERT_EQ(nullptr, sName.pFailure);
    EXPECT_STREQ(GetParam().expected, sName.aName);
    EXPECT_EQ(std::strlen(GetParam().generated), sName.uGeneratedLength);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowsCaptureName,
    ::testing::Values(
        // The C runtime's first name of a process ends in its dot; the next ones carry a count.
        NameCase{"first_name_ends_in_a_dot", "\\s10.", "\\s10.tmp"},
        NameCase{"counted_name", "\\s10.1", "\\s10.1tmp"},
        NameCase{"ends_in_a_space", "\\s10. ", "\\s10. tmp"},
        NameCase{"ends_in_two_dots", "\\s10..", "\\s10..tmp"},
        // A runtime that answers a whole path: its last part only, in the caller's directory.
        NameCase{"whole_path", "C:\\Users\\Jos\\AppData\\Local\\Temp\\s3ho.0", "\\s3ho.0tmp"},
        NameCase{"forward_slashes", "/tmp/s1.", "\\s1.tmp"}, NameCase{"no_separator", "s7.", "\\s7.tmp"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

TEST(WindowsCaptureNameFailure, KeepsTheTextsOfNameGeneration) {
    CaptureIoScope seam;
    g_captureIo.tmpnam = [](char*) -> char* { return nullptr; };
    EXPECT_STREQ(corvane::capture::kFailedToGenerateName, NextCaptureName().pFailure);
    g_captureIo.tmpnam = [](char*) -> char* { return const_cast<char*>("C:\\Temp\\"); };  // nothing after it
    EXPECT_STREQ(corvane::capture::kFailedToGenerateName, NextCaptureName().pFailure);
    g_captureIo.tmpnam = [](char*) -> char* {
        errno = EEXIST;
        return const_cast<char*>("\\s10.");
    };
    EXPECT_STREQ(corvane::capture::kUnableToGenerateName, NextCaptureName().pFailure);
    // An EEXIST left by an earlier call does not fail the name.
    g_captureIo.tmpnam = [](char*) -> char* { return const_cast<char*>("\\s10.2"); };
    errno = EEXIST;
    EXPECT_EQ(nullptr, NextCaptureName().pFailure);
}

// The runtime's own tmpnam, many times over: every name begins with the letter s directly
// after the separator, none ends in a dot or a space, and no two are alike.
TEST(WindowsCaptureNameOfTheRuntime, ManyNamesAllDistinctNoneEndingInADot) {
    std::set<std::string> names;
    for (int i = 0; i < 2000; ++i) {
        const CaptureName sName = NextCaptureName();
        ASSERT_EQ(nullptr, sName.pFailure);
        const std::string name = sName.aName;
        ASSERT_GE(name.size(), 3u);
        EXPECT_EQ("\\s", name.substr(0, 2)) << name;
        EXPECT_EQ(std::string::npos, name.find_first_of("\\/", 1)) << name;
        EXPECT_NE('.', name.back()) << name;
        EXPECT_NE(' ', name.back()) << name;
        EXPECT_TRUE(names.insert(name).second) << name << " came twice";
    }
}

std::wstring PathFor(const std::wstring& dir, const char* pName = "\\s10.tmp") {
    WidePath path;
    const PathOutcome outcome = CapturePath(dir.data(), dir.size(), pName, &path);
    if (outcome != PathOutcome::kMade) return L"<failed>";
    return path.get();
}

std::wstring CurrentDirectory() {
    wchar_t aDir[MAX_PATH];
    const DWORD dwUnits = GetCurrentDirectoryW(MAX_PATH, aDir);
    return std::wstring(aDir, dwUnits);
}

// A directory text and the path the file is created at.
struct PathCase {
    const char* name;
    std::wstring dir;
    std::wstring expected;
};
void PrintTo(const PathCase& c, std::ostream* pOut) { *pOut << c.name; }

class WindowsCapturePath : public ::testing::TestWithParam<PathCase> {};

TEST_P(WindowsCapturePath, IsTheSystemsReadingOfTheDirectoryWithThePrefixOnlyWhereNeeded) {
    EXPECT_EQ(GetParam().expected, PathFor(GetParam().dir));
}

// Directory names of 80 units each, so that a few of them pass MAX_PATH (260).
const std::wstring kA(80, L'a');
const std::wstring kB(80, L'b');
const std::wstring kC(80, L'c');
const std::wstring kD(80, L'd');

INSTANTIATE_TEST_SUITE_P(
    Table, WindowsCapturePath,
    ::testing::Values(
        PathCase{"plain", L"C:\\Temp", L"C:\\Temp\\s10.tmp"},
        PathCase{"accented_user", L"C:\\Users\\Jos\u00e9\\AppData\\Local\\Temp",
                 L"C:\\Users\\Jos\u00e9\\AppData\\Local\\Temp\\s10.tmp"},
        PathCase{"other_scripts", L"C:\\\u0422\u0435\u043c\u043f\\\u4e34\u65f6\\\u05d6\u05de\u05e0\u05d9",
                 L"C:\\\u0422\u0435\u043c\u043f\\\u4e34\u65f6\\\u05d6\u05de\u05e0\u05d9\\s10.tmp"},
        // A character beyond U+FFFF is its two UTF-16 halves, as the Java string holds it.
        PathCase{"beyond_u_ffff", L"C:\\Temp\\\U0001F600-\U00010348",
                 L"C:\\Temp\\\U0001F600-\U00010348\\s10.tmp"},
        PathCase{"trailing_separator", L"C:\\Temp\\", L"C:\\Temp\\s10.tmp"},
        PathCase{"forward_slashes", L"C:/Users/Jos\u00e9/Temp/", L"C:\\Users\\Jos\u00e9\\Temp\\s10.tmp"},
        PathCase{"dots", L"C:\\x\\..\\Temp\\.\\sub\\\\", L"C:\\Temp\\sub\\s10.tmp"},
        PathCase{"unc", L"\\\\server\\share\\dir", L"\\\\server\\share\\dir\\s10.tmp"},
        PathCase{"relative", L"rel\\dir", CurrentDirectory() + L"\\rel\\dir\\s10.tmp"},
        // 3 + 4 * 81 = 327 units and more: beyond MAX_PATH, with the prefix, normalised first
        // (the prefix turns off the system's reading of '/', '.' and '..').
        PathCase{"long", L"C:\\" + kA + L"\\" + kB + L"\\" + kC + L"\\" + kD,
                 L"\\\\?\\C:\\" + kA + L"\\" + kB + L"\\" + kC + L"\\" + kD + L"\\s10.tmp"},
        PathCase{"long_forward_slashes_and_dots",
                 L"C:/" + kA + L"/./" + kB + L"/x/../" + kC + L"/" + kD + L"/",
                 L"\\\\?\\C:\\" + kA + L"\\" + kB + L"\\" + kC + L"\\" + kD + L"\\s10.tmp"},
        PathCase{"long_unc", L"\\\\server\\share\\" + kA + L"\\" + kB + L"\\" + kC,
                 L"\\\\?\\UNC\\server\\share\\" + kA + L"\\" + kB + L"\\" + kC + L"\\s10.tmp"},
        PathCase{"long_accented", L"C:\\" + kA + L"\\" + kB + L"\\" + kC + L"\\caf\u00e9\U0001F600",
                 L"\\\\?\\C:\\" + kA + L"\\" + kB + L"\\" + kC + L"\\caf\u00e9\U0001F600\\s10.tmp"},
        // Already verbatim: used as written, joined by one separator.
        PathCase{"verbatim", L"\\\\?\\C:\\Temp", L"\\\\?\\C:\\Temp\\s10.tmp"},
        PathCase{"verbatim_trailing_separator", L"\\\\?\\C:\\Temp\\", L"\\\\?\\C:\\Temp\\s10.tmp"}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// The prefix starts exactly at MAX_PATH units: a path of 259 (the most the plain calls take,
// with the terminator) has none, one of 260 has it.
TEST(WindowsCapturePathLimit, PrefixFromMaxPathUnitsOn) {
    const std::string name = "\\s10.tmp";
    const std::wstring base = L"C:\\";
    const std::wstring dir259 = base + std::wstring(259 - base.size() - name.size(), L'x');
    const std::wstring path259 = PathFor(dir259);
    EXPECT_EQ(259u, path259.size());
    EXPECT_EQ(dir259 + L"\\s10.tmp", path259);
    const std::wstring dir260 = dir259 + L"x";
    EXPECT_EQ(L"\\\\?\\" + dir260 + L"\\s10.tmp", PathFor(dir260));
}

TEST(WindowsCapturePathMemory, NoMemoryIsSaid) {
    CaptureIoScope seam;
    g_captureIo.malloc = [](std::size_t) -> void* { return nullptr; };
    WidePath path;
    const std::wstring dir = L"C:\\Temp";
    EXPECT_EQ(PathOutcome::kNoMemory, CapturePath(dir.data(), dir.size(), "\\s1.tmp", &path));
    EXPECT_EQ(nullptr, path.get());
}

}  // namespace
