// The JVM's release and build as the management interface's rows read them from java.vm.version.
#include <gtest/gtest.h>

#include "bridge/ManagementInterface.h"

namespace {

using corvane::jvm::kNoBuild;
using corvane::jvm::ParseVmVersion;
using corvane::jvm::VmRelease;

struct VersionCase {
    const char* text;
    bool parsed;
    VmRelease release;
};

void PrintTo(const VersionCase& c, std::ostream* os) { *os << (c.text == nullptr ? "<null>" : c.text); }

class VmVersionText : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VmVersionText, GivesTheLeadingRelease) {
    const VersionCase& c = GetParam();
    VmRelease release{-1, -1, -1, -1, -2};
    ASSERT_EQ(c.parsed, ParseVmVersion(c.text, &release)) << c.text;
    if (!c.parsed) return;
    EXPECT_EQ(c.release.iFeature, release.iFeature) << c.text;
    EXPECT_EQ(c.release.iInterim, release.iInterim) << c.text;
    EXPECT_EQ(c.release.iUpdate, release.iUpdate) << c.text;
    EXPECT_EQ(c.release.iPatch, release.iPatch) << c.text;
    EXPECT_EQ(c.release.iBuild, release.iBuild) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, VmVersionText,
    ::testing::Values(VersionCase{"25.372-b07", true, {25, 372, 0, 0, kNoBuild}},  // JDK 8's HotSpot
                      VersionCase{"9+181", true, {9, 0, 0, 0, 181}},
                      VersionCase{"9.0.4+11", true, {9, 0, 4, 0, 11}},
                      VersionCase{"11.0.9-ea+6", true, {11, 0, 9, 0, 6}},
                      VersionCase{"11.0.9+11-LTS", true, {11, 0, 9, 0, 11}},
                      VersionCase{"11.0.9.1+1", true, {11, 0, 9, 1, 1}},
                      VersionCase{"11.0.10-internal+0-adhoc.builder.jdk11u", true, {11, 0, 10, 0, 0}},
                      VersionCase{"13.0.6+5", true, {13, 0, 6, 0, 5}},
                      VersionCase{"13.0.6-internal", true, {13, 0, 6, 0, kNoBuild}},
                      VersionCase{"17.0.15+6-Debian-1deb12u1", true, {17, 0, 15, 0, 6}},
                      VersionCase{"25.0.3+9-LTS", true, {25, 0, 3, 0, 9}},
                      VersionCase{"26-ea+20", true, {26, 0, 0, 0, 20}},
                      VersionCase{"1.2.3.4.5+7", true, {1, 2, 3, 4, 7}},
                      VersionCase{"17.0.15+", true, {17, 0, 15, 0, kNoBuild}},
                      VersionCase{"21.", true, {21, 0, 0, 0, kNoBuild}},
                      VersionCase{"99999999999999999999.1", true, {999999, 1, 0, 0, kNoBuild}},
                      VersionCase{"", false, {}},
                      VersionCase{"internal", false, {}},
                      VersionCase{"+11", false, {}},
                      VersionCase{nullptr, false, {}}));

}  // namespace
