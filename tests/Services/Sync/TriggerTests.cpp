/*
 * Exercises the two ways a sync gets started: by hand through SyncNowService and by the periodic
 * tick of BackgroundSyncService. The manual guards are checked by what they leave in the app state
 * and which settings page they open, the background guards by the absence of any trace. Tests that
 * start real runs turn the Qt event loop until the engine is idle, while the tick tests pass in a
 * starter that just records its arguments. Time in the tick tests moves by hand through the
 * fixture's clock.
 */
#include "EngineFixture.h"

#include "Services/Sync/BackgroundSyncService.h"
#include "Services/Sync/SyncNowService.h"
#include "support/InMemoryEventStoreAccess.h"

namespace {

// Sync Now guards, in order.
struct GuardCase
{
    // Becomes part of the generated test name, so it must be unique within the suite and hold just
    // letters and digits.
    const char *name;
    // Breaks one precondition of an otherwise ready setup, right before the start.
    std::function<void(BotConfigStore &, UserDefaults &, InMemoryEventStoreAccess &)> arrange;
    std::optional<AppStore::SettingsHighlight> highlight;
    // Empty means the guards let the sync through; the test derives its other expectations from
    // this.
    std::optional<SettingsTab> page;
};

class SyncNowGuards : public EngineFixture, public ::testing::WithParamInterface<GuardCase>
{
protected:
    // Belongs to the test object, so it outlives the run that the test body starts and waits for.
    InMemoryEventStoreAccess access;
};

TEST_P(SyncNowGuards, SendTheMemberToWhatIsMissing)
{
    const GuardCase &c = GetParam();
    c.arrange(config, defaults, access);

    SyncNowService::start(appState, config, engine, settingsWindow, defaults, access);

    EXPECT_EQ(appState.settingsHighlight(), c.highlight);
    // A blocked start opens exactly one page, and a permitted start opens none.
    EXPECT_EQ(settingsWindow.opened, c.page ? QList<SettingsTab>{*c.page} : QList<SettingsTab>{});
    // Without an expected page the run must have begun by the time start() returns, so these flags
    // are read before the event loop turns.
    EXPECT_EQ(appState.isSyncing(), !c.page);
    EXPECT_EQ(appState.syncTask.has_value(), !c.page);
    EXPECT_EQ(appState.hasLaunchSynced, !c.page);
    // Lets a started run finish before the fixture is torn down; after a blocked start the loop
    // ends at once.
    while (engine.hasActiveRuns())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

using Highlight = AppStore::SettingsHighlight;
// The untouched fixture must pass the guards, otherwise the cases below could fail for a reason
// they did not arrange.
const auto none = [](BotConfigStore &, UserDefaults &, InMemoryEventStoreAccess &) {};

INSTANTIATE_TEST_SUITE_P(
    SyncService, SyncNowGuards,
    ::testing::Values(
        GuardCase{"Starts", none, std::nullopt, std::nullopt},
        GuardCase{"PasswordEmpty",
                  [](BotConfigStore &config, UserDefaults &, InMemoryEventStoreAccess &) {
                      config.setVelocourPassword(QString());
                  },
                  Highlight::velocourCredentials, SettingsTab::general},
        GuardCase{"NeitherAccessOnlyCalendarAsked",
                  [](BotConfigStore &, UserDefaults &, InMemoryEventStoreAccess &access) {
                      // Both permissions are missing, yet one highlight is expected: the calendar
                      // guard comes first and ends the start.
                      access.setStatus(EntityType::event, AuthorizationStatus::denied);
                      access.setStatus(EntityType::reminder, AuthorizationStatus::denied);
                  },
                  Highlight::calendarPermission, SettingsTab::calendar},
        GuardCase{"WriteOnlyCalendarIsMissing",
                  [](BotConfigStore &, UserDefaults &, InMemoryEventStoreAccess &access) {
                      // Write-only access is not enough for the calendar side, so it is handled
                      // like a denial.
                      access.setStatus(EntityType::event, AuthorizationStatus::writeOnly);
                  },
                  Highlight::calendarPermission, SettingsTab::calendar},
        GuardCase{"RemindersWithoutAccess",
                  [](BotConfigStore &, UserDefaults &, InMemoryEventStoreAccess &access) {
                      // Permission that has not been asked for yet blocks as well, not just an
                      // explicit denial.
                      access.setStatus(EntityType::reminder, AuthorizationStatus::notDetermined);
                  },
                  Highlight::remindersPermission, SettingsTab::reminders},
        GuardCase{"CalendarSideOffNeedsNoCalendarAccess",
                  [](BotConfigStore &, UserDefaults &defaults, InMemoryEventStoreAccess &access) {
                      // With the calendar side off its permission is not looked at, so the denial
                      // below must not stop the run.
                      defaults.setBoolean(SyncNowService::syncCalendarKey, false);
                      access.setStatus(EntityType::event, AuthorizationStatus::denied);
                  },
                  std::nullopt, std::nullopt}),
    [](const auto &param) { return std::string(param.param.name); });

TEST_F(EngineFixture, TwoQuickStartsGiveOneRun)
{
    InMemoryEventStoreAccess access;
    SyncNowService::start(appState, config, engine, settingsWindow, defaults, access);
    // Comes before the event loop has turned, so the first run is still marked as syncing and this
    // call must do nothing.
    SyncNowService::start(appState, config, engine, settingsWindow, defaults, access);
    while (appState.isSyncing())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(logStore.entries().size(), 1);
    EXPECT_EQ(logStore.entries().first().summary, QStringLiteral("Sync Now — Complete"));
    // One login request shows that the second start did not reach the network either, which the
    // log entries alone would not prove.
    EXPECT_EQ(club.requestsTo(QStringLiteral("/auth/v2/login")).size(), 1);
}

TEST_F(EngineFixture, ANewRunWaitsForTheStoppedOneToEnd)
{
    InMemoryEventStoreAccess access;
    defaults.setBoolean(SyncNowService::syncRemindersKey, false);
    // Makes the hook act once. The second run requests reservations too, and without the flag it
    // would be stopped and restarted in turn.
    bool stopped = false;
    club.onRequest = [&](const HTTPRequest &request) {
        if (stopped || !request.url.path().endsWith(QStringLiteral("/v3/reservations")))
            return;
        stopped = true;
        // The stop has to come first: a start during a running sync is ignored, as the test above
        // shows.
        appState.stopSync();
        SyncNowService::start(appState, config, engine, settingsWindow, defaults, access);
        // The new run has not begun while the stopped one still runs.
        EXPECT_EQ(logStore.entries().size(), 1);
    };
    SyncNowService::start(appState, config, engine, settingsWindow, defaults, access);
    // Waits on the engine rather than on isSyncing(), so that both the stopped run and its
    // successor have ended before the entries are read.
    while (engine.hasActiveRuns())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    ASSERT_EQ(logStore.entries().size(), 2);
    // Entries are ordered newest first, so the stopped run is at index 1 and the one that followed
    // it at index 0.
    EXPECT_EQ(logStore.entries()[1].summary, QStringLiteral("Sync Now — Stopped"));
    EXPECT_EQ(logStore.entries()[0].summary, QStringLiteral("Sync Now — Complete"));
    EXPECT_FALSE(appState.isSyncing());
}

// The background tick.
class BackgroundTick : public EngineFixture
{
protected:
    bool tick()
    {
        // The starter records the two sides and runs nothing, so a tick neither marks the app as
        // syncing nor records a sync. That lets the tests tick repeatedly and see the effect of
        // the last attempt alone.
        return background.tick(clock.now(), [this](AppStore &, BotConfigStore &, bool calendarSide,
                                                   bool remindersSide) {
            started.append({calendarSide, remindersSide});
        });
    }

    void SetUp() override
    {
        // The base setup runs first, so the values set below are the ones the tests see.
        EngineFixture::SetUp();
        config.setBackgroundSyncEnabled(true);
        config.setBackgroundSyncInterval(60);
    }

    InMemoryEventStoreAccess access;
    // Declared after access, which its initializer takes, because members are built in order of
    // declaration.
    BackgroundSyncService background{appState, config, engine, defaults, clock, access};
    QList<std::pair<bool, bool>> started;
};

struct TickCase
{
    const char *name;
    std::function<void(AppStore &, BotConfigStore &, InMemoryEventStoreAccess &)> arrange;
};

class BackgroundGuards : public BackgroundTick, public ::testing::WithParamInterface<TickCase>
{};

TEST_P(BackgroundGuards, SkipSilently)
{
    GetParam().arrange(appState, config, access);
    EXPECT_FALSE(tick());
    EXPECT_TRUE(started.isEmpty());
    // A skipped tick must not count as an attempt, or it would push the next due time back by an
    // interval.
    EXPECT_EQ(background.lastAttempt(), std::nullopt);
    EXPECT_TRUE(logStore.entries().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    SyncService, BackgroundGuards,
    ::testing::Values(
        TickCase{"Off", [](AppStore &, BotConfigStore &c,
                           InMemoryEventStoreAccess &) { c.setBackgroundSyncEnabled(false); }},
        TickCase{"Syncing", [](AppStore &a, BotConfigStore &,
                               InMemoryEventStoreAccess &) { a.setIsSyncing(true); }},
        TickCase{"Booking", [](AppStore &a, BotConfigStore &,
                               InMemoryEventStoreAccess &) { a.setIsBooking(true); }},
        TickCase{"BookingMissed", [](AppStore &a, BotConfigStore &,
                                     InMemoryEventStoreAccess &) { a.setIsBookingMissed(true); }},
        TickCase{"EmptyCountdownCounts",
                 [](AppStore &a, BotConfigStore &, InMemoryEventStoreAccess &) {
                     a.setBookNowCountdown(QString());
                 }},
        TickCase{"NoEmail", [](AppStore &, BotConfigStore &c,
                               InMemoryEventStoreAccess &) { c.setVelocourEmail(QString()); }},
        TickCase{"RemindersWithoutAccess",
                 [](AppStore &, BotConfigStore &, InMemoryEventStoreAccess &access) {
                     // Write-only access is too little for reminders as well; the calendar side
                     // keeps the fixture's default.
                     access.setStatus(EntityType::reminder, AuthorizationStatus::writeOnly);
                 }}),
    [](const auto &param) { return std::string(param.param.name); });

TEST_F(BackgroundTick, IsDueAtTheIntervalFromTheLaterOfLastSyncAndLastAttempt)
{
    // Starts the interval: 59 minutes later a tick is early, and at exactly 60 it is due.
    appState.recordSync();
    clock.advance(59 * 60'000);
    EXPECT_FALSE(tick());
    clock.advance(60'000);
    EXPECT_TRUE(tick());
    EXPECT_EQ(background.lastAttempt(), clock.now());

    // The attempt failed: the next try is one interval after it, not after the last sync.
    clock.advance(59 * 60'000);
    // The last sync is now 119 minutes old but the last attempt just 59, so measuring from the
    // sync alone would wrongly start a run here.
    EXPECT_FALSE(tick());
    clock.advance(60'000);
    EXPECT_TRUE(tick());
    EXPECT_EQ(started.size(), 2);
}

TEST_F(BackgroundTick, AnIntervalBelowOneMinuteCountsAsOne)
{
    config.setBackgroundSyncInterval(0);
    EXPECT_TRUE(tick()) << "no sync and no attempt yet: due at once";
    // The interval of 0 is raised to 60,000 ms: at 59,999 ms the tick is early, and one more
    // millisecond makes it due.
    clock.advance(59'999);
    EXPECT_FALSE(tick());
    clock.advance(1);
    EXPECT_TRUE(tick());
}

TEST_F(BackgroundTick, BothSidesOffStillStartTheRun)
{
    defaults.setBoolean(SyncNowService::syncCalendarKey, false);
    defaults.setBoolean(SyncNowService::syncRemindersKey, false);
    // Neither side is on, so the denied calendar must not block the tick, and the starter receives
    // false for both.
    access.setStatus(EntityType::event, AuthorizationStatus::denied);
    EXPECT_TRUE(tick());
    // The extra parentheses keep the commas of the list from being read as separate macro
    // arguments.
    EXPECT_EQ(started, (QList<std::pair<bool, bool>>{{false, false}}));
}

TEST_F(BackgroundTick, TheStarterRunsABackgroundSyncAndInstallingTwiceKeepsOneTimer)
{
    background.install();
    background.install();
    EXPECT_TRUE(background.isInstalled());
    // Calls the production starter directly, without a tick, so neither the interval nor the
    // guards play a part here.
    BackgroundSyncService::starter(engine)(appState, config, false, false);
    EXPECT_TRUE(appState.hasLaunchSynced);
    while (engine.hasActiveRuns())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(logStore.entries().first().summary, QStringLiteral("Background Sync — Complete"));
    // Writes out pending log lines first, so that the combined log read below includes the start
    // message.
    debugLog.flush();
    EXPECT_TRUE(debugLog.combinedLog().contains(
        QStringLiteral("Background sync (calendar false, reminders false) started; settings:")));
}

} // namespace
