// The JVM's release as the management interface's rows read it from java.vm.version.
#include <gtest/gtest.h>

#include "bridge/ManagementInterface.h"

namespace {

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
    VmRelease release{-1, -1, -1};
    ASSERT_EQ(c.parsed, ParseVmVersion(c.text, &release)) << c.text;
    if (!c.parsed) return;
    EXPECT_EQ(c.release.iFeature, release.iFeature) << c.text;
    EXPECT_EQ(c.release.iInterim, release.iInterim) << c.text;
    EXPECT_EQ(c.release.iUpdate, release.iUpdate) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, VmVersionText,
    ::testing::Values(VersionCase{"25.372-b07", true, {25, 372, 0}},  // JDK 8's HotSpot
                      VersionCase{"9+181", true, {9, 0, 0}},
                      VersionCase{"9.0.4+11", true, {9, 0, 4}},
                      VersionCase{"11.0.9.1+1", true, {11, 0, 9}},
                      VersionCase{"13.0.6+5", true, {13, 0, 6}},
                      VersionCase{"17.0.15+6-Debian-1deb12u1", true, {17, 0, 15}},
                      VersionCase{"25.0.3+9-LTS", true, {25, 0, 3}},
                      VersionCase{"26-ea+20", true, {26, 0, 0}},
                      VersionCase{"21.", true, {21, 0, 0}},
                      VersionCase{"99999999999999999999.1", true, {999999, 1, 0}},
                      VersionCase{"", false, {}},
                      VersionCase{"internal", false, {}},
                      VersionCase{"+11", false, {}},
                      VersionCase{nullptr, false, {}}));

}  // namespace
