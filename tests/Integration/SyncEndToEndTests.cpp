/*
 * Runs whole syncs against a demo club service on loopback and judges them by the log entry, the
 * item files in a temporary calendar folder and the undo payload. Requests pass from the logging
 * layer through an adjustable schedule deadline to curl, while small doubles stand in for windows,
 * alerts, random draws and waiting. The demo and the engine share one manual clock, so both agree
 * on the date. Each test drives the fixture's sync(), and the outage, deadline and stop tests
 * first plant a fault in the demo.
 */
#include "DemoClubService.h"
#include "DemoControlGate.h"
#include "Platform/DebugLogService.h"
#include "Platform/EventStore/EventStore.h"
#include "Platform/EventStore/FileEventStoreAccess.h"
#include "Platform/KeychainService.h"
#include "Platform/RandomSource.h"
#include "Platform/UserDefaults.h"
#include "Services/EventStore/CalendarSyncService.h"
#include "Services/EventStore/ReminderSyncService.h"
#include "Services/Network/CurlHTTPService.h"
#include "Services/Network/KorvelDUPRService.h"
#include "Services/Network/LoggingHTTPService.h"
#include "Services/Network/RequestGateService.h"
#include "Services/Network/VelocourService.h"
#include "Services/Sync/AlertService.h"
#include "Services/Sync/ScriptedConflictPicker.h"
#include "Services/Sync/SettingsWindowService.h"
#include "Services/Sync/SyncEngineParts.h"
#include "Services/Sync/SyncService.h"
#include "Services/Sync/TaskSleepService.h"
#include "Stores/AppStore.h"
#include "Stores/BotConfigStore.h"
#include "Stores/LogStore.h"
#include "Stores/SessionAttributeStore.h"
#include "Stores/SessionCatalogCacheStore.h"
#include "Stores/SessionStore.h"
#include "support/InMemorySecretStore.h"
#include "support/InstantSleeper.h"
#include "support/ManualClock.h"
#include "support/TemporaryHome.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Records the requested tabs without showing anything, so a test can tell a failed run, which asks
// for the logs, from a stopped one, which asks for nothing.
class NoWindow final : public SettingsWindowService
{
public:
    void open(AppStore &, BotConfigStore &, SettingsTab tab) override { opened.append(tab); }
    QList<SettingsTab> opened;
};

class NoAlert final : public AlertService
{
public:
    QCoro::Task<> showNoInternetAlert() override { co_return; }
};

// Gives the lowest value of any range, such as 2 for uniform(2, 5), so runs that draw random
// numbers repeat exactly.
class FirstDraw final : public RandomSource
{
public:
    quint32 bounded(quint32) override { return 0; }
    double uniform(double low, double) override { return low; }
};

// The real HTTP layer, with a deadline short enough for a test on the schedule pages.
class ShortScheduleDeadline final : public HTTPService
{
public:
    explicit ShortScheduleDeadline(HTTPService &base)
        : m_base(base)
    {}

    // Empty by default, which leaves requests as they came. A test can set it between two syncs,
    // so the first still runs with the usual deadlines.
    std::optional<std::chrono::milliseconds> deadline;

    QCoro::Task<HTTPResponse> data(HTTPRequest request, RunContext context) override
    {
        // The leading slash matters: the reservations path contains "web-schedules/" but not
        // "/schedules/", so it keeps its own deadline. The request was taken by value, so the
        // change stays in this call.
        if (deadline && request.url.path().contains(QStringLiteral("/schedules/")))
            request.deadline = deadline;
        co_return co_await m_base.data(request, context);
    }

private:
    HTTPService &m_base;
};

// The context lives in the coroutine's frame, so it stays valid until the answer has arrived.
QCoro::Task<HTTPResponse> send(HTTPService &http, HTTPRequest request)
{
    const RunContext context;
    co_return co_await http.data(std::move(request), context);
}

