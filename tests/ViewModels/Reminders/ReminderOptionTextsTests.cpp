/*
 * Pins down the wording and time conversions behind the reminder settings, then checks that edits
 * to one weekday reach the stored schedule. The first tests call helpers with fixed input and
 * compare exact results, so they need no fixture. DayRowEdits instead edits through a page model
 * and reads the result back from the config or from the model's own day entry. Those expectations
 * lean on the schedule the fixture starts with, for example Monday 17:00 to 23:30 with a cap of 2.
 */
#include "RemindersPageFixture.h"

#include "ViewModels/Reminders/DayScheduleTimes.h"
#include "ViewModels/Reminders/ReminderOptionTexts.h"

namespace {

// The name becomes part of the test's name, so it has to be unique in the list and made of
// letters, digits or underscores. The texts are UTF-8 literals because they hold a long dash and
// an arrow; text() decodes them before the comparison.
struct Timing
{
    std::string name;
    int minutes;
    const char *menuTitle;
    const char *description;
};

class TimingTexts : public ::testing::TestWithParam<Timing>
{};

TEST_P(TimingTexts, MenuTitleAndExplanation)
{
    EXPECT_EQ(ReminderOptionTexts::offsetTitle(GetParam().minutes), text(GetParam().menuTitle));
    // The example counts back from a fixed opening of Mon 2:00 PM, so 15 minutes gives 1:45 PM.
    // Zero has a sentence of its own without an example.
    EXPECT_EQ(ReminderOptionTexts::timingDescription(GetParam().minutes),
              text(GetParam().description));
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, TimingTexts,
    ::testing::Values(
        Timing{"atOpen", 0, "0 — at open",
               "Reminder fires exactly when the 190-hour booking window opens."},
        Timing{"one", 1, "1 min before",
               "Example: booking opens Mon 2:00 PM → reminder Mon 1:59 PM (1 min before)."},
        Timing{"five", 5, "5 min before",
               "Example: booking opens Mon 2:00 PM → reminder Mon 1:55 PM (5 min before)."},
        Timing{"fifteen", 15, "15 min before",
               "Example: booking opens Mon 2:00 PM → reminder Mon 1:45 PM (15 min before)."}),
    [](const auto &param) { return param.param.name; });

TEST(ReminderOptionTexts, ChoicesAndTitles)
{
    EXPECT_EQ(ReminderOptionTexts::lookAheadChoices(), (QList<int>{7, 14, 30, 90}));
    EXPECT_EQ(ReminderOptionTexts::lookAheadTitle(30), QStringLiteral("30 days"));
    EXPECT_EQ(ReminderOptionTexts::offsetChoices().size(), 16);
    EXPECT_EQ(ReminderOptionTexts::maxPerDayChoices(), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_TRUE(ReminderOptionTexts::showsLookAheadWarning(90));
    // The warning belongs to the value 90 and is no threshold: 91 and 120 are longer and still
    // give false.
    for (int days : {7, 14, 30, 60, 91, 120})
        EXPECT_FALSE(ReminderOptionTexts::showsLookAheadWarning(days)) << days;
}

TEST(ReminderOptionTexts, ClearingTextsFollowTheIncludeSwitch)
{
    EXPECT_EQ(ReminderOptionTexts::clearCaption(false),
              QStringLiteral("Removes all reminders from the Pickleball list (active only)."));
    EXPECT_EQ(ReminderOptionTexts::clearCaption(true),
              QStringLiteral("Removes all reminders from the Pickleball list, including completed "
                             "ones."));
}

struct StoredTime
{
    std::string name;
    const char *stored;
    QTime shown;
};

class TextToTime : public ::testing::TestWithParam<StoredTime>
{};

TEST_P(TextToTime, ShowsTheStoredTextAsATime)
{
    // The fallback 12:34 differs from 07:00, so the result shows which path was taken. Text
    // without a number gives 07:00, parts that are not numbers are skipped ("x:10:y:20" reads as
    // 10:20), and 25:00, which is no time of day, gives the fallback.
    EXPECT_EQ(DayScheduleTimes::time(text(GetParam().stored), QTime(12, 34)), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Texts, TextToTime,
                         ::testing::Values(StoredTime{"evening", "17:00", QTime(17, 0)},
                                           StoredTime{"leadingZeros", "08:05", QTime(8, 5)},
                                           StoredTime{"hourOnly", "9", QTime(9, 0)},
                                           StoredTime{"empty", "", QTime(7, 0)},
                                           StoredTime{"letters", "ab", QTime(7, 0)},
                                           StoredTime{"lettersSkipped", "x:10:y:20", QTime(10, 20)},
                                           StoredTime{"noTimeOfDay", "25:00", QTime(12, 34)}),
                         [](const auto &param) { return param.param.name; });

TEST(DayScheduleTimes, TimeToTextIsTwoDigit24Hour)
{
    EXPECT_EQ(DayScheduleTimes::text(QTime(21, 30)), QStringLiteral("21:30"));
    EXPECT_EQ(DayScheduleTimes::text(QTime(9, 5)), QStringLiteral("09:05"));
    // Seconds go together with their separator while the AP marker stays; a format without seconds
    // comes back unchanged.
    EXPECT_EQ(DayScheduleTimes::pickerFormat(QStringLiteral("HH:mm:ss")), QStringLiteral("HH:mm"));
    EXPECT_EQ(DayScheduleTimes::pickerFormat(QStringLiteral("h:mm:ss AP")),
              QStringLiteral("h:mm AP"));
    EXPECT_EQ(DayScheduleTimes::pickerFormat(QStringLiteral("h:mm AP")), QStringLiteral("h:mm AP"));
    EXPECT_EQ(DayScheduleTimes::dayTitle(QStringLiteral("tuesday")), QStringLiteral("Tuesday"));
}

class DayRowEdits : public RemindersPageFixture
{
protected:
    // Built after the base fixture's members, which makeModel uses, and destroyed before them.
    std::unique_ptr<RemindersPageModel> model = makeModel(access);
    const QString monday = QStringLiteral("monday");
};

TEST_F(DayRowEdits, PickingAStartStoresItsTextAndKeepsTheOtherFields)
{
    // The start begins in the short form "9" and is replaced by two-digit text. 21:30 lies after
    // the end of 18:00, yet the end is not moved along.
    model->setDayEntry(monday, DayScheduleEntry{true, text("9"), text("18:00"), 4});
    model->setDayStart(monday, QTime(21, 30));
    EXPECT_EQ(config.weekdaySchedule().value(monday),
              (DayScheduleEntry{true, text("21:30"), text("18:00"), 4}));
}

TEST_F(DayRowEdits, AnEndBeforeTheStartIsStoredAsPicked)
{
    model->setDayEnd(monday, QTime(6, 15));
    EXPECT_EQ(config.weekdaySchedule().value(monday),
              (DayScheduleEntry{true, text("17:00"), text("06:15"), 2}));
}

TEST_F(DayRowEdits, SwitchingADayOffKeepsItsTimesAndCap)
{
    model->setDayEnabled(monday, false);
    EXPECT_EQ(model->dayEntry(monday), (DayScheduleEntry{false, text("17:00"), text("23:30"), 2}));
    // The cap is changed while the day is off, so switching it on again must bring back 7 and not
    // the earlier 2.
    model->setDayMaxPerDay(monday, 7);
    model->setDayEnabled(monday, true);
    EXPECT_EQ(model->dayEntry(monday), (DayScheduleEntry{true, text("17:00"), text("23:30"), 7}));
}

TEST_F(DayRowEdits, AMissingWeekdayShowsItsDefaultAndTheFirstEditStoresAFullEntry)
{
    const QString saturday = QStringLiteral("saturday");
    auto schedule = config.weekdaySchedule();
    // With the key gone the model has to supply the default itself. Changing the cap alone must
    // then store the default times too, or the new entry would lack them.
    schedule.remove(saturday);
    config.setWeekdaySchedule(schedule);
    EXPECT_EQ(model->dayEntry(saturday), (DayScheduleEntry{true, text("08:00"), text("20:00"), 2}));
    model->setDayMaxPerDay(saturday, 3);
    EXPECT_EQ(config.weekdaySchedule().value(saturday),
              (DayScheduleEntry{true, text("08:00"), text("20:00"), 3}));
    EXPECT_EQ(config.weekdaySchedule().size(), 7);
}

} // namespace
