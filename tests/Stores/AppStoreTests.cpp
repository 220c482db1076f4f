/*
 * Runs an AppStore over a settings file in a temporary home and a clock that the tests control,
 * and checks what it keeps, what it reads back and what it announces. Stored values go in through
 * the UserDefaults object before a store is built, since a store reads them when it is
 * constructed; a second store over the same object then shows what the first one persisted. The
 * other tests work on state held in memory: running tasks and their label, the page history and
 * the stepping through find matches. The parameterized suite near the end takes one property at a
 * time and checks its change signal.
 */
#include "Platform/UserDefaults.h"
#include "Stores/AppStore.h"
#include "Stores/PropertyChange.h"
#include "support/ManualClock.h"
#include "support/TemporaryHome.h"
#include "support/TestFiles.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class AppStoreTest : public ::testing::Test
{
protected:
    // Dates are stored as seconds since the epoch in a double. Dividing by 1000.0 and not 1000
    // keeps the milliseconds: 1,735,729,200,500 ms becomes 1735729200.5.
    static double secondsOf(const QDateTime &date) { return date.toMSecsSinceEpoch() / 1000.0; }

    // Members are built in this order, and the later ones need the earlier: the settings path
    // comes from the home, and the reference time from the clock.
    TemporaryHome home;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    ManualClock clock;
    // Taken once per test. The dates a store records can be compared with it exactly because
    // nothing in these tests moves the clock.
    QDateTime now = clock.now();
};

TEST_F(AppStoreTest, FirstLaunchStartsEmpty)
{
    const AppStore store(defaults, clock);
    EXPECT_FALSE(store.lastSyncDate());
    EXPECT_FALSE(store.lastBookDate());
    EXPECT_TRUE(store.recentSyncDates().isEmpty());
    EXPECT_EQ(store.syncsInPastHour(now), 0);
    EXPECT_FALSE(store.activityLabel());
    EXPECT_EQ(store.settingsSelectedTab(), SettingsTab::general);
    EXPECT_TRUE(store.settingsBackStack().isEmpty());
    EXPECT_TRUE(store.settingsForwardStack().isEmpty());
}

// A full or broken config disk: the sync's date is kept in memory only, which the panel must not
// pass off as saved.
TEST_F(AppStoreTest, ASettingsFileThatCannotBeWrittenIsAStorageProblem)
{
    // A plain file sits where the settings path needs a folder, so creating the folder fails
    // whatever rights the test runs with.
    ASSERT_TRUE(TestFiles::write(home.filePath(QStringLiteral("blocked")), "not a folder"));
    UserDefaults unwritable(home.filePath(QStringLiteral("blocked/defaults.json")));
    AppStore store(unwritable, clock);
    QSignalSpy changes(&store, &AppStore::storageProblemChanged);
    EXPECT_FALSE(store.storageProblem());

    store.recordSync();

    // QSignalSpy's wait counts only signals that arrive while it waits, so the report has to come
    // through the event loop after recordSync has returned, here within five seconds.
    ASSERT_TRUE(changes.wait(5000));
    ASSERT_TRUE(store.storageProblem().has_value());
    EXPECT_TRUE(store.storageProblem()->contains(QStringLiteral("Couldn't create the folder")));
}

