/*
 * Checks the two descriptions AppInfo builds, one for the app version and one for the operating
 * system. Tables of cases pass the texts in, so those results do not depend on the machine, while
 * two plain tests call the overloads without arguments and see the real build and system. Both
 * descriptions take the form "first (second)", and a part that is empty or not found becomes a
 * question mark.
 */
#include "Platform/AppInfo.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct VersionCase
{
    const char *shortVersion;
    const char *build;
    const char *expected;

    // GoogleTest finds this by argument-dependent lookup, so a failing case is listed by its
    // expected text instead of its raw bytes.
    friend void PrintTo(const VersionCase &c, std::ostream *out) { *out << c.expected; }
};

class AppInfoVersionTest : public ::testing::TestWithParam<VersionCase>
{};

TEST_P(AppInfoVersionTest, JoinsVersionAndBuild)
{
    const VersionCase &c = GetParam();
    EXPECT_EQ(
        AppInfo::versionDescription(QString::fromUtf8(c.shortVersion), QString::fromUtf8(c.build))
            .toStdString(),
        c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, AppInfoVersionTest,
                         ::testing::Values(VersionCase{"2.3", "41", "2.3 (41)"},
                                           VersionCase{"2.3", "", "2.3 (?)"},
                                           VersionCase{"", "41", "? (41)"},
                                           VersionCase{"", "", "? (?)"}));

TEST(AppInfo, ThisBuildDescribesItselfFromTheProjectVersion)
{
    // The literal is tied to the version and build number of the project, so it has to change
    // together with them.
    EXPECT_EQ(AppInfo::versionDescription(), QStringLiteral("1.2 (10)"));
}

struct OsCase
{
    const char *name;
    const char *osRelease;
    const char *kernel;
    const char *expected;

    friend void PrintTo(const OsCase &c, std::ostream *out) { *out << c.name; }
};

class AppInfoOsTest : public ::testing::TestWithParam<OsCase>
{};

TEST_P(AppInfoOsTest, DescribesSystem)
{
    const OsCase &c = GetParam();
    EXPECT_EQ(AppInfo::osDescription(QString::fromUtf8(c.osRelease), QString::fromUtf8(c.kernel))
                  .toStdString(),
              c.expected);
}

// The key must match as a whole: NOT_PRETTY_NAME and a commented line both count as absent. An
// empty value is treated like a missing one, giving "? (6.1)".
INSTANTIATE_TEST_SUITE_P(
    Cases, AppInfoOsTest,
    ::testing::Values(
        OsCase{"DoubleQuoted",
               "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
               "VERSION_ID=\"12\"\n",
               "6.1.0-18-amd64", "Debian GNU/Linux 12 (bookworm) (6.1.0-18-amd64)"},
        OsCase{"SingleQuoted", "PRETTY_NAME='Arch Linux'\n", "6.7.4-arch1-1",
               "Arch Linux (6.7.4-arch1-1)"},
        OsCase{"Bare", "ID=alpine\nPRETTY_NAME=Alpine\n", "6.6.0", "Alpine (6.6.0)"},
        OsCase{"EscapedQuote", "PRETTY_NAME=\"Say \\\"hi\\\" OS\"", "1.0", "Say \"hi\" OS (1.0)"},
        OsCase{"SimilarKeyIgnored", "NOT_PRETTY_NAME=\"x\"\n# PRETTY_NAME=\"y\"\n", "6.1",
               "? (6.1)"},
        OsCase{"NoKernel", "PRETTY_NAME=\"Fedora Linux 39\"", "", "Fedora Linux 39 (?)"},
        OsCase{"NothingKnown", "", "", "? (?)"},
        OsCase{"EmptyPrettyName", "PRETTY_NAME=\"\"\n", "6.1", "? (6.1)"}),
    [](const ::testing::TestParamInfo<OsCase> &param) { return std::string(param.param.name); });

TEST(AppInfo, RunningSystemIsDescribed)
{
    const QString description = AppInfo::osDescription();
    EXPECT_TRUE(description.endsWith(QLatin1Char(')'))) << description.toStdString();
    // The name and kernel differ between machines, so only the ending is fixed: a closing bracket
    // with a known kernel before it.
    EXPECT_FALSE(description.endsWith(QStringLiteral("(?)"))) << description.toStdString();
}

} // namespace
