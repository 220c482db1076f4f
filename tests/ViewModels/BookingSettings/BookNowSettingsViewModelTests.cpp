/*
 * Checks how the threshold field treats typed text and when its value reaches the config and the
 * settings file. Text passes through two stages: setThresholdText filters it and shows the result,
 * then applyThresholdText turns it into a number, clamps it to 1 to 120 or falls back to the
 * snapshot, and puts it in the config without saving. The snapshot, taken on construction or by
 * captureSnap, is also what isDirty compares against and what cancel restores. The three switches
 * save at once, and their save writes the whole config, including a committed threshold.
 */
#include "ViewModels/BookingSettings/BookNowSettingsViewModel.h"
#include "support/QtPrinting.h"
#include "support/SettingsHome.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Model = BookNowSettingsViewModel;

class BookNowModelTest : public ::testing::Test, protected SettingsHome
{
protected:
    Model model{config};
};

// One pass through the field: the value held when the page opens, the text typed, what shows
// before leaving the field, and the number and text after it.
struct FieldCase
{
    const char *name;
    int stored;
    // Typed into the field; none leaves the field as the page showed it.
    std::optional<QString> typed;
    QString shownWhileTyping;
    int committed;
    QString shownAfter;
};

// Has no model member, unlike BookNowModelTest: the stored value must be in the config before the
// model is constructed, or the snapshot would hold the default instead.
class BookNowFieldTest : public ::testing::Test,
                         protected SettingsHome,
                         public ::testing::WithParamInterface<FieldCase>
{};

TEST_P(BookNowFieldTest, TypingFiltersAndCommittingClampsOrFallsBack)
{
    config.setBookNowThreshold(GetParam().stored);
    Model model(config);
    ASSERT_EQ(model.thresholdText(), QString::number(GetParam().stored));
    // Another value committed after the page appeared: the fallback is still the snapshot.
    model.setThresholdText(QStringLiteral("9"));
    model.applyThresholdText();

    // Without typed text the stored number is set again, as if the field were entered and left. A
    // held 500 still becomes 120 that way, while 12 stays 12.
    if (GetParam().typed)
        model.setThresholdText(*GetParam().typed);
    else
        model.setThresholdText(QString::number(GetParam().stored));
    EXPECT_EQ(model.thresholdText(), GetParam().shownWhileTyping);
    model.applyThresholdText();

    EXPECT_EQ(config.bookNowThreshold(), GetParam().committed);
    EXPECT_EQ(model.thresholdText(), GetParam().shownAfter);
    // Dirty depends on the committed number, not on the typing: "007" commits 7 against a stored 5
    // and is dirty, while an empty field falls back to 5 and is not.
    EXPECT_EQ(model.isDirty(), GetParam().committed != GetParam().stored);
    // Committing changes only the config in memory; the key must stay out of the file until
    // something saves.
    EXPECT_FALSE(configFile().contains(QStringLiteral("bookNowThreshold")));
}

// Twenty nines exceed the largest 64-bit integer, so there is no number to clamp: the field falls
// back to 5, whereas "500" is lowered to 120.
const QString twentyNines = QString(20, QLatin1Char('9'));
// Full-width forms of 4 and 5. They stay in the field while typing, yet committing them falls back
// to the snapshot rather than giving 45.
const QString fullWidth = QString::fromUtf8("\uff14\uff15");

