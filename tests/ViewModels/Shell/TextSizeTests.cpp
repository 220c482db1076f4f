/*
 * Checks the arithmetic of the text size offset and the commands that store it. A table drives the
 * pure functions with ordinary, out-of-range and extreme offsets, and a second test runs the
 * commands against real preferences. Commands keep the offset within -2 to 8, while the menu
 * offers seven sizes for -3 to 3.
 */
#include "ViewModels/Shell/ShellFixture.h"

#include "ViewModels/TextSize.h"

#include <limits>

namespace {

using TextSize::Command;

struct OffsetCase
{
    const char *name;
    qint64 stored;
    qint64 larger;
    qint64 smaller;
    // The offset limited to -3 to 3, plus 3: offset 0 gives 3, -2 gives 1, and 8 gives 6.
    int menuIndex;
};

class TextSizeOffsetTest : public ::testing::TestWithParam<OffsetCase>
{};

TEST_P(TextSizeOffsetTest, OnePressBringsTheOffsetIntoRangeAndTheMenuPicksTheNearestSize)
{
    const OffsetCase &c = GetParam();
    // The step comes before the limit. From 20, smaller gives 19 and then 8, not 7; from -3,
    // larger gives -2, not -1.
    EXPECT_EQ(TextSize::applied(Command::larger, c.stored), c.larger);
    EXPECT_EQ(TextSize::applied(Command::smaller, c.stored), c.smaller);
    EXPECT_EQ(TextSize::applied(Command::reset, c.stored), 0);
    EXPECT_EQ(TextSize::menuSizeIndex(c.stored), c.menuIndex);
}

// The two ends of the type check that a step does not overflow: larger at the highest value must
// still give 8.
constexpr qint64 lowest = std::numeric_limits<qint64>::min();
constexpr qint64 highest = std::numeric_limits<qint64>::max();

INSTANTIATE_TEST_SUITE_P(Offsets, TextSizeOffsetTest,
                         ::testing::Values(OffsetCase{"Default", 0, 1, -1, 3},
                                           OffsetCase{"LargestKeepsLargest", 8, 8, 7, 6},
                                           OffsetCase{"SmallestKeepsSmallest", -2, -1, -2, 1},
                                           OffsetCase{"ThreeIsTheLargestMenuSize", 3, 4, 2, 6},
                                           OffsetCase{"MinusThreeIsTheSmallestMenuSize", -3, -2, -2,
                                                      0},
                                           OffsetCase{"ImportedTwenty", 20, 8, 8, 6},
                                           OffsetCase{"ImportedMinusFive", -5, -2, -2, 0},
                                           OffsetCase{"LargestInteger", highest, 8, 8, 6},
                                           OffsetCase{"SmallestInteger", lowest, -2, -2, 0}),
                         [](const ::testing::TestParamInfo<OffsetCase> &param) {
                             return std::string(param.param.name);
                         });

class TextSizeCommandTest : public ShellFixture
{};

TEST_F(TextSizeCommandTest, CommandsRewriteTheStoredOffset)
{
    EXPECT_EQ(TextSize::storedOffset(defaults), 0);
    TextSize::run(Command::larger, defaults);
    EXPECT_EQ(defaults.integer(TextSize::offsetKey), 1);
    // A value written past the commands, as an import may do; the next command brings it back into
    // range.
    defaults.setInteger(TextSize::offsetKey, 20);
    TextSize::run(Command::smaller, defaults);
    EXPECT_EQ(defaults.integer(TextSize::offsetKey), 8);
    TextSize::run(Command::reset, defaults);
    EXPECT_EQ(defaults.integer(TextSize::offsetKey), 0);
}

} // namespace
