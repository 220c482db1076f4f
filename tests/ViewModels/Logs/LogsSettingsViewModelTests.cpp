/*
 * Checks how the log settings model turns log entries into what a screen shows: a filtered and
 * grouped list, a selection, icons, titles, undo labels and summary values. The cases that need
 * state share one fixture, where entries go into a log store and the model over that store is then
 * filtered and queried. The fixture pins time, zone and locale, so day labels come out the same on
 * any machine. The remaining cases are mostly tables of inputs fed to static functions of the
 * model, which need no store or clock.
 */
#include "Platform/DebugLogService.h"
#include "Platform/EventStore/EventStore.h"
#include "Platform/EventStore/FileEventStoreAccess.h"
#include "Platform/IcuDateTime.h"
#include "Platform/UserDefaults.h"
#include "Services/EventStore/CalendarSyncService.h"
#include "Services/EventStore/ReminderSyncService.h"
#include "Stores/LogStore.h"
#include "ViewModels/Logs/LogsSettingsViewModel.h"
#include "support/ManualClock.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Model = LogsSettingsViewModel;

// The zone and locale are fixed because day boundaries, weekday names and the share text all
// depend on them.
const QString zone = QStringLiteral("America/New_York");
const QString locale = QStringLiteral("en_US");

// Wednesday 2025-01-15 14:00 in New York.
QDateTime local(int month, int day, int hour, int minute = 0)
{
    // The year is always 2025, and the result is dereferenced without a check, so the arguments
    // must name a wall time that exists in New York.
    return *IcuDateTime::instant({2025, month, day, hour, minute, 0, 0, 0}, zone);
}

// The default date is 09:00 on the fixture's current day, five hours before its clock. Entries
// made with it share one timestamp, so tests tell them apart by id and by the order they were
// added.
LogEntry entry(const QString &summary, const QString &output = {}, bool success = true,
               const QDateTime &date = local(1, 15, 9))
{
    // The category is always sync, which the find test relies on: the word must not match through
    // the category alone.
    return LogEntry::make(date, LogCategory::sync, summary, output, success);
}

class LogsModelTest : public ::testing::Test
{
protected:
    // Added oldest first, so the log reads newest first.
    void add(const QList<LogEntry> &entries)
    {
        for (const LogEntry &item : entries)
            logStore.add(item);
    }

    QStringList labels() const
    {
        QStringList result;
        for (const auto &group : model.groupedEntries())
            result.append(group.label);
        return result;
    }

    // Members are built in this order and destroyed in reverse, and later ones are constructed
    // from earlier ones. The temporary directory must come first because the settings file, the
    // log folder and the calendar root lie inside it, and the model must come last because it
    // takes the store, both services and the clock.
    TemporaryHome home;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    DebugLogService debugLog{home.filePath(QStringLiteral("logs"))};
    // The clock reads Wednesday 15 January, 14:00. The expected day labels are worked out from
    // this instant, so changing it changes them.
    ManualClock clock{local(1, 15, 14)};
    LogStore logStore{defaults, debugLog, clock};
    QString root = home.filePath(QStringLiteral("Calendars"));
    FileEventStoreAccess access{defaults, root};
    EventStore store{root, access};
    CalendarSyncService calendars{store, defaults, clock};
    ReminderSyncService reminders{store, clock};
    Model model{logStore, calendars, reminders, clock, zone, locale};
};

// One query against a fixed entry, and whether that entry stays visible. The name becomes part of
// the test's name, so it must be unique in its table and hold only letters, digits or underscores.
struct FindCase
{
    const char *name;
    const char *query;
    bool passes;
};

class LogsFindTest : public LogsModelTest, public ::testing::WithParamInterface<FindCase>
{};

TEST_P(LogsFindTest, FiltersOnSummaryAndOutputOnly)
{
    // The text holds mixed case, an accent and a line break, but the word "Sync" appears in
    // neither the summary nor the output. A match on that query could therefore only come from the
    // category.
    add({entry(QStringLiteral("Book Now — Booked"), QStringLiteral("Café booked\nAll done"))});
    model.applyFind(QString::fromUtf8(GetParam().query));
    EXPECT_EQ(model.visibleEntries().size(), GetParam().passes ? 1 : 0);
}