// Whole syncs against the demo club service on 127.0.0.1, over the real HTTP layer and the
// calendar folder of a temporary home, on the demo's own clock.
class SyncEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(demo.listenOnLoopback(0).has_value());
        qputenv("ONDREL_RELAY_URL", demo.baseUrl().toString().toUtf8());
        access.request(EntityType::event);
        access.request(EntityType::reminder);
        velocour = std::make_unique<VelocourService>(http, attributes, gate, debugLog, keychain,
                                                     defaults, clock);
        // These collaborators are fixture members, and the parts and the engine are declared after
        // them, so on teardown the engine goes first, then the parts, then what they were given.
        parts = std::make_unique<SyncEngineParts>(SyncEngineParts::Collaborators{
            *velocour, calendar, reminders, sessions, catalogs, logStore, window, picker, sleeper,
            debugLog, keychain, defaults, clock, random});
        const KorvelDUPRService korvel(
            http, QUrl(demo.baseUrl().toString() + QStringLiteral("/api/dupr")));
        engine = std::make_unique<SyncService>(
            parts->forEngine(), SyncService::Collaborators{korvel, logStore, window, alert,
                                                           debugLog, defaults, clock, random});
        config.setVelocourEmail(QStringLiteral("demo@example.com"));
        config.setVelocourPassword(QStringLiteral("pickle-demo"));
    }

    void TearDown() override { qunsetenv("ONDREL_RELAY_URL"); }

    const LogEntry &sync()
    {
        // Each run gets a new token, since one cancelled by an earlier stop would end the next run
        // too. The app state receives the same token, which is how stopSync() reaches the run in
        // progress.
        token = CancellationToken();
        appState.syncTask = token;
        appState.setIsSyncing(true);
        QCoro::waitFor(engine->performSync(
            &appState, &config, BotConfigValues::of(config), true, true, SyncTrigger::syncNow,
            RunContext{QStringLiteral("sync#0000"), RequestLane::foreground, token}));
        // The newest entry stands at the front of the list. Tests that sync again keep a copy of
        // it.
        return logStore.entries().first();
    }

    // Sends the fault straight through curl, past the schedule deadline and the debug log, with
    // the control token the demo asks for. The assertion needs a void function, and its failure
    // leaves only this helper, not the calling test.
    void fault(const QJsonObject &body)
    {
        HTTPRequest request;
        request.url = QUrl(demo.baseUrl().toString() + QStringLiteral("/_demo/faults"));
        request.method = QByteArrayLiteral("POST");
        request.headers = {
            {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")},
            {DemoControlGate::tokenHeader.toByteArray(), demo.controlToken()}};
        request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
        ASSERT_EQ(QCoro::waitFor(send(curl, request)).statusCode, 200);
    }

    // The item files of the calendar folder holding this kind of component.
    int itemsHolding(const char *component) const
    {
        // Counts files, not components: a file with two matching components adds one, and a file
        // that cannot be opened adds none.
        int count = 0;
        QDirIterator files(root, {QStringLiteral("*.ics")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(component))
                ++count;
        }
        return count;
    }

    // Returns the first line with the calendar mark. If there is none the result is a null string,
    // so comparing it with an expected line fails.
    static QString calendarLine(const LogEntry &entry)
    {
        for (const QString &line : entry.output.split(QLatin1Char('\n'))) {
            if (line.startsWith(QStringLiteral("📅")))
                return line;
        }
        return {};
    }

    TemporaryHome home;
    // A fixed start time keeps the demo's schedule and the sync window the same on every run,
    // whatever the real date is.
    ManualClock clock{QDateTime(QDate(2025, 3, 6), QTime(15, 0), Qt::UTC)};
    DemoClubService demo{DemoClubService::Options{}, clock};
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    InMemorySecretStore secrets;
    KeychainService keychain{secrets};
    DebugLogService debugLog{home.filePath(QStringLiteral("logs"))};
    LogStore logStore{defaults, debugLog, clock};
    // Gets no clock, unlike `instant` below, so waiting before a config save cannot move the time
    // the sync sees.
    InstantSleeper saveSleeper;
    BotConfigStore config{home.filePath(QStringLiteral("config.json")),
                          defaults,
                          keychain,
                          logStore,
                          clock,
                          saveSleeper};
    AppStore appState{defaults, clock};
    CurlHTTPService curl;
    ShortScheduleDeadline deadlines{curl};
    // Logging is the outermost layer, so it also sees requests that the shortened deadline cuts
    // off.
    LoggingHTTPService http{deadlines, debugLog};
    SessionAttributeStore attributes{home.filePath(QStringLiteral("sessionAttributes.json")),
                                     clock};
    RequestGateService gate{6, 2};
    std::unique_ptr<VelocourService> velocour;
    QString root = home.filePath(QStringLiteral("Calendars"));
    FileEventStoreAccess access{defaults, root};
    // Both stores write under the same root, so events and reminders share a folder tree and
    // itemsHolding has to tell them apart by their content.
    EventStore calendarStore{root, access};
    EventStore reminderStore{root, access};
    CalendarSyncService calendar{calendarStore, defaults, clock};
    ReminderSyncService reminders{reminderStore, clock};
    SessionStore sessions{home.filePath(QStringLiteral("sessions.json")), defaults, clock};
    SessionCatalogCacheStore catalogs{home.filePath(QStringLiteral("sessionCatalogs.json"))};
    NoWindow window;
    NoAlert alert;
    ScriptedConflictPicker picker;
    InstantSleeper instant{&clock};
    TaskSleepService sleeper{clock, instant};
    FirstDraw random;
    std::unique_ptr<SyncEngineParts> parts;
    std::unique_ptr<SyncService> engine;
    CancellationToken token;
};

