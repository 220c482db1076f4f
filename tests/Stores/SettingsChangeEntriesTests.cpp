/*
 * Checks the log entries that describe changed settings. titleFormatChangeLines turns two title
 * formats into lines of text, and titleFormatChanged wraps such lines in an entry that also
 * carries the old format for undoing. unresolvedClubIds reports club ids that are not known. The
 * two entry builders return nothing when there is nothing to report, so the tests check the
 * optional before they read it.
 */
#include "Models/Club.h"
#include "SessionClassifier/LogSummary.h"
#include "Stores/SettingsChangeEntries.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Edits a copy of the default format, so a case differs from the base only in the fields its
// change touches.
TitleFormatConfig changed(const std::function<void(TitleFormatConfig &)> &change)
{
    TitleFormatConfig format = TitleFormatConfig::defaultFormat();
    change(format);
    return format;
}

TEST(SettingsChangeEntriesTest, TitleFormatLinesInTheirOrder)
{
    const TitleFormatConfig base = TitleFormatConfig::defaultFormat();
    struct Case
    {
        const char *name;
        TitleFormatConfig to;
        QStringList expected;
    };
    // The lines are compared as a list, so their order counts: separator, date format, time
    // format, and the reminder switch ahead of the reminder sections.
    const QList<Case> cases = {
        {"nothing", base, {}},
        {"separator, date and time",
         changed([](TitleFormatConfig &format) {
             format.separator = TitleSeparator::none;
             format.dateFormat = TitleDateFormat::mdd;
             format.timeFormat = TitleTimeFormat::hour24Range;
         }),
         {QStringLiteral("separator: | bar → space only"),
          QStringLiteral("date format: Aug 1 → 8/1"),
          QStringLiteral("time format: 8–9:30AM → 08:00–09:30")}},
        {"a hidden calendar section",
         changed([](TitleFormatConfig &format) { format.calendarSections[1].visible = false; }),
         {QStringLiteral("Date: visible → hidden")}},
        {"reordered and hidden: only the order line",
         changed([](TitleFormatConfig &format) {
             // Once the order of a list differs, visibility changes in it get no lines of their
             // own: the section hidden at index 4 is not mentioned.
             format.calendarSections.swapItemsAt(2, 3);
             format.calendarSections[4].visible = false;
         }),
         {QStringLiteral("section order changed")}},
        {"reminder sections while they match the calendar",
         changed([](TitleFormatConfig &format) { format.reminderSections[2].visible = false; }),
         {}},
        {"own reminder sections, reordered",
         changed([](TitleFormatConfig &format) {
             // Reminder sections are compared only with this switch off. It is on by default,
             // which is why hiding a reminder section in the case before gives no line.
             format.reminderMatchesCalendar = false;
             format.reminderSections.swapItemsAt(1, 2);
         }),
         {QStringLiteral("reminder matches calendar: off"),
          QStringLiteral("reminder section order changed")}},
        {"own reminder sections, one hidden",
         changed([](TitleFormatConfig &format) {
             format.reminderMatchesCalendar = false;
             format.reminderSections[5].visible = false;
         }),
         {QStringLiteral("reminder matches calendar: off"),
          QStringLiteral("reminder Waitlist: visible → hidden")}},
    };
    for (const Case &testCase : cases)
        EXPECT_EQ(SettingsChangeEntries::titleFormatChangeLines(base, testCase.to),
                  testCase.expected)
            << testCase.name;
}

TEST(SettingsChangeEntriesTest, TitleFormatEntryCarriesTheOldFormat)
{
    const QDateTime date = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    // Only the switch differs between the formats, going from off to on, so the output is a single
    // line, indented by three spaces.
    const TitleFormatConfig old =
        changed([](TitleFormatConfig &format) { format.reminderMatchesCalendar = false; });
    const TitleFormatConfig now = TitleFormatConfig::defaultFormat();

    const auto entry = SettingsChangeEntries::titleFormatChanged(old, now, date);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->summary, LogSummary::titleFormatChanged);
    EXPECT_EQ(entry->category, LogCategory::settings);
    EXPECT_EQ(entry->output, QStringLiteral("   reminder matches calendar: on"));
    EXPECT_EQ(entry->date, date);
    EXPECT_TRUE(entry->success);
    ASSERT_TRUE(entry->undoPayload);
    const QByteArray data = *entry->undoPayload->settingsData;
    // The payload is JSON on a single line. Parsing it gives back the old format, not the new one,
    // which is what an undo needs.
    EXPECT_FALSE(data.contains('\n'));
    EXPECT_EQ(TitleFormatConfig::fromJson(QJsonDocument::fromJson(data).object()), old);

    EXPECT_FALSE(SettingsChangeEntries::titleFormatChanged(now, now, date));
}

TEST(SettingsChangeEntriesTest, UnresolvedClubIdsNameTheUnknownOnes)
{
    const QDateTime date = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    const int known = Club::known().first().id;
    // A known id gives no entry, whether it is the home club or among the others. No home club and
    // no others give none either.
    EXPECT_FALSE(SettingsChangeEntries::unresolvedClubIds(known, {known}, date));
    EXPECT_FALSE(SettingsChangeEntries::unresolvedClubIds(std::nullopt, {}, date));

    // Only -2 is listed in the brackets; the known id beside it is left out.
    const auto otherOnly = SettingsChangeEntries::unresolvedClubIds(known, {-2, known}, date);
    ASSERT_TRUE(otherOnly);
    EXPECT_EQ(otherOnly->output,
              QStringLiteral("Could not resolve: other club id(s) [-2]. The club list may have "
                             "changed -- re-select in Settings if needed."));
    EXPECT_FALSE(otherOnly->success);
    EXPECT_FALSE(otherOnly->undoPayload);

    // A home id of 0 is an id that can't be resolved, unlike std::nullopt above, which means that
    // no home club is set.
    const auto homeOnly = SettingsChangeEntries::unresolvedClubIds(0, {}, date);
    ASSERT_TRUE(homeOnly);
    EXPECT_TRUE(homeOnly->output.startsWith(QStringLiteral("Could not resolve: home club id 0. ")));
    EXPECT_EQ(homeOnly->summary, LogSummary::unresolvedClubIds);
}

} // namespace
