/*
 * Pins the wording of a sync log: lines for created and changed entries, lines about DUPR ratings,
 * and the sections that gather detail lines. The functions under test are called as plain
 * functions, with expected output given as whole strings, so a changed space, arrow or dash fails
 * a test. Titles go through two tables, one for the change line built from an old and a new title
 * and one for the core that is left when times, courts, club tags and badges are stripped. The
 * remaining tests call the badge, rating and section functions directly. Text literals become
 * QString through one UTF-8 helper, and a null pointer in the update table means that no line is
 * expected.
 */
#include "Services/EventStore/SyncLogService.h"

#include "support/QtPrinting.h"

#include <gtest/gtest.h>

namespace {

using namespace SyncLogService;

// The literals hold en dashes, arrows and emoji, so they are decoded explicitly as UTF-8 and
// compared as Unicode text.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Keeps "no value" apart from "empty value": nullptr becomes nullopt, while "" would become a
// present but empty string.
std::optional<QString> optionalText(const char *utf8)
{
    if (utf8 == nullptr)
        return std::nullopt;
    return text(utf8);
}

// Shared by the titleCore table and the badge test. It holds every kind of part at once, so an
// edit here has to keep the results of both in step.
const char *const fullTitle = "DUPR 3.0-3.75 | Aug 1, 8–9:30AM | Court 3 @Elmstead1 (👥 2/6)";

// One row of the change table. A row's name becomes part of the test's name, so it has to be
// unique and made of letters, digits or underscores.
struct UpdateCase
{
    const char *name;
    const char *oldTitle;
    const char *newTitle;
    bool isReminder;
    // Pairs of old and new text for the time part. Without a pair, a changed date is not shown in
    // place, as the DateChangedWithoutSplice row demonstrates.
    QList<TitleSplice> splices;
    // Finished phrases from the caller, printed in the closing parentheses ahead of a note about a
    // lost court.
    QStringList notes;
    const char *expected; // nullptr: no line
};

class UpdateEntry : public ::testing::TestWithParam<UpdateCase>
{};

// Both sides are optionals, so a line that appears where none is expected fails just as a wrong
// line does.
TEST_P(UpdateEntry, DescribesTheChange)
{
    const UpdateCase &c = GetParam();
    const std::optional<QString> line = buildUpdateEntry(
        {optionalText(c.oldTitle), text(c.newTitle), c.isReminder, c.splices, c.notes});
    EXPECT_EQ(line, optionalText(c.expected)) << str(line);
}

// These must match the time parts of the titles below character for character, en dash included,
// because the splice rows use them as the text to be replaced.
const QString lessonTime = text("Aug 1, 8–9:30AM");
const QString laterTime = text("Aug 1, 9–10:30AM");

// One change is marked where it stands in the title, such as "~~Court 3~~ → Court 5". A court that
// is gone has no place left in the new title, so it becomes a note. Badge counts decide the
// waitlist wording: 2/5 to 4/8 says "off waitlist", but 2/5 to 2/5 says nothing more.
// FourChangesShowWholeTitle changes core, time, court and location together; there both whole
// titles are shown and the note is dropped. The whole title also appears when the difference lies
// in no part that can be marked, such as the club tag.
INSTANTIATE_TEST_SUITE_P(
    SyncLogService, UpdateEntry,
    ::testing::Values(
        UpdateCase{"EqualTitlesAndNothingElse", "Open Play", "Open Play", false, {}, {}, nullptr},
        UpdateCase{"EqualTitlesWithOneNote",
                   "Open Play",
                   "Open Play",
                   false,
                   {},
                   {text("location: → Elm Park")},
                   "✓ Open Play (location: → Elm Park)"},
        UpdateCase{"CourtNumberChanged",
                   "DUPR 3.0-3.75 | Aug 1, 8–9:30AM | Court 3 @Elm",
                   "DUPR 3.0-3.75 | Aug 1, 8–9:30AM | Court 5 @Elm",
                   false,
                   {},
                   {},
                   "✓ DUPR 3.0-3.75 | Aug 1, 8–9:30AM | ~~Court 3~~ → Court 5 @Elm"},
        UpdateCase{"CourtAdded",
                   "DUPR 3.0-3.75 | Aug 1, 8–9:30AM @Elm",
                   "DUPR 3.0-3.75 | Aug 1, 8–9:30AM | Court 2 @Elm",
                   false,
                   {},
                   {},
                   "✓ DUPR 3.0-3.75 | Aug 1, 8–9:30AM | + Court 2 @Elm"},
        UpdateCase{"CourtGoneNotedAfterCallersNotes",
                   "DUPR 3.0-3.75 | Aug 1, 8–9:30AM | Court 3 @Elm",
                   "DUPR 3.0-3.75 | Aug 1, 8–9:30AM @Elm",
                   false,
                   {},
                   {text("location: ~~A~~ → B")},
                   "✓ DUPR 3.0-3.75 | Aug 1, 8–9:30AM @Elm (location: ~~A~~ → B, court: ~~Court "
                   "3~~ → unassigned)"},
        UpdateCase{"CoreChanged",
                   "DUPR 3.0-3.5 | Aug 1, 8–9:30AM",
                   "DUPR 3.5-4.0 | Aug 1, 8–9:30AM",
                   false,
                   {},
                   {},
                   "✓ ~~DUPR 3.0-3.5~~ → DUPR 3.5-4.0 | Aug 1, 8–9:30AM"},
        UpdateCase{"ReminderCoreWithoutBookPrefix",
                   "Book: Open Play",
                   "Book: Drill",
                   true,
                   {},
                   {},
                   "✓ Book: ~~Open Play~~ → Drill"},
        UpdateCase{"TimeSplice",
                   "DUPR 3.0-3.75 | Aug 1, 8–9:30AM",
                   "DUPR 3.0-3.75 | Aug 1, 9–10:30AM",
                   false,
                   {{lessonTime, laterTime}},
                   {},
                   "✓ DUPR 3.0-3.75 | ~~Aug 1, 8–9:30AM~~ → Aug 1, 9–10:30AM"},
        UpdateCase{"OffWaitlist",
                   "Open Play (⏳ 2/5)",
                   "Open Play (👥 4/8)",
                   false,
                   {},
                   {},
                   "✓ Open Play (~~⏳ 2/5~~ → 👥 4/8 (off waitlist))"},
        UpdateCase{"AddedToWaitlist",
                   "Open Play (👥 4/8)",
                   "Open Play (⏳ 2/5)",
                   false,
                   {},
                   {},
                   "✓ Open Play (~~👥 4/8~~ → ⏳ 2/5 (added to waitlist))"},
        UpdateCase{"SameSuffixNoStatus",
                   "Open Play (⏳ 2/5)",
                   "Open Play (👥 2/5)",
                   false,
                   {},
                   {},
                   "✓ Open Play (~~⏳ 2/5~~ → 👥 2/5)"},
        UpdateCase{
            "BadgeAdded", "Open Play", "Open Play (👥 2/6)", false, {}, {}, "✓ Open Play (+ 👥 2/6)"},
        UpdateCase{"BadgeRemoved",
                   "Open Play (👥 2/6)",
                   "Open Play",
                   false,
                   {},
                   {},
                   "✓ Open Play (~~👥 2/6~~)"},
        UpdateCase{"FourChangesShowWholeTitle",
                   "DUPR 3.0-3.5 | Aug 1, 8–9:30AM | Court 3",
                   "DUPR 3.5-4.0 | Aug 1, 9–10:30AM | Court 4",
                   false,
                   {{lessonTime, laterTime}},
                   {text("location: → Elm")},
                   "✓ ~~DUPR 3.0-3.5 | Aug 1, 8–9:30AM | Court 3~~ → DUPR 3.5-4.0 | Aug 1, "
                   "9–10:30AM | Court 4"},
        UpdateCase{"OnlyClubTagDiffers",
                   "Open Play @Elm",
                   "Open Play @Oak",
                   false,
                   {},
                   {},
                   "✓ ~~Open Play @Elm~~ → Open Play @Oak"},
        UpdateCase{"DateChangedWithoutSplice",
                   "Open Play | Aug 1, 8–9AM",
                   "Open Play | Aug 2, 8–9AM",
                   false,
                   {},
                   {},
                   "✓ ~~Open Play | Aug 1, 8–9AM~~ → Open Play | Aug 2, 8–9AM"}),
    [](const ::testing::TestParamInfo<UpdateCase> &test) { return std::string(test.param.name); });

struct CoreCase
{
    const char *name;
    const char *title;
    // Decides whether a leading "Book: " is removed; outside reminders it counts as part of the
    // core.
    bool isReminder;
    const char *expected;
};

class TitleCore : public ::testing::TestWithParam<CoreCase>
{};

TEST_P(TitleCore, StripsToTheCore)
{
    const CoreCase &c = GetParam();
    EXPECT_EQ(titleCore(text(c.title), c.isReminder), text(c.expected));
}

// The core ends before the date whether the separator is "|" or "•" and the date reads "Aug 1" or
// "8/1". A trailing waitlist place goes as well, and surrounding tabs are trimmed.
INSTANTIATE_TEST_SUITE_P(
    SyncLogService, TitleCore,
    ::testing::Values(
        CoreCase{"CalendarTitle", fullTitle, false, "DUPR 3.0-3.75"},
        CoreCase{"ReminderTitle", "Book: DUPR 3.0-3.75 | Aug 1, 8–9:30AM | Court 3 @Elmstead1",
                 true, "DUPR 3.0-3.75"},
        CoreCase{"BookPrefixKeptOutsideReminders", "Book: Drill", false, "Book: Drill"},
        CoreCase{"WaitlistPlace", "Open Play (Waitlist #3 · 👥12)", false, "Open Play"},
        CoreCase{"SlashDate", "Drill • 8/1, 8–9AM", false, "Drill"},
        CoreCase{"TabsTrimmed", "\tDrill\t", false, "Drill"}),
    [](const ::testing::TestParamInfo<CoreCase> &test) { return std::string(test.param.name); });

TEST(SyncLogService, BadgeAndWaitlistSuffix)
{
    EXPECT_EQ(extractBadge(text(fullTitle)), text("👥 2/6"));
    // With two badges the first one wins, and "?" is accepted as an unknown total.
    EXPECT_EQ(extractBadge(text("A (⏳ 1/?) (👥 2/6)")), text("⏳ 1/?"));
    // The word "Waitlist" alone makes no badge; titleCore strips that text, but there is no count
    // to extract here.
    EXPECT_EQ(extractBadge(text("A (Waitlist #3)")), std::nullopt);

    EXPECT_EQ(extractWaitlistSuffix(text("⏳ 2/5")), text("2/5"));
    // The suffix is whatever follows the emoji and its space, not just a count. Text without a
    // leading badge emoji, as in the next check, gives nullopt.
    EXPECT_EQ(extractWaitlistSuffix(text("👥 3 left now")), text("3 left now"));
    EXPECT_EQ(extractWaitlistSuffix(text("plain 2/5")), std::nullopt);
}

// The arguments are old doubles, old singles, new doubles, new singles. Only a rating that moved
// is struck through, so 3.2 to 3.4 is marked while 3.5 stays plain.
TEST(SyncLogService, DuprLines)
{
    EXPECT_EQ(duprLine(text("3.5"), text("3.2"), text("3.5"), text("3.4")),
              text("🏆 DUPR updated — Doubles: 3.5, Singles: ~~3.2~~ → 3.4"));
    EXPECT_EQ(duprLine(text("3.5"), text("3.2"), text("3.5"), text("3.2")),
              text("🏆 DUPR refreshed — Doubles: 3.5, Singles: 3.2"));
    // Having no old ratings counts as an update, but there is nothing to strike through.
    EXPECT_EQ(duprLine({}, {}, text("3.5"), text("3.2")),
              text("🏆 DUPR updated — Doubles: 3.5, Singles: 3.2"));
}

TEST(SyncLogService, DuprSavedRatingsLines)
{
    const QString denver = QStringLiteral("America/Denver");
    const QString locale = QStringLiteral("en_US");
    // With neither a lookup time nor an error, the ratings are called manual, and the missing
    // singles rating prints as NR.
    EXPECT_EQ(duprSavedRatingsLine({text("3.5"), {}, std::nullopt, std::nullopt}, denver, locale),
              text("ℹ️ DUPR: using your manual ratings — Doubles: 3.5, Singles: NR"));

    // 03:00 UTC on the 6th is still the 5th in Denver.
    const QDateTime lookedUp = QDateTime(QDate(2026, 1, 6), QTime(3, 0), Qt::UTC);
    // The error reason and the cache date appear only together with ratings. The date depends on
    // both the time zone and the locale passed in, so the test fixes the two instead of using the
    // machine's.
    EXPECT_EQ(
        duprSavedRatingsLine({text("3.5"), text("3.2"), lookedUp, text("timed out")}, denver,
                             locale),
        text("ℹ️ DUPR: couldn't refresh (timed out), using cached ratings from Jan 5, 2026 "
             "— Doubles: 3.5, Singles: 3.2"));

    // With no ratings to show, the lookup time is left out of the line and only the reason for the
    // failure remains.
    EXPECT_EQ(
        duprSavedRatingsLine({{}, {}, lookedUp, text("timed out")}, denver, locale),
        text("ℹ️ DUPR: no ratings set (couldn't refresh: timed out). Add them in Settings → "
             "General → DUPR."));
    EXPECT_EQ(duprSavedRatingsLine({}, denver, locale),
              text("ℹ️ DUPR: no ratings set. Add them in Settings → General → DUPR."));
}

TEST(SyncLogService, CreateEntry)
{
    EXPECT_EQ(createEntry(text("Book: Drill"), {}), text("+ Book: Drill"));
    // Extra lines are joined with newlines exactly as given; their indentation comes from the
    // caller.
    EXPECT_EQ(createEntry(text("Book: Drill"), {text("  due Aug 1"), text("  opens Aug 2")}),
              text("+ Book: Drill\n  due Aug 1\n  opens Aug 2"));
}

const QString english = QStringLiteral("en_US");

SyncDetail detail(const char *club, const char *line)
{
    return {text(club), text(line)};
}

TEST(SyncLogService, SectionsOfOneClubHaveNoGroups)
{
    const QString header = text("================ Calendars ================");
    // A line without a club belongs to the home club, so "" and "Elm" are one club here and no
    // group heading is needed.
    EXPECT_EQ(detailSections({detail("", "+ A"), detail("Elm", "+ B")}, {}, text("Elm"), english),
              QStringList{header + text("\n  + A\n  + B")});
    // Reminders come before calendars although calendar lines are the first argument. The
    // parentheses around the list stop the macro from splitting it at its comma.
    EXPECT_EQ(detailSections({detail("", "+ A")}, {detail("", "+ R")}, {}, english),
              (QStringList{text("================ Reminders ================\n  + R"),
                           header + text("\n  + A")}));
    EXPECT_TRUE(detailSections({}, {}, text("Elm"), english).isEmpty());
}

TEST(SyncLogService, SectionsOfSeveralClubsGroupHomeFirstThenByName)
{
    const QStringList sections =
        detailSections({detail("Oak", "1"), detail("birch", "2"), detail("", "3"),
                        detail("Oak", "4"), detail("elm", "5")},
                       {detail("Oak", "r")}, text("Elm"), english);
    EXPECT_EQ(sections, (QStringList{text("================ Reminders ================\n"
                                          "  ---------- Oak ----------\n"
                                          "    r"),
                                     text("================ Calendars ================\n"
                                          "  ---------- Elm ----------\n"
                                          "    3\n"
                                          "    5\n"
                                          "  ---------- birch ----------\n"
                                          "    2\n"
                                          "  ---------- Oak ----------\n"
                                          "    1\n"
                                          "    4")}));
}

// Without a home club to adopt them, lines that have no club form a group called Other, which
// takes the first place that the home club would have.
TEST(SyncLogService, LinesWithoutClubAndNoHomeClubAreOther)
{
    EXPECT_EQ(detailSections({detail("Oak", "1"), detail("", "2")}, {}, {}, english),
              QStringList{text("================ Calendars ================\n"
                               "  ---------- Other ----------\n"
                               "    2\n"
                               "  ---------- Oak ----------\n"
                               "    1")});
}

} // namespace