// Blank queries count as no filter, so a space and a tab still show the entry. Case is ignored but
// accents are not: "CAFÉ" finds "Café", while "Cafe" does not.
INSTANTIATE_TEST_SUITE_P(Queries, LogsFindTest,
                         ::testing::Values(FindCase{"empty", "", true},
                                           FindCase{"blank", " \t ", true},
                                           FindCase{"otherCase", "book NOW", true},
                                           FindCase{"outputOnly", "all DONE", true},
                                           FindCase{"categoryOnly", "Sync", false},
                                           FindCase{"accentDiffers", "Cafe", false},
                                           FindCase{"accentSame", "CAFÉ", true}),
                         [](const auto &testInfo) { return std::string(testInfo.param.name); });

TEST_F(LogsModelTest, EmptyLogHasNothingToShowOrSelect)
{
    // A query is applied to the empty log so that choosing a fallback selection has nothing to
    // pick and must yield no id.
    model.applyFind(QStringLiteral("x"));
    EXPECT_TRUE(model.visibleEntries().isEmpty());
    EXPECT_TRUE(model.groupedEntries().isEmpty());
    EXPECT_EQ(model.selectedID(), std::nullopt);
}

TEST_F(LogsModelTest, ApplyFindKeepsAVisibleSelectionElseTakesTheNewest)
{
    // Both summaries contain "alpha" but only the newer one contains "beta", so the second query
    // hides the selected entry while leaving another to fall back on.
    const LogEntry older = entry(QStringLiteral("Book Now — Booked alpha"));
    const LogEntry newer = entry(QStringLiteral("Book Now — Booked alpha beta"));
    add({older, newer});

    model.setSelectedID(older.id);
    model.applyFind(QStringLiteral("alpha"));
    // Both entries match here, so the older one stays selected even though a newer one is visible.
    EXPECT_EQ(model.selectedID(), older.id);

    model.applyFind(QStringLiteral("beta"));
    EXPECT_EQ(model.selectedID(), newer.id);

    model.applyFind(QStringLiteral("gamma"));
    // With no match left the selection is cleared rather than kept on a hidden entry, while the
    // query itself is remembered.
    EXPECT_EQ(model.selectedID(), std::nullopt);
    EXPECT_EQ(model.findQuery(), QStringLiteral("gamma"));
}

// The member watching the newest entry sees the run that ends next; one reading an older entry
// keeps it.
TEST_F(LogsModelTest, ASelectionOnTheNewestEntryFollowsANewEntry)
{
    const LogEntry older = entry(QStringLiteral("Sync Now — Complete"));
    const LogEntry newest = entry(QStringLiteral("Book Now — Nothing to book"));
    add({older, newest});
    model.entryCountChanged();
    model.applyFind(QString());
    // Nothing was selected before, so the newest entry is taken. The rest of the test starts from
    // this state, hence the assertion that stops on failure.
    ASSERT_EQ(model.selectedID(), newest.id);

    const LogEntry booked = entry(QStringLiteral("Book Now — Booked Next"));
    add({booked});
    // The count change is reported before the filter is applied again, as after the other
    // additions in this test. The selection is read only once both calls are done.
    model.entryCountChanged();
    model.applyFind(QString());
    EXPECT_EQ(model.selectedID(), booked.id);

    LogEntry running = entry(QStringLiteral("Sync Now — Running…"));
    // An entry still running does not pull the selection along, even though it is now the newest.
    // The selection stays on the finished booking.
    running.isRunning = true;
    add({running});
    model.entryCountChanged();
    model.applyFind(QString());
    EXPECT_EQ(model.selectedID(), booked.id);

    // With an older entry chosen by hand, the next finished entry must leave the selection alone.
    model.setSelectedID(older.id);
    add({entry(QStringLiteral("Sync Now — Complete"))});
    model.entryCountChanged();
    model.applyFind(QString());
    EXPECT_EQ(model.selectedID(), older.id);
}

TEST_F(LogsModelTest, SelectedEntryIsReadFromTheWholeLog)
{
    const LogEntry hidden = entry(QStringLiteral("Sync Now — Complete"));
    add({hidden});
    model.applyFind(QStringLiteral("nowhere"));
    // The filter matches nothing, so this id belongs to an entry that is not visible. The lookup
    // still finds it, whereas an id absent from the log gives no entry.
    model.setSelectedID(hidden.id);
    ASSERT_TRUE(model.selectedEntry().has_value());
    EXPECT_EQ(model.selectedEntry()->id, hidden.id);
    model.setSelectedID(QUuid::createUuid());
    EXPECT_EQ(model.selectedEntry(), std::nullopt);
}