TEST_F(SyncEndToEnd, SyncsThenChangesNothingThenUndoesAnUnbookedEvent)
{
    const LogEntry first = sync();
    ASSERT_EQ(first.summary, QStringLiteral("Sync Now — Complete")) << first.output.toStdString();
    EXPECT_EQ(config.homeClubId(), demo.member().homeClubId());
    const int booked = int(demo.member().heldEventIds().size());
    EXPECT_EQ(itemsHolding("BEGIN:VEVENT"), booked);
    EXPECT_GT(itemsHolding("BEGIN:VTODO"), 0);
    EXPECT_EQ(calendarLine(first), QStringLiteral("📅 Calendar: +") + QString::number(booked) +
                                       QStringLiteral(" created, ✓0 updated, ✗0 deleted."));

    // Nothing changed at the club, so this run must recognise its own items: no line counts a
    // change and there is nothing to undo. Creating the items again would show here as a second
    // set.
    const LogEntry second = sync();
    EXPECT_EQ(second.summary, QStringLiteral("Sync Now — Complete"));
    EXPECT_EQ(calendarLine(second),
              QStringLiteral("📅 Calendar: +0 created, ✓0 updated, ✗0 deleted."));
    EXPECT_TRUE(
        second.output.contains(QStringLiteral("🔔 Reminders: +0 created, ✓0 updated, ✗0 deleted.")));
    EXPECT_FALSE(second.undoPayload.has_value());

    const QString dropped = demo.member().heldEventIds().first();
    // Drops the booking on the service's side only, so the sync has to find out from the
    // reservations. If three were held, the event files go from 3 to 2, and the restore below
    // brings them back to 3.
    demo.member().release(dropped);
    const LogEntry third = sync();
    EXPECT_EQ(calendarLine(third),
              QStringLiteral("📅 Calendar: +0 created, ✓0 updated, ✗1 deleted."));
    EXPECT_TRUE(third.output.contains(QStringLiteral("(unbooked)"))) << third.output.toStdString();
    EXPECT_EQ(itemsHolding("BEGIN:VEVENT"), booked - 1);
    ASSERT_TRUE(third.undoPayload.has_value());
    ASSERT_EQ(third.undoPayload->calendarSnapshots.size(), 1);

    EXPECT_EQ(calendar.restoreCalendarSnapshots(third.undoPayload->calendarSnapshots).size(), 1);
    EXPECT_EQ(itemsHolding("BEGIN:VEVENT"), booked);
}

