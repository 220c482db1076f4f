/*
 * Checks the menu bar panel's view model: the row texts and enabled states it derives from app
 * state, preferences and updater, and what clicks and showings pass on. State flows in through the
 * fixture's shared objects, and actions come out at a recording engine whose counters and lists
 * the tests read. Showing the panel starts a background update check, a refresh of the missed
 * sessions and, when its conditions hold, the launch sync. The panel has two faces, the menu and
 * the Book Missed picker, and the picker opens asynchronously, so those tests let the event loop
 * run before they look at it.
 */
#include "ViewModels/Shell/ShellFixture.h"

#include "Services/Sync/SyncService.h"
#include "ViewModels/BookingFlow/BookMissedPickerViewModel.h"
#include "ViewModels/MenuBarViewModel.h"
#include "support/BookingSessions.h"

#include <QCoroTask>
#include <QTest>

#include <functional>

namespace {

class MenuBarViewModelTest : public ShellFixture
{
protected:
    // A fixed locale and time zone keep the expected date texts the same on every machine.
    MenuBarViewModel::Formatting formatting{QStringLiteral("en_US"), QStringLiteral("UTC")};
    RecordingMenuBarEngine engine;
    // The model takes the engine and the formatting declared above it. Members are built in order
    // of declaration, so it has to stay last.
    MenuBarViewModel model{appState, config, updater, defaults, engine, clock, formatting};
};

// The rows as the panel shows them.
// Texts as UTF-8; no Book Missed caption is a null pointer.
struct Rows
{
    const char *syncCaption;
    const char *sync;
    const char *bookNowCaption;
    const char *bookNow;
    const char *bookMissedCaption;
    const char *bookMissed;
    const char *update;
    bool syncEnabled;
    bool togglesEnabled;
    bool bookNowEnabled;
    bool bookMissedEnabled;
    bool updateEnabled;
};

struct PanelCase
{
    const char *name;
    // The preferences are passed along with the state because some rows depend on the side
    // switches and on the store's failure signal.
    std::function<void(AppStore &, UserDefaults &, FakeUpdaterStatus &)> arrange;
    Rows rows;
};

class PanelStateTest : public MenuBarViewModelTest, public ::testing::WithParamInterface<PanelCase>
{};

TEST_P(PanelStateTest, RowsFollowTheAppState)
{
    GetParam().arrange(appState, defaults, updater);
    const Rows &expected = GetParam().rows;
    // Decodes as UTF-8 because the expected texts hold characters such as the ellipsis.
    const auto text = [](const char *utf8) { return QString::fromUtf8(utf8); };
    EXPECT_EQ(model.lastSyncLabel(), text(expected.syncCaption));
    EXPECT_EQ(model.syncRowText(), text(expected.sync));
    EXPECT_EQ(model.lastBookLabel(), text(expected.bookNowCaption));
    EXPECT_EQ(model.bookNowRowText(), text(expected.bookNow));
    // The null check is needed because fromUtf8 turns a null pointer into a null string, which is
    // not the same as having no caption.
    EXPECT_EQ(model.bookMissedCaption(), expected.bookMissedCaption
                                             ? std::optional(text(expected.bookMissedCaption))
                                             : std::nullopt);
    EXPECT_EQ(model.bookMissedRowText(), text(expected.bookMissed));
    EXPECT_EQ(model.updateRowText(), text(expected.update));
    EXPECT_EQ(model.syncEnabled(), expected.syncEnabled);
    EXPECT_EQ(model.togglesEnabled(), expected.togglesEnabled);
    EXPECT_EQ(model.bookNowEnabled(), expected.bookNowEnabled);
    EXPECT_EQ(model.bookMissedEnabled(), expected.bookMissedEnabled);
    EXPECT_EQ(model.updateRowEnabled(), expected.updateEnabled);
}

INSTANTIATE_TEST_SUITE_P(
    Panel, PanelStateTest,
    ::testing::
        Values(PanelCase{"Idle",
                         [](AppStore &, UserDefaults &, FakeUpdaterStatus &) {},
                         {"Never synced", "Sync", "Never ran", "Book Now", nullptr, "Book Missed",
                          "Check for Updates…", true, true, true, false, true}},
               PanelCase{"AfterRuns",
                         [](AppStore &state, UserDefaults &, FakeUpdaterStatus &) {
                             // Both stamps come from the manual clock, which stands at noon UTC on
                             // January 1, 2025. The expected texts have a narrow no-break space
                             // (U+202F) before PM, as the locale data writes it; an ordinary space
                             // would not match.
                             state.recordSync();
                             state.recordBookNowRan();
                             // The caption depends on this text alone: it appears although no
                             // missed sessions are reported, and the row stays disabled.
                             state.setMissedSessionsNextETA(QStringLiteral("Next opens in 2h"));
                         },
                         {"Last synced: Jan 1, 2025, 12:00\u202fPM", "Sync",
                          "Last ran: Jan 1, 2025, 12:00\u202fPM", "Book Now", "Next opens in 2h",
                          "Book Missed", "Check for Updates…", true, true, true, false, true}},
               PanelCase{"AfterASyncWhoseCalendarWritesFailed",
                         [](AppStore &state, UserDefaults &, FakeUpdaterStatus &) {
                             state.recordSync();
                             // The sync was recorded just before, yet the problem text takes the
                             // place of the "Last synced" caption.
                             state.setSyncWriteProblem(QStringLiteral(
                                 "Calendar: 2 change(s) could not be written: No space left on "
                                 "device"));
                         },
                         {"Last sync incomplete. Calendar: 2 change(s) could not be written: No "
                          "space left on device",
                          "Sync", "Never ran", "Book Now", nullptr, "Book Missed",
                          "Check for Updates…", true, true, true, false, true}},
               PanelCase{"AfterASyncWhoseSettingsCouldNotBeSaved",
                         [](AppStore &state, UserDefaults &defaults, FakeUpdaterStatus &) {
                             state.recordSync();
                             // Emits the store's signal directly, so the case needs no disk that
                             // is really full. The message outranks the time of the recorded sync.
                             Q_EMIT defaults.storeFailed(QStringLiteral("No space left on device"));
                         },
                         {"Settings and log not saved: No space left on device", "Sync",
                          "Never ran", "Book Now", nullptr, "Book Missed", "Check for Updates…",
                          true, true, true, false, true}},
               PanelCase{"SyncingBeforeItsFirstPhase",
                         [](AppStore &state, UserDefaults &, FakeUpdaterStatus &) {
                             // Without a phase label the caption keeps its idle text. The sync row
                             // turns into Stop and stays enabled, while the switches and both
                             // booking rows are disabled.
                             state.setIsSyncing(true);
                         },
                         {"Never synced", "Stop", "Never ran", "Book Now", nullptr, "Book Missed",
                          "Check for Updates…", true, false, false, false, true}},
               PanelCase{"SyncingWithAPhase",
                         [](AppStore &state, UserDefaults &defaults, FakeUpdaterStatus &) {
                             // With both sides off the sync row would be disabled, as in
                             // BothSidesOff below. It is enabled here because a running sync must
                             // remain stoppable.
                             defaults.setBoolean(QStringLiteral("syncCalendar"), false);
                             defaults.setBoolean(QStringLiteral("syncReminders"), false);
                             state.setIsSyncing(true);
                             state.setSyncPhaseLabel(QStringLiteral("Refreshing DUPR…"));
                         },
                         {"Refreshing DUPR…", "Stop", "Never ran", "Book Now", nullptr,
                          "Book Missed", "Check for Updates…", true, false, false, false, true}},
               PanelCase{"BothSidesOff",
                         [](AppStore &, UserDefaults &defaults, FakeUpdaterStatus &) {
                             // Nothing is left to sync, so the sync row is disabled; the switches
                             // stay enabled so that a side can be turned on again.
                             defaults.setBoolean(QStringLiteral("syncCalendar"), false);
                             defaults.setBoolean(QStringLiteral("syncReminders"), false);
                         },
                         {"Never synced", "Sync", "Never ran", "Book Now", nullptr, "Book Missed",
                          "Check for Updates…", false, true, true, false, true}},
               PanelCase{"BookNowBeforeItsFirstTick",
                         [](AppStore &state, UserDefaults &, FakeUpdaterStatus &) {
                             state.setIsBooking(true);
                             // Missed sessions are waiting, so it is the running Book Now that
                             // disables the Book Missed row. The sync row stays enabled.
                             state.setHasMissedSessions(true);
                         },
                         {"Never synced", "Sync", "Never ran", "Stop", nullptr, "Book Missed",
                          "Check for Updates…", true, false, true, false, true}},
               PanelCase{"BookNowCountdownWhileASyncRuns",
                         [](AppStore &state, UserDefaults &, FakeUpdaterStatus &) {
                             state.setIsBooking(true);
                             state.setBookNowCountdown(QStringLiteral("Booking in 1:05"));
                             // The running sync disables the Book Now row even though that row
                             // shows its own countdown; compare the case above, where it can be
                             // clicked to stop.
                             state.setIsSyncing(true);
                         },
                         {"Never synced", "Stop", "Never ran", "Booking in 1:05", nullptr,
                          "Book Missed", "Check for Updates…", true, false, false, false, true}},
               PanelCase{"MissedSessionsWaiting",
                         [](AppStore &state, UserDefaults &, FakeUpdaterStatus &) {
                             // The one case in which Book Missed is enabled: sessions are waiting
                             // and neither a sync nor a booking runs.
                             state.setHasMissedSessions(true);
                             state.setMissedSessionsNextETA(QStringLiteral("Next opens in 2h"));
                         },
                         {"Never synced", "Sync", "Never ran", "Book Now", nullptr, "Book Missed",
                          "Check for Updates…", true, true, true, true, true}},
               PanelCase{"BookMissedRunning",
                         [](AppStore &state, UserDefaults &, FakeUpdaterStatus &) {
                             state.setHasMissedSessions(true);
                             // The row disables itself while its run lasts. Unlike Book Now, this
                             // run leaves the switches, the sync row and the Book Now row enabled.
                             state.setIsBookingMissed(true);
                         },
                         {"Never synced", "Sync", "Never ran", "Book Now", nullptr, "Booking…",
                          "Check for Updates…", true, true, true, false, true}},
               PanelCase{"UpdateAvailableWhileChecksAreForbidden",
                         [](AppStore &, UserDefaults &, FakeUpdaterStatus &updater) {
                             // Text and enabled state come from separate sources: availability
                             // picks the wording, and permission to check decides whether the row
                             // can be clicked.
                             updater.setAvailable(true);
                             updater.setCanCheck(false);
                         },
                         {"Never synced", "Sync", "Never ran", "Book Now", nullptr, "Book Missed",
                          "Update Available…", true, true, true, false, false}}),
    [](const ::testing::TestParamInfo<PanelCase> &param) { return std::string(param.param.name); });

TEST_F(MenuBarViewModelTest, ADisabledRowIgnoresItsClick)
{
    // Turning both sides off disables the sync row, so the click must not reach the engine.
    defaults.setBoolean(QStringLiteral("syncCalendar"), false);
    defaults.setBoolean(QStringLiteral("syncReminders"), false);
    model.clickSync();
    EXPECT_EQ(engine.syncNowStarts, 0);

    appState.setIsSyncing(true);
    appState.syncTask = CancellationToken();
    // Takes a copy before the click, so the token can still be examined whatever the stop does to
    // the one in appState. Copies share their cancelled state.
    const CancellationToken running = *appState.syncTask;
    // The sides are still off, but with a sync running the same row means Stop and accepts the
    // click.
    model.clickSync();
    EXPECT_TRUE(running.isCancelled());
    EXPECT_FALSE(appState.isSyncing());
}

TEST_F(MenuBarViewModelTest, BookNowWithoutALoginOpensGeneralWithTheLoginHighlighted)
{
    // No login is stored yet. The click leads to the settings page and leaves no booking state
    // behind.
    model.clickBookNow();
    EXPECT_EQ(engine.bookNowStarts, 0);
    EXPECT_FALSE(appState.isBooking());
    EXPECT_EQ(appState.settingsHighlight(), AppStore::SettingsHighlight::velocourCredentials);
    EXPECT_EQ(engine.openedTabs, std::vector<SettingsTab>{SettingsTab::general});

    signIn();
    // The same model picks up the new login without being rebuilt, and this time the run starts.
    model.clickBookNow();
    EXPECT_EQ(engine.bookNowStarts, 1);
}

TEST_F(MenuBarViewModelTest, BookNowClickedDuringItsCountdownStopsIt)
{
    // Nobody is signed in here, so stopping must come before the check for a login; otherwise the
    // click would open the settings.
    appState.setIsBooking(true);
    appState.bookNowTask = CancellationToken();
    appState.setBookNowCountdown(QStringLiteral("Booking in 0:30"));
    model.clickBookNow();
    EXPECT_FALSE(appState.isBooking());
    EXPECT_FALSE(appState.bookNowCountdown());
}

TEST_F(MenuBarViewModelTest, SettingsAndLogsOpenTheirPages)
{
    model.openSettings();
    model.openLogs();
    // The extra parentheses keep the preprocessor from splitting the braced list at its comma.
    EXPECT_EQ(engine.openedTabs,
              (std::vector<SettingsTab>{SettingsTab::general, SettingsTab::logs}));
}

TEST_F(MenuBarViewModelTest, TheSwitchesWriteTheSharedPreferences)
{
    // Switching one side off writes its key and leaves the other alone; reminders were never
    // stored and read as on.
    model.setSyncCalendar(false);
    EXPECT_EQ(defaults.boolean(QStringLiteral("syncCalendar")), false);
    EXPECT_FALSE(model.syncCalendar());
    EXPECT_TRUE(model.syncReminders());
}

// The appear work.

TEST_F(MenuBarViewModelTest, EachShowingChecksForUpdatesAndRefreshesTheMissedState)
{
    model.panelShown();
    EXPECT_EQ(updater.backgroundChecks, 1);
    EXPECT_EQ(engine.missedRefreshes, 1);
    EXPECT_TRUE(model.isRefreshTimerActive());
    // Hiding stops the refresh timer. The next showing counts as a new one, so both counters go
    // from 1 to 2.
    model.panelHidden();
    EXPECT_FALSE(model.isRefreshTimerActive());
    model.panelShown();
    EXPECT_EQ(updater.backgroundChecks, 2);
    EXPECT_EQ(engine.missedRefreshes, 2);
}

TEST_F(MenuBarViewModelTest, LaunchSyncCarriesTheSidesAsStored)
{
    // The login and the preference are both conditions for a launch sync; the skip cases below
    // take them away one at a time.
    signIn();
    config.setSyncOnLaunch(true);
    defaults.setBoolean(QStringLiteral("syncCalendar"), false);
    model.panelShown();
    ASSERT_EQ(engine.launchSyncs.size(), 1U);
    const auto [calendar, reminders] = engine.launchSyncs.front();
    // Builds the title from the recorded pair, which checks the order of the two sides as well:
    // swapped values would read "calendar true, reminders false".
    EXPECT_EQ(SyncService::syncTitle(SyncTrigger::launch, calendar, reminders),
              QStringLiteral("Launch sync (calendar false, reminders true)"));
}

struct SkipCase
{
    const char *name;
    std::function<void(AppStore &, BotConfigStore &, ManualClock &)> arrange;
};

class LaunchSyncSkipTest : public MenuBarViewModelTest,
                           public ::testing::WithParamInterface<SkipCase>
{};

TEST_P(LaunchSyncSkipTest, LeavesNoTraceAndIsTriedAgainAtTheNextShowing)
{
    signIn();
    config.setSyncOnLaunch(true);
    // Runs after the login and the preference are set, so that a case can undo a single condition.
    // Run earlier, the cleared email or password would be written again by signIn().
    GetParam().arrange(appState, config, clock);
    // One case starts with a sync already running, so the state is compared with its earlier value
    // and not with false.
    const bool wasSyncing = appState.isSyncing();
    model.panelShown();
    EXPECT_TRUE(engine.launchSyncs.empty());
    EXPECT_EQ(appState.isSyncing(), wasSyncing);
}

INSTANTIATE_TEST_SUITE_P(
    Skips, LaunchSyncSkipTest,
    ::testing::Values(
        SkipCase{"SyncOnLaunchOff", [](AppStore &, BotConfigStore &config,
                                       ManualClock &) { config.setSyncOnLaunch(false); }},
        SkipCase{"AlreadyLaunchSynced", [](AppStore &state, BotConfigStore &,
                                           ManualClock &) { state.hasLaunchSynced = true; }},
        SkipCase{"ASyncRuns", [](AppStore &state, BotConfigStore &,
                                 ManualClock &) { state.setIsSyncing(true); }},
        SkipCase{"HourlyLimitReached",
                 [](AppStore &state, BotConfigStore &config, ManualClock &clock) {
                     // Two syncs a minute apart both fall within the last hour, which uses up a
                     // limit of two.
                     config.setMaxSyncsPerHour(2);
                     state.recordSync();
                     clock.advance(60'000);
                     state.recordSync();
                 }},
        SkipCase{"ALimitOfZeroCountsAsOne",
                 [](AppStore &state, BotConfigStore &config, ManualClock &) {
                     // One recorded sync is enough to hold the launch sync back, so a limit of 0
                     // does not mean unlimited.
                     config.setMaxSyncsPerHour(0);
                     state.recordSync();
                 }},
        SkipCase{"NoEmail", [](AppStore &, BotConfigStore &config,
                               ManualClock &) { config.setVelocourEmail(QString()); }},
        SkipCase{"NoPassword", [](AppStore &, BotConfigStore &config,
                                  ManualClock &) { config.setVelocourPassword(QString()); }}),
    [](const ::testing::TestParamInfo<SkipCase> &param) { return std::string(param.param.name); });

TEST_F(MenuBarViewModelTest, ASkippedLaunchSyncStartsAtALaterShowingOnceALoginExists)
{
    config.setSyncOnLaunch(true);
    // The skipped attempt must not mark the launch sync as done, or the showing after signIn()
    // would start nothing.
    model.panelShown();
    EXPECT_TRUE(engine.launchSyncs.empty());
    model.panelHidden();
    signIn();
    model.panelShown();
    EXPECT_EQ(engine.launchSyncs.size(), 1U);
}

TEST_F(MenuBarViewModelTest, TheMinuteRefreshRunsOnlyWhileTheMenuFaceIsShown)
{
    using namespace BookingSessions;
    appState.setHasMissedSessions(true);
    engine.missed.candidates = {candidate("A", hour(18), hour(19), 0)};
    model.panelShown();
    EXPECT_TRUE(model.isRefreshTimerActive());

    model.openBookMissed();
    // openBookMissed() finishes asynchronously; one pass of the event loop lets the candidates
    // arrive and the face change.
    QTest::qWait(0);
    ASSERT_EQ(model.face(), MenuBarViewModel::Face::picker);
    EXPECT_FALSE(model.isRefreshTimerActive());
    ASSERT_NE(model.picker(), nullptr);
    EXPECT_EQ(model.picker()->candidates().size(), 1);

    // Coming back from the picker is a new showing of the menu.
    model.picker()->cancel();
    EXPECT_EQ(model.face(), MenuBarViewModel::Face::menu);
    EXPECT_TRUE(model.isRefreshTimerActive());
    // One check came from panelShown() and one from the return to the menu, without a second call
    // by the test.
    EXPECT_EQ(updater.backgroundChecks, 2);
    EXPECT_TRUE(engine.bookMissedRuns.empty());
}

TEST_F(MenuBarViewModelTest, BookInThePickerHidesItBeforeTheRunStarts)
{
    using namespace BookingSessions;
    appState.setHasMissedSessions(true);
    // The two sessions do not overlap, 18 to 19 and 20 to 21. Booking without touching the
    // selection passes on both, in this order.
    engine.missed.candidates = {candidate("A", hour(18), hour(19), 0),
                                candidate("B", hour(20), hour(21), 1)};
    model.panelShown();
    model.openBookMissed();
    QTest::qWait(0);
    ASSERT_NE(model.picker(), nullptr);
    model.picker()->book();
    EXPECT_EQ(model.face(), MenuBarViewModel::Face::menu);
    ASSERT_EQ(engine.bookMissedRuns.size(), 1U);
    // The first half of a recorded run holds the ids of the chosen sessions.
    EXPECT_EQ(engine.bookMissedRuns.front().first,
              (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}

TEST_F(MenuBarViewModelTest, TheUpdateRowAsksTheUpdaterOnlyWhenItMayCheck)
{
    model.checkForUpdates();
    EXPECT_EQ(updater.userChecks, 1);
    // With checks forbidden the call is dropped in the model, so the updater's counter stays at 1.
    updater.setCanCheck(false);
    model.checkForUpdates();
    EXPECT_EQ(updater.userChecks, 1);
}

} // namespace
