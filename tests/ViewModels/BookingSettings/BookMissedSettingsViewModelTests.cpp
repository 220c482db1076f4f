/*
 * Checks that the model reports its defaults, that an accepted change is in the settings file as
 * soon as the setter returns, and that an out-of-range number is dropped without a save. Each test
 * drives the model through its setters, then compares its getters with what configFile() reads
 * back. The model works on the config that SettingsHome supplies, and that base is built before
 * the model member.
 */
#include "ViewModels/BookingSettings/BookMissedSettingsViewModel.h"
#include "support/QtPrinting.h"
#include "support/SettingsHome.h"

#include <gtest/gtest.h>

namespace {

using Model = BookMissedSettingsViewModel;

class BookMissedModelTest : public ::testing::Test, protected SettingsHome
{
protected:
    Model model{config};
};

TEST_F(BookMissedModelTest, Defaults)
{
    EXPECT_TRUE(model.respectSchedule());
    EXPECT_TRUE(model.allowBackToBack());
    EXPECT_FALSE(model.showsMinBreak());
    EXPECT_EQ(model.minBreakMinutes(), 30);
    EXPECT_EQ(model.maxPerRun(), 5);
}

TEST_F(BookMissedModelTest, EachChangeIsInTheFileAtOnce)
{
    model.setRespectSchedule(false);
    // The fallback passed to toBool is true, so a missing key fails the check just as a wrong
    // value does.
    EXPECT_FALSE(configFile().value(QStringLiteral("bookMissedRespectSchedule")).toBool(true));

    model.setAllowBackToBack(false);
    EXPECT_FALSE(configFile().value(QStringLiteral("bookMissedAllowBackToBack")).toBool(true));
    EXPECT_TRUE(model.showsMinBreak());
    // Turning back-to-back off reveals the break field but leaves its number at the default.
    EXPECT_EQ(model.minBreakMinutes(), 30);

    model.setMinBreakMinutes(120);
    EXPECT_EQ(configFile().value(QStringLiteral("bookMissedMinBreakMinutes")).toInt(), 120);

    model.setMaxPerRun(20);
    EXPECT_EQ(configFile().value(QStringLiteral("bookMissedMaxPerRun")).toInt(), 20);

    // Hiding the field keeps the break.
    model.setAllowBackToBack(true);
    EXPECT_EQ(configFile().value(QStringLiteral("bookMissedMinBreakMinutes")).toInt(), 120);
}

// One setter call that must have no effect. The member pointer lets both number fields share a
// single test body.
struct RefusedCase
{
    const char *name;
    void (Model::*setter)(qint64);
    qint64 value;
};

class BookMissedRangeTest : public BookMissedModelTest,
                            public ::testing::WithParamInterface<RefusedCase>
{};

TEST_P(BookMissedRangeTest, OutOfRangeEntriesAreRefused)
{
    (model.*GetParam().setter)(GetParam().value);

    EXPECT_EQ(model.minBreakMinutes(), 30);
    EXPECT_EQ(model.maxPerRun(), 5);
    // The refusal has to come before the save: not even an unchanged config may be written, so the
    // file must not exist.
    EXPECT_FALSE(QFile::exists(config.configPath()));
}

// The values sit just outside the limits: 120 and 20 are accepted in the test above, while 121 and
// 21 are refused here, as is 0 for both fields.
INSTANTIATE_TEST_SUITE_P(Values, BookMissedRangeTest,
                         ::testing::Values(RefusedCase{"BreakZero", &Model::setMinBreakMinutes, 0},
                                           RefusedCase{"BreakAbove", &Model::setMinBreakMinutes,
                                                       121},
                                           RefusedCase{"RunZero", &Model::setMaxPerRun, 0},
                                           RefusedCase{"RunAbove", &Model::setMaxPerRun, 21}),
                         [](const auto &testInfo) { return std::string(testInfo.param.name); });

} // namespace