TEST_F(AppStoreTest, StoredDatesAreTakenOnlyWhenPositiveNumbers)
{
    struct Case
    {
        const char *name;
        QJsonValue stored;
        std::optional<QDateTime> expected;
    };
    // A date is taken from a positive number and keeps its half second. Zero, a negative number
    // and digits given as text read as no date, and so does 1e300, which is positive but lies
    // beyond what a QDateTime can hold.
    const QList<Case> cases = {
        {"a time", 1'735'729'200.5, QDateTime::fromMSecsSinceEpoch(1'735'729'200'500, Qt::UTC)},
        {"zero", 0, std::nullopt},
        {"negative", -5, std::nullopt},
        {"text", QStringLiteral("1735729200"), std::nullopt},
        {"beyond any calendar", 1e300, std::nullopt},
    };
    for (const Case &testCase : cases) {
        // Both keys get the same value because both dates follow the same rule. The store is built
        // inside the loop, after the values are in place, as that is when it reads them.
        defaults.setValue(AppStore::lastSyncDateKey, testCase.stored);
        defaults.setValue(AppStore::lastBookDateKey, testCase.stored);
        const AppStore store(defaults, clock);
        EXPECT_EQ(store.lastSyncDate(), testCase.expected) << testCase.name;
        EXPECT_EQ(store.lastBookDate(), testCase.expected) << testCase.name;
    }
}

TEST_F(AppStoreTest, RecentSyncDatesFallBackToTheLastSyncUnlessAllAreNumbers)
{
    // This date stays stored through the whole loop, so a case that yields it shows that the list
    // itself was rejected.
    const QDateTime lastSync = now.addSecs(-600);
    defaults.setReal(AppStore::lastSyncDateKey, secondsOf(lastSync));
    struct Case
    {
        const char *name;
        QJsonValue stored;
        QList<QDateTime> expected;
    };
    // One element that is no number discards the whole list, not just that element. An empty list
    // is a valid answer and does not fall back. The entry three days old survives because reading
    // does not prune; recordSync does that.
    const QList<Case> cases = {
        {"missing", QJsonValue(), {lastSync}},
        {"a text among numbers", QJsonArray{secondsOf(now), QStringLiteral("x")}, {lastSync}},
        {"not a list", secondsOf(now), {lastSync}},
        {"empty list", QJsonArray{}, {}},
        {"old and new, kept whole",
         QJsonArray{secondsOf(now.addDays(-3)), secondsOf(now.addSecs(-60))},
         {now.addDays(-3), now.addSecs(-60)}},
    };
    for (const Case &testCase : cases) {
        defaults.setValue(AppStore::recentSyncDatesKey, testCase.stored);
        const AppStore store(defaults, clock);
        EXPECT_EQ(store.recentSyncDates(), testCase.expected) << testCase.name;
    }
}

TEST_F(AppStoreTest, SyncsInPastHourCountsEntriesUnderAnHourOld)
{
    // The hour's edge is exclusive: an entry exactly 3,600 s old no longer counts, while one of
    // 3,599 s does. Entries outside the hour stay in the list of four and are merely not counted.
    defaults.setValue(AppStore::recentSyncDatesKey,
                      QJsonArray{secondsOf(now.addSecs(-3600)), secondsOf(now.addSecs(-3599)),
                                 secondsOf(now.addSecs(-7200)), secondsOf(now.addSecs(120))});
    const AppStore store(defaults, clock);
    EXPECT_EQ(store.recentSyncDates().size(), 4);
    EXPECT_EQ(store.syncsInPastHour(now), 2); // 3,599 s old and the one in the future
}

TEST_F(AppStoreTest, LaunchSyncLimitIsAtLeastOne)
{
    AppStore store(defaults, clock);
    // A limit of 0 or -3 is raised to 1, so with no sync in the past hour the launch sync may
    // still run.
    EXPECT_TRUE(store.canRunLaunchSync(0, now));
    EXPECT_TRUE(store.canRunLaunchSync(-3, now));
    store.recordSync();
    // One sync has now been counted. The three limits all work as 1, and 1 is not below 1; a limit
    // of 2 leaves room for one more.
    for (const int limit : {-3, 0, 1})
        EXPECT_FALSE(store.canRunLaunchSync(limit, now)) << limit;
    EXPECT_TRUE(store.canRunLaunchSync(2, now));
    // Exactly an hour later the recorded sync has dropped out of the count, so a limit of 1 allows
    // a launch sync again.
    EXPECT_TRUE(store.canRunLaunchSync(1, now.addSecs(3600)));
}

TEST_F(AppStoreTest, RecordSyncDropsOldEntriesAndPersists)
{
    // Ages of 4,000 s, 100 s and -500 s. Recording a sync drops the first as older than an hour
    // and keeps the other two; a date ahead of the clock counts as recent.
    const QDateTime old = now.addSecs(-4000);
    const QDateTime recent = now.addSecs(-100);
    const QDateTime ahead = now.addSecs(500);
    defaults.setValue(AppStore::recentSyncDatesKey,
                      QJsonArray{secondsOf(old), secondsOf(recent), secondsOf(ahead)});
    AppStore store(defaults, clock);
    QSignalSpy lastSyncChanges(&store, &AppStore::lastSyncDateChanged);

    store.recordSync();
    EXPECT_EQ(store.lastSyncDate(), now);
    // The new date is appended and the list is not sorted, which is why the entry 500 s ahead
    // stands before the present one.
    EXPECT_EQ(store.recentSyncDates(), QList<QDateTime>({recent, ahead, now}));
    EXPECT_EQ(lastSyncChanges.size(), 1);
    EXPECT_EQ(defaults.real(AppStore::lastSyncDateKey), secondsOf(now));

    const AppStore reloaded(defaults, clock);
    EXPECT_EQ(reloaded.recentSyncDates(), QList<QDateTime>({recent, ahead, now}));
    EXPECT_EQ(reloaded.lastSyncDate(), now);
}

TEST_F(AppStoreTest, RecordBookNowRanStoresNow)
{
    AppStore store(defaults, clock);
    store.recordBookNowRan();
    EXPECT_EQ(store.lastBookDate(), now);
    EXPECT_EQ(AppStore(defaults, clock).lastBookDate(), now);
}

// The kinds are switched on from the weakest to the strongest and none is switched off again, so
// each new label proves that its kind outranks those before it: booking, countdown, missed
// sessions, syncing, sync phase.
TEST_F(AppStoreTest, ActivityLabelTakesTheFirstRunningKind)
{
    AppStore store(defaults, clock);
    store.setIsBooking(true);
    EXPECT_EQ(store.activityLabel(), QStringLiteral("Booking…"));
    // An empty countdown is still a countdown that is set. It replaces the booking text with an
    // empty label and does not fall back to it.
    store.setBookNowCountdown(QString());
    EXPECT_EQ(store.activityLabel(), QString());
    store.setIsBookingMissed(true);
    EXPECT_EQ(store.activityLabel(), QStringLiteral("Booking missed sessions…"));
    store.setIsSyncing(true);
    EXPECT_EQ(store.activityLabel(), QStringLiteral("Syncing…"));
    store.setSyncPhaseLabel(QStringLiteral("Fetching schedule…"));
    EXPECT_EQ(store.activityLabel(), QStringLiteral("Fetching schedule…"));
}

TEST_F(AppStoreTest, StopSyncCancelsAndResets)
{
    AppStore store(defaults, clock);
    // The store gets a copy of this token. Copies share their state, so a cancellation made
    // through the store is visible here even after the store has let go of its own copy.
    const CancellationToken sync;
    store.syncTask = sync;
    store.setIsSyncing(true);
    store.setSyncPhaseLabel(QStringLiteral("Syncing Calendar…"));
    store.setSyncProgress(0.65);

    store.stopSync();
    EXPECT_TRUE(sync.isCancelled());
    EXPECT_FALSE(store.syncTask);
    EXPECT_FALSE(store.isSyncing());
    EXPECT_FALSE(store.syncPhaseLabel());
    EXPECT_EQ(store.syncProgress(), 0);
    // A second stop finds no task and must simply return.
    store.stopSync();
}

TEST_F(AppStoreTest, CancelBookNowCancelsAndResets)
{
    AppStore store(defaults, clock);
    const CancellationToken booking;
    store.bookNowTask = booking;
    store.setIsBooking(true);
    store.setBookNowCountdown(QStringLiteral("Booking in 0:42"));

    store.cancelBookNow();
    EXPECT_TRUE(booking.isCancelled());
    EXPECT_FALSE(store.bookNowTask);
    EXPECT_FALSE(store.isBooking());
    EXPECT_FALSE(store.bookNowCountdown());
}

TEST_F(AppStoreTest, PageHistoryRecordsSelectionsAndSteps)
{
    AppStore store(defaults, clock);
    // Selecting the page already shown is no step and leaves the history alone. Going back with an
    // empty history likewise changes neither the page nor the forward stack.
    store.setSettingsSelectedTab(SettingsTab::general);
    EXPECT_TRUE(store.settingsBackStack().isEmpty());

    store.settingsGoBack();
    EXPECT_EQ(store.settingsSelectedTab(), SettingsTab::general);
    EXPECT_TRUE(store.settingsForwardStack().isEmpty());

    store.setSettingsSelectedTab(SettingsTab::calendar);
    store.setSettingsSelectedTab(SettingsTab::logs);
    EXPECT_EQ(store.settingsBackStack(),
              AppStore::Tabs({SettingsTab::general, SettingsTab::calendar}));

    // Both stacks grow at their end. Stepping back from logs and then from calendar pushes them in
    // that order, so calendar is last and is the one the next step forward takes.
    store.settingsGoBack();
    store.settingsGoBack();
    EXPECT_EQ(store.settingsSelectedTab(), SettingsTab::general);
    EXPECT_TRUE(store.settingsBackStack().isEmpty());
    EXPECT_EQ(store.settingsForwardStack(),
              AppStore::Tabs({SettingsTab::logs, SettingsTab::calendar}));

    store.settingsGoForward();
    EXPECT_EQ(store.settingsSelectedTab(), SettingsTab::calendar);
    EXPECT_EQ(store.settingsBackStack(), AppStore::Tabs({SettingsTab::general}));
    EXPECT_EQ(store.settingsForwardStack(), AppStore::Tabs({SettingsTab::logs}));

    // A fresh selection pushes the page being left, calendar, on the back stack and empties the
    // forward stack, so the step forward after it has nowhere to go.
    store.setSettingsSelectedTab(SettingsTab::bookNow);
    EXPECT_TRUE(store.settingsForwardStack().isEmpty());
    EXPECT_EQ(store.settingsBackStack(),
              AppStore::Tabs({SettingsTab::general, SettingsTab::calendar}));
    store.settingsGoForward();
    EXPECT_EQ(store.settingsSelectedTab(), SettingsTab::bookNow);
}

TEST_F(AppStoreTest, SelectAdjacentClampsWithinTheList)
{
    AppStore store(defaults, clock);
    const AppStore::Tabs tabs = {
        SettingsTab::general,  SettingsTab::reminders,  SettingsTab::calendar,
        SettingsTab::bookNow,  SettingsTab::bookMissed, SettingsTab::logs,
        SettingsTab::whatsNew, SettingsTab::contact,    SettingsTab::upcoming};

    // One step before the first entry is clamped to the first. As the page does not change,
    // nothing is added to the history.
    store.settingsSelectAdjacent(-1, tabs);
    EXPECT_EQ(store.settingsSelectedTab(), SettingsTab::general);
    EXPECT_TRUE(store.settingsBackStack().isEmpty());

    store.settingsSelectAdjacent(1, tabs);
    EXPECT_EQ(store.settingsSelectedTab(), SettingsTab::reminders);
    EXPECT_EQ(store.settingsBackStack(), AppStore::Tabs({SettingsTab::general}));

    // The jump makes the back stack general, reminders. The step past the last entry is clamped
    // and must not add a third.
    store.setSettingsSelectedTab(SettingsTab::upcoming);
    store.settingsSelectAdjacent(1, tabs);
    EXPECT_EQ(store.settingsSelectedTab(), SettingsTab::upcoming);
    EXPECT_EQ(store.settingsBackStack().size(), 2);

    // A page that is not in the given list has no neighbours there, so the selection stays; an
    // empty list gives the same result.
    store.settingsSelectAdjacent(1, {SettingsTab::general, SettingsTab::logs});
    store.settingsSelectAdjacent(1, {});
    EXPECT_EQ(store.settingsSelectedTab(), SettingsTab::upcoming);
}

TEST_F(AppStoreTest, StepFindWrapsThroughTheMatches)
{
    AppStore store(defaults, clock);
    store.settingsFindTargets = {
        {QStringLiteral("c"), {{QStringLiteral("Book Missed")}, 30}},
        {QStringLiteral("a"), {{QStringLiteral("Book Now")}, 10}},
        {QStringLiteral("b"), {{QStringLiteral("book later")}, 20}},
        {QStringLiteral("x"), {{QStringLiteral("Weekly Schedule")}, 0}},
    };
    // The query is matched without its outer spaces and without regard to case, so it finds both
    // "Book Now" and "book later" but not "Weekly Schedule".
    store.setSettingsFindQuery(QStringLiteral(" BOOK "));
    EXPECT_EQ(store.settingsFindMatches(),
              QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));

    struct Case
    {
        std::optional<QString> current;
        int step;
        QString expected;
    };
    // Steps wrap at both ends: one after c is a, one before a is c. With no current match, or one
    // such as x that is not among the matches, a step back starts at the last match and any other
    // step at the first.
    const QList<Case> cases = {
        {QStringLiteral("c"), 1, QStringLiteral("a")},
        {QStringLiteral("a"), -1, QStringLiteral("c")},
        {QStringLiteral("a"), 1, QStringLiteral("b")},
        {std::nullopt, 1, QStringLiteral("a")},
        {std::nullopt, 0, QStringLiteral("a")},
        {std::nullopt, -1, QStringLiteral("c")},
        {QStringLiteral("x"), -1, QStringLiteral("c")},
    };
    for (const Case &testCase : cases) {
        store.setSettingsFindCurrentId(testCase.current);
        store.stepFind(testCase.step);
        EXPECT_EQ(store.settingsFindCurrentId(), testCase.expected)
            << testCase.current.value_or(QStringLiteral("none")).toStdString() << " "
            << testCase.step;
    }

    // Once an ordered list is set it takes the place of the matches worked out from the targets.
    // The current id is c from the last case, which this list lacks, so the step lands on its
    // first entry.
    store.settingsFindOrderedMatches = QStringList{QStringLiteral("entry-2")};
    store.stepFind(1);
    EXPECT_EQ(store.settingsFindCurrentId(), QStringLiteral("entry-2"));

    // A list that is set but empty means no matches. The step clears the current id and does not
    // return to the targets.
    store.settingsFindOrderedMatches = QStringList();
    store.stepFind(1);
    EXPECT_FALSE(store.settingsFindCurrentId());
}