TEST_F(SyncEndToEnd, AReservationOutageWarnsAndRemovesNothing)
{
    ASSERT_EQ(sync().summary, QStringLiteral("Sync Now — Complete"));
    const int events = itemsHolding("BEGIN:VEVENT");
    // A failed reservations answer must not be read as an empty list, or every event would look
    // unbooked and be deleted.
    fault({{QStringLiteral("path"), QStringLiteral("/velocour/ux/web-schedules/v3/reservations")},
           {QStringLiteral("status"), 500},
           {QStringLiteral("times"), 2}});

    const LogEntry entry = sync();

    EXPECT_EQ(entry.summary, QStringLiteral("Sync Now — Complete (warnings)"));
    EXPECT_FALSE(entry.success);
    EXPECT_EQ(itemsHolding("BEGIN:VEVENT"), events);
}

TEST_F(SyncEndToEnd, AScheduleThatNeverFinishesEndsTheRunAtItsDeadline)
{
    ASSERT_EQ(sync().summary, QStringLiteral("Sync Now — Complete"));
    const int events = itemsHolding("BEGIN:VEVENT");
    const int todos = itemsHolding("BEGIN:VTODO");
    // Set only after the first sync has filled the folder. At 800 ms it expires well before the
    // 5000 ms answers below, and the fault repeats 50 times so that further schedule requests
    // stall as well.
    deadlines.deadline = std::chrono::milliseconds(800);
    fault({{QStringLiteral("path"), QStringLiteral("/velocour/ux/web-schedules/v2/schedules/*")},
           {QStringLiteral("delayMs"), 5000},
           {QStringLiteral("times"), 50}});

    const LogEntry entry = sync();

    EXPECT_FALSE(entry.success) << entry.output.toStdString();
    EXPECT_TRUE(entry.output.contains(QStringLiteral("didn't answer in time")))
        << entry.output.toStdString();
    // sync() raised this flag before the run, so it is down here only if the run lowered it on its
    // failure path too.
    EXPECT_FALSE(appState.isSyncing());
    EXPECT_EQ(itemsHolding("BEGIN:VEVENT"), events);
    EXPECT_EQ(itemsHolding("BEGIN:VTODO"), todos);
}

TEST_F(SyncEndToEnd, ARefusedLoginFails)
{
    config.setVelocourPassword(QStringLiteral("not-the-password"));
    const LogEntry entry = sync();
    EXPECT_EQ(entry.summary, QStringLiteral("Sync Now — Failed"));
    // Compares the whole list, so a second window opening would fail as well as none.
    EXPECT_EQ(window.opened, QList<SettingsTab>{SettingsTab::logs});
}

TEST_F(SyncEndToEnd, AStopDuringASlowAnswerStopsTheRun)
{
    fault({{QStringLiteral("path"), QStringLiteral("/velocour/ux/web-schedules/v2/schedules/*")},
           {QStringLiteral("delayMs"), 3000}});
    // The timer can fire only once waitFor spins the event loop inside sync(), and by then the new
    // token is in place for stopSync() to cancel.
    QTimer::singleShot(300, &appState, [this] { appState.stopSync(); });
    QElapsedTimer elapsed;
    elapsed.start();

    const LogEntry entry = sync();

    EXPECT_EQ(entry.summary, QStringLiteral("Sync Now — Stopped"));
    EXPECT_TRUE(entry.output.contains(QStringLiteral("⏹ Stopped before finishing.")));
    // The limit lies between the stop at 300 ms and the answer at 3000 ms, so waiting for the
    // answer would break it.
    EXPECT_LT(elapsed.elapsed(), 2'500) << "the request was abandoned, not waited for";
    EXPECT_TRUE(window.opened.isEmpty());
}

} // namespace