TEST_F(LogsModelTest, DayLabelsAndTheirOrder)
{
    // This entry is exactly seven days old at 14:00 and gets a full date. The next one, an hour
    // later on the same calendar day, is under seven days old and gets its weekday name, so one
    // day can yield two groups.
    const LogEntry weekOld = entry(QStringLiteral("a"), {}, true, local(1, 8, 14));
    const LogEntry almostWeek = entry(QStringLiteral("b"), {}, true, local(1, 8, 15));
    const LogEntry monday = entry(QStringLiteral("c"), {}, true, local(1, 13, 10));
    const LogEntry yesterdayLate = entry(QStringLiteral("d"), {}, true, local(1, 14, 23));
    const LogEntry todayEarly = entry(QStringLiteral("e"), {}, true, local(1, 15, 1));
    const LogEntry todayLate = entry(QStringLiteral("f"), {}, true, local(1, 15, 8));
    const LogEntry future = entry(QStringLiteral("g"), {}, true, local(1, 17, 9));
    add({weekOld, almostWeek, monday, yesterdayLate, todayEarly, todayLate, future});

    // Today and Yesterday come first, even ahead of the entry dated Friday the 17th, which lies in
    // the future. The other groups follow from newest to oldest.
    EXPECT_EQ(labels(), (QStringList{QStringLiteral("Today"), QStringLiteral("Yesterday"),
                                     QStringLiteral("Friday"), QStringLiteral("Monday"),
                                     QStringLiteral("Wednesday"), QStringLiteral("Jan 8, 2025")}));
    const auto groups = model.groupedEntries();
    // Entries inside a group also run newest first, so 08:00 stands before 01:00.
    EXPECT_EQ(groups.first().entries, (QList<LogEntry>{todayLate, todayEarly}));
    EXPECT_EQ(groups.at(4).entries, QList<LogEntry>{almostWeek});
}

TEST_F(LogsModelTest, ChangesOfTheLogAndTheFieldsAreAnnounced)
{
    int changes = 0;
    // Connected before the first addition so that the log's own change is counted as well.
    QObject::connect(&model, &Model::changed, [&] { ++changes; });
    add({entry(QStringLiteral("Sync Now — Complete"))});
    model.setSelectMode(true);
    model.setSelectMode(true);
    model.setCheckedIDs({logStore.entries().first().id});
    // The addition, the first switch to select mode and the checked ids make three. Setting select
    // mode to the value it already has announces nothing.
    EXPECT_EQ(changes, 3);
}

struct TitleCase
{
    const char *name;
    const char *title;
    const char *base;
};

class BaseTitleTest : public ::testing::TestWithParam<TitleCase>
{};

TEST_P(BaseTitleTest, KeepsWhatStandsBeforeTheFirstSeparator)
{
    EXPECT_EQ(Model::baseTitle(QString::fromUtf8(GetParam().title)),
              QString::fromUtf8(GetParam().base));
}

// The separator is an em dash with a space on both sides. A plain hyphen does not split, a title
// without a separator is returned whole, and a leading separator leaves an empty base.
INSTANTIATE_TEST_SUITE_P(
    Titles, BaseTitleTest,
    ::testing::Values(TitleCase{"warnings", "Sync Now — Complete (warnings)", "Sync Now"},
                      TitleCase{"plain", "App Updated", "App Updated"},
                      TitleCase{"twoSeparators", "A — B — C", "A"},
                      TitleCase{"leadingSeparator", " — Done", ""}, TitleCase{"empty", "", ""},
                      TitleCase{"hyphen", "A - B", "A - B"}),
    [](const auto &testInfo) { return std::string(testInfo.param.name); });

struct IconCase
{
    const char *name;
    const char *summary;
    bool success;
    const char *icon;
    Model::PaletteRole role;
};

class ResultIconTest : public ::testing::TestWithParam<IconCase>
{};