class AppStoreChangeTest : public AppStoreTest, public ::testing::WithParamInterface<PropertyChange>
{};

TEST_P(AppStoreChangeTest, AnnouncesOnlyARealChange)
{
    AppStore store(defaults, clock);
    expectAnnouncedOnlyOnChange(store, GetParam());
}

// Keeps the exact type in the QVariant, so that an optional text arrives as that optional and not
// as a bare string.
template<typename T>
QVariant variant(T value)
{
    return QVariant::fromValue(std::move(value));
}

// A value here must differ from what a new store holds, or there would be no change to announce;
// the page starts at general, for instance, so logs is used.
INSTANTIATE_TEST_SUITE_P(
    Properties, AppStoreChangeTest,
    ::testing::Values(
        PropertyChange{"isSyncing", [] { return variant(true); }},
        PropertyChange{"isBooking", [] { return variant(true); }},
        PropertyChange{"isBookingMissed", [] { return variant(true); }},
        PropertyChange{"syncPhaseLabel",
                       [] { return variant(AppStore::OptionalText(QStringLiteral("Fetching"))); }},
        PropertyChange{"syncProgress", [] { return variant(0.5); }},
        PropertyChange{"bookNowCountdown",
                       [] { return variant(AppStore::OptionalText(QStringLiteral("0:30"))); }},
        PropertyChange{"hasMissedSessions", [] { return variant(true); }},
        PropertyChange{"missedSessionsNextETA",
                       [] { return variant(AppStore::OptionalText(QStringLiteral("Tomorrow"))); }},
        PropertyChange{"settingsSelectedTab", [] { return variant(SettingsTab::logs); }},
        PropertyChange{"settingsFindVisible", [] { return variant(true); }},
        PropertyChange{"settingsFindQuery", [] { return variant(QStringLiteral("sync")); }},
        PropertyChange{"settingsFindCurrentId",
                       [] { return variant(AppStore::OptionalText(QStringLiteral("general"))); }},
        PropertyChange{"settingsHighlight",
                       [] {
                           return variant(
                               AppStore::OptionalHighlight(AppStore::SettingsHighlight::homeClub));
                       }}),
    propertyChangeName);

// The clock stands still, so the second call of each pair stores an equal date and sends no
// signal. The sync list still takes both entries, which is why the hour's count is 2.
TEST_F(AppStoreTest, RecordingAtTheSameInstantAnnouncesTheDatesOnce)
{
    AppStore store(defaults, clock);
    QSignalSpy syncDates(&store, &AppStore::lastSyncDateChanged);
    QSignalSpy bookDates(&store, &AppStore::lastBookDateChanged);
    store.recordSync();
    store.recordSync();
    store.recordBookNowRan();
    store.recordBookNowRan();
    EXPECT_EQ(syncDates.size(), 1);
    EXPECT_EQ(bookDates.size(), 1);
    EXPECT_EQ(store.syncsInPastHour(now), 2);
}

} // namespace