INSTANTIATE_TEST_SUITE_P(
    Entries, BookNowFieldTest,
    ::testing::Values(
        FieldCase{"LettersVanish", 5, QStringLiteral("4a5"), QStringLiteral("45"), 45,
                  QStringLiteral("45")},
        FieldCase{"SignVanishes", 5, QStringLiteral("-5"), QStringLiteral("5"), 5,
                  QStringLiteral("5")},
        FieldCase{"ZeroIsRaised", 5, QStringLiteral("0"), QStringLiteral("0"), 1,
                  QStringLiteral("1")},
        FieldCase{"AboveIsLowered", 5, QStringLiteral("500"), QStringLiteral("500"), 120,
                  QStringLiteral("120")},
        FieldCase{"LeadingZeros", 5, QStringLiteral("007"), QStringLiteral("007"), 7,
                  QStringLiteral("7")},
        FieldCase{"EmptyFallsBack", 5, QString(), QString(), 5, QStringLiteral("5")},
        FieldCase{"TooLargeFallsBack", 5, twentyNines, twentyNines, 5, QStringLiteral("5")},
        FieldCase{"FullWidthFallsBack", 5, fullWidth, fullWidth, 5, QStringLiteral("5")},
        FieldCase{"HeldValueIsClampedOnLeaving", 500, std::nullopt, QStringLiteral("500"), 120,
                  QStringLiteral("120")},
        FieldCase{"FocusInAndOut", 12, std::nullopt, QStringLiteral("12"), 12,
                  QStringLiteral("12")}),
    [](const auto &testInfo) { return std::string(testInfo.param.name); });

TEST_F(BookNowModelTest, AHeldValueShowsUnchanged)
{
    config.setBookNowThreshold(500);
    // The fixture's model was built while the config still held 5, so the snapshot has to be taken
    // again to pick up 500. Showing a held value neither clamps it nor makes the page dirty.
    model.captureSnap();
    EXPECT_EQ(model.thresholdText(), QStringLiteral("500"));
    EXPECT_FALSE(model.isDirty());
}

TEST_F(BookNowModelTest, CancelRestoresTheSnapshotWithoutSaving)
{
    int dirtyChanges = 0;
    QObject::connect(&model, &Model::isDirtyChanged, [&] { ++dirtyChanges; });
    model.setThresholdText(QStringLiteral("30"));
    model.applyThresholdText();
    ASSERT_TRUE(model.isDirty());

    model.cancel();

    EXPECT_EQ(config.bookNowThreshold(), 5);
    EXPECT_EQ(model.thresholdText(), QStringLiteral("5"));
    EXPECT_FALSE(model.isDirty());
    // One signal when 30 is committed and one when cancel brings back 5.
    EXPECT_EQ(dirtyChanges, 2);
    EXPECT_FALSE(QFile::exists(config.configPath()));
}

TEST_F(BookNowModelTest, ASwitchSavesAtOnceWhileTheThresholdWaitsForThePagesSave)
{
    model.setThresholdText(QStringLiteral("30"));
    model.applyThresholdText();
    ASSERT_FALSE(QFile::exists(config.configPath()));

    using Setter = void (Model::*)(bool);
    const std::pair<Setter, const char *> switches[] = {
        {&Model::setPrevRespectSchedule, "bookNowPrevRespectSchedule"},
        {&Model::setNextRespectSchedule, "bookNowNextRespectSchedule"},
        {&Model::setConflictAllowBackToBack, "bookNowConflictAllowBackToBack"}};
    for (const auto &[setter, key] : switches) {
        (model.*setter)(false);
        // The default of true makes a missing key fail, and the streamed key tells which switch
        // did.
        EXPECT_FALSE(configFile().value(QString::fromLatin1(key)).toBool(true)) << key;
    }
    // The switch's save carries the committed threshold with it.
    EXPECT_EQ(configFile().value(QStringLiteral("bookNowThreshold")).toInt(), 30);
    // The file now holds 30, but the snapshot is still 5. Saving through a switch does not take a
    // new snapshot, so cancel could still go back.
    EXPECT_TRUE(model.isDirty());
}

TEST_F(BookNowModelTest, TypedTextIsCommittedBeforeASilentSave)
{
    model.setThresholdText(QStringLiteral("44"));
    EXPECT_TRUE(model.commitPendingText());
    EXPECT_EQ(config.bookNowThreshold(), 44);

    config.setBookNowThreshold(500);
    model.captureSnap();
    // With no edit since the snapshot there is nothing to commit, so the held 500 survives.
    // applyThresholdText would have lowered it to 120.
    EXPECT_FALSE(model.commitPendingText());
    EXPECT_EQ(config.bookNowThreshold(), 500);
}

} // namespace