// The summary's wording is looked at first. The success flag only chooses between the green and
// red icons when no wording applies, which is why a cancelled entry stays grey with either flag.
TEST_P(ResultIconTest, WordsDecideBeforeTheSuccessFlag)
{
    const auto &param = GetParam();
    EXPECT_EQ(Model::resultIcon(entry(QString::fromUtf8(param.summary), {}, param.success)),
              (Model::ResultIcon{QString::fromUtf8(param.icon), param.role}));
}

// Shared by the table below so that rows with the same outcome cannot drift apart.
constexpr auto orange = Model::PaletteRole::orange;
constexpr auto grey = Model::PaletteRole::secondaryText;
const char *const problem = "exclamationmark.circle.fill";
const char *const neutral = "minus.circle.fill";

// Two rows fix the matching rules. With a blank after "(warnings)" the text no longer ends in that
// word, so the failed flag decides and the icon is red. "Issues Nothing" contains both kinds of
// wording and comes out orange, so problems are tested before neutral outcomes.
INSTANTIATE_TEST_SUITE_P(
    Summaries, ResultIconTest,
    ::testing::Values(
        IconCase{"warnings", "Sync Now — Complete (warnings)", true, problem, orange},
        IconCase{"warningsThenBlank", "Sync Now — Complete (warnings) ", false, "xmark.circle.fill",
                 Model::PaletteRole::red},
        IconCase{"duprError", "Sync Now — DUPR error", true, problem, orange},
        IconCase{"bookIssues", "Book Missed — Issues", true, problem, orange},
        IconCase{"issuesBeatNothing", "Issues Nothing", true, problem, orange},
        IconCase{"nothing", "Clear Reminders — Nothing to delete", true, neutral, grey},
        IconCase{"cancelledFailed", "Book Now — Cancelled", false, neutral, grey},
        IconCase{"stopped", "Sync Now — Stopped", false, neutral, grey},
        IconCase{"failed", "Sync Now — Failed", false, "xmark.circle.fill",
                 Model::PaletteRole::red},
        IconCase{"running", "Sync Now — Running…", true, "checkmark.circle.fill",
                 Model::PaletteRole::green},
        IconCase{"undoOfCancelled", "Reverted: Book Now — Cancelled", true, neutral, grey},
        IconCase{"cancelledAtThePicker", "Book Now cancelled", true, neutral, grey},
        IconCase{"undoOfCancelledAtThePicker", "Reverted: Book Now cancelled", true, neutral,
                 grey}),
    [](const auto &testInfo) { return std::string(testInfo.param.name); });

// Holds how many items to put in each list of an undo payload, whether settings data is present,
// and the label expected from that mix.
struct RevertCase
{
    const char *name;
    int calendarSnapshots;
    int calendarDeletes;
    int completed;
    int reminderDeletes;
    bool settings;
    const char *label;
};

class RevertLabelTest : public ::testing::TestWithParam<RevertCase>
{};

TEST_P(RevertLabelTest, NamesWhatTheUndoTouches)
{
    const auto &param = GetParam();
    LogUndoPayload payload;
    // Only the number of items matters to the label, so default snapshots and counting strings are
    // enough.
    for (int i = 0; i < param.calendarSnapshots; ++i)
        payload.calendarSnapshots.append(CalendarEventSnapshot{});
    for (int i = 0; i < param.calendarDeletes; ++i)
        payload.calendarItemIdsToDelete.append(QString::number(i));
    for (int i = 0; i < param.completed; ++i)
        payload.completedSessionIds.append(QString::number(i));
    for (int i = 0; i < param.reminderDeletes; ++i)
        payload.reminderItemIdsToDelete.append(QString::number(i));
    if (param.settings)
        payload.settingsData = QByteArray("{}");
    LogEntry item = entry(QStringLiteral("Sync Now — Complete"));
    item.undoPayload = payload;
    EXPECT_EQ(Model::revertLabel(item), QString::fromUtf8(param.label));
}

// Counts are summed per kind: 2 snapshots and 1 deletion read as 3 calendar events, and 1
// completed session and 1 reminder deletion as 2 reminders. Kinds with a count of zero are left
// out, and a payload with nothing in it falls back to the general label.
INSTANTIATE_TEST_SUITE_P(
    Payloads, RevertLabelTest,
    ::testing::Values(RevertCase{"empty", 0, 0, 0, 0, false, "Revert Changes"},
                      RevertCase{"calendar", 2, 1, 0, 0, false, "Revert — 3 calendar events"},
                      RevertCase{"oneReminder", 0, 0, 1, 0, false, "Revert — 1 reminder"},
                      RevertCase{"settings", 0, 0, 0, 0, true, "Revert — title format setting"},
                      RevertCase{"all", 2, 1, 1, 1, true,
                                 "Revert — 3 calendar events, 2 reminders, title format setting"}),
    [](const auto &testInfo) { return std::string(testInfo.param.name); });

TEST(LogsEntryText, NoPayloadAndShareText)
{
    // An entry without a payload gets the same label as one whose payload is empty.
    EXPECT_EQ(Model::revertLabel(entry(QStringLiteral("x"))), QStringLiteral("Revert Changes"));
    const LogEntry item = entry(QStringLiteral("Sync Now — Complete"), {}, true, local(1, 15, 9));
    // ICU writes a narrow no-break space before "AM".
    EXPECT_EQ(Model::entryShareText(item, locale, zone).replace(QChar(0x202F), QLatin1Char(' ')),
              QStringLiteral("[Jan 15, 2025, 9:00 AM] Sync Now — Complete\n\n"));
}

// Starts from a default summary and lets the callback change only the fields a case is about. The
// comparison covers the whole summary, so a field the parser sets unexpectedly also fails the
// case.
SyncSummary summaryWith(const std::function<void(SyncSummary &)> &set)
{
    SyncSummary summary;
    set(summary);
    return summary;
}

struct ParseCase
{
    const char *name;
    const char *output;
    SyncSummary expected;
};

class ParseSummaryTest : public ::testing::TestWithParam<ParseCase>
{};

TEST_P(ParseSummaryTest, ReadsSectionsAndProblemLines)
{
    EXPECT_EQ(Model::parseSummary(QString::fromUtf8(GetParam().output)), GetParam().expected);
}

// A later "Done." line replaces the earlier counts of its section: after "4 added" the removed and
// skipped counts are unset again. In the same way a cached DUPR line withdraws the fresh state.
// Numbers must be plain digits that fit an int, so an Arabic-Indic digit and 99999999999 both
// leave the count unset. Lines may end in either newline style.
INSTANTIATE_TEST_SUITE_P(
    Outputs, ParseSummaryTest,
    ::testing::Values(
        ParseCase{"empty", "", {}}, ParseCase{"blankLines", "  \n\t\r\n ", {}},
        ParseCase{
            "presentSync",
            "Fetching…\n  ⚠️ Reservation fetch failed: timeout\n⚠️ Schedule fetch failed "
            "for North: 500\n⚠️ Reservation fetch failed: timeout",
            summaryWith([](SyncSummary &s) {
                // Three warning lines give two results: indentation is trimmed, the repeated text
                // is dropped, and the order of first appearance is kept.
                s.warningLines = {QStringLiteral("⚠️ Reservation fetch failed: timeout"),
                                  QStringLiteral("⚠️ Schedule fetch failed for North: 500")};
            })},
        ParseCase{"duprUpdated", "[DUPR] Updated — Singles: 3.512, Doubles: 3.8\n[DUPR] Updated",
                  summaryWith([](SyncSummary &s) {
                      // The second, bare "Updated" line keeps the ratings read from the first.
                      s.duprFresh = true;
                      s.duprRatings = QStringLiteral("Singles: 3.512, Doubles: 3.8");
                  })},
        ParseCase{"duprCachedLater", "[DUPR] Updated\n[DUPR] cached ratings", {}},
        ParseCase{"duprProblems", "[DUPR] ⚠️ first\n[DUPR] ⚠️ second",
                  summaryWith([](SyncSummary &s) {
                      // Several DUPR problems are joined by line breaks in their own field and do
                      // not appear among the general warnings.
                      s.duprError = QStringLiteral("⚠️ first\n⚠️ second");
                  })},
        ParseCase{"calendar",
                  "[Calendar] Done. 3 added\n[Calendar] Removed 2 events\n[Calendar] Removed\n"
                  "[Calendar] removed 9\n[Calendar] ❌ save failed\n❌ save failed",
                  summaryWith([](SyncSummary &s) {
                      s.calendarAdded = 3;
                      // Comes from "Removed 2 events". The bare "Removed" does not clear it, and
                      // the lowercase "removed 9" is not recognised.
                      s.calendarRemoved = 2;
                      // The section prefix decides where a failure goes: with "[Calendar]" it is
                      // kept, prefix included, as a warning, and without one it counts as an
                      // error.
                      s.warningLines = {QStringLiteral("[Calendar] ❌ save failed")};
                      s.errorLines = {QStringLiteral("❌ save failed")};
                  })},
        ParseCase{"calendarDoneResets", "[Calendar] Done. 3 added\n[Calendar] Done. up to date",
                  summaryWith([](SyncSummary &s) { s.calendarUpToDate = true; })},
        ParseCase{"reminders",
                  "[Reminders] Done. 5 added, 1 removed, 2 skipped\r\n[Reminders] Done. 4 added",
                  summaryWith([](SyncSummary &s) { s.remindersAdded = 4; })},
        ParseCase{"remindersAll", "[Reminders] Done. 5 added, 1 removed, 2 skipped",
                  summaryWith([](SyncSummary &s) {
                      s.remindersAdded = 5;
                      s.remindersRemoved = 1;
                      s.remindersSkipped = 2;
                  })},
        ParseCase{
            "badNumbers", "[Calendar] Done. ٣ added\n[Reminders] Done. 99999999999 added", {}}),
    [](const auto &testInfo) { return std::string(testInfo.param.name); });

} // namespace

namespace {

// One summary feeds both value functions, so a row checks the calendar and the reminder text
// together.
struct PillCase
{
    const char *name;
    SyncSummary summary;
    const char *calendar;
    const char *reminders;
};

class LogsPillValues : public ::testing::TestWithParam<PillCase>
{};

TEST_P(LogsPillValues, JoinThePartsWithTwoSpaces)
{
    EXPECT_EQ(LogsSettingsViewModel::calendarValue(GetParam().summary),
              QString::fromUtf8(GetParam().calendar));
    EXPECT_EQ(LogsSettingsViewModel::remindersValue(GetParam().summary),
              QString::fromUtf8(GetParam().reminders));
}

// An overload of the callback version above, as both unnamed namespaces in one source file are the
// same namespace. An empty optional means the count was not reported, which differs from a
// reported zero.
SyncSummary summaryWith(std::optional<int> calendarAdded, std::optional<int> calendarRemoved,
                        bool upToDate, std::optional<int> remindersAdded,
                        std::optional<int> remindersRemoved, std::optional<int> remindersSkipped)
{
    SyncSummary summary;
    summary.calendarAdded = calendarAdded;
    summary.calendarRemoved = calendarRemoved;
    summary.calendarUpToDate = upToDate;
    summary.remindersAdded = remindersAdded;
    summary.remindersRemoved = remindersRemoved;
    summary.remindersSkipped = remindersSkipped;
    return summary;
}

// Zero and unreported counts are both left out of the text. When no part remains, the calendar
// reads "Up to date" even without the flag, while reminders read "No changes". The flag also hides
// a removal count of 2. Removals use a true minus sign, not a hyphen, and skipped items carry no
// sign.
INSTANTIATE_TEST_SUITE_P(
    Pills, LogsPillValues,
    ::testing::Values(PillCase{"UpToDateWinsOverRemoved", summaryWith(0, 2, true, 0, {}, {}),
                               "Up to date", "No changes"},
                      PillCase{"AddedAndRemoved", summaryWith(3, 1, false, 2, {}, 1),
                               "+3 added  −1 removed", "+2 added  1 skipped"},
                      PillCase{"NothingCounted", summaryWith(0, {}, false, {}, 4, {}), "Up to date",
                               "−4 removed"}),
    [](const auto &param) { return std::string(param.param.name); });

TEST(LogsIssueCount, SingularOnlyForOne)
{
    SyncSummary summary;
    summary.warningLines = {QStringLiteral("⚠️ a")};
    EXPECT_EQ(LogsSettingsViewModel::issueCount(summary), QStringLiteral("1 issue"));
    // Warnings and errors are added together, so one of each makes two and switches to the plural.
    summary.errorLines = {QStringLiteral("❌ b")};
    EXPECT_EQ(LogsSettingsViewModel::issueCount(summary), QStringLiteral("2 issues"));
}

} // namespace
