#pragma once

#include "FakeClubService.h"
#include "SessionClassifier/QtPrinting.h"
#include "SettingsFixture.h"

#include "Platform/RandomSource.h"
#include "ScriptedConflictPicker.h"
#include "Services/EventStore/CalendarSyncService.h"
#include "Services/EventStore/ReminderSyncService.h"
#include "Services/Network/KorvelDUPRService.h"
#include "Services/Network/RequestGateService.h"
#include "Services/Network/VelocourService.h"
#include "Services/Sync/AlertService.h"
#include "Services/Sync/SettingsWindowService.h"
#include "Services/Sync/SyncEngineParts.h"
#include "Services/Sync/SyncService.h"
#include "Services/Sync/TaskSleepService.h"
#include "Stores/SessionAttributeStore.h"
#include "Stores/SessionCatalogCacheStore.h"
#include "Stores/SessionStore.h"
#include "support/InMemoryEventStore.h"
#include "support/InstantSleeper.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDeadlineTimer>

// Opens nothing; notes each page asked for.
class RecordingSettingsWindow final : public SettingsWindowService
{
public:
    void open(AppStore &appState, BotConfigStore &, SettingsTab tab) override
    {
        appState.setSettingsSelectedTab(tab);
        opened.append(tab);
    }
    QList<SettingsTab> opened;
};

class RecordingAlert final : public AlertService
{
public:
    QCoro::Task<> showNoInternetAlert() override
    {
        ++shown;
        co_return;
    }
    int shown = 0;
};

class FixedRandom final : public RandomSource
{
public:
    quint32 bounded(quint32 upper) override { return upper == 0 ? 0 : value % upper; }
    double uniform(double low, double) override { return low; }
    quint32 value = 0;
};

// The engine over a fake club service, an in-memory event store and a manual clock, for a member
// with a login, a home club in New York and the default settings.
class EngineFixture : public SettingsFixture
{
protected:
    void SetUp() override
    {
        config.setVelocourEmail(QStringLiteral("ada@example.com"));
        config.setVelocourPassword(QStringLiteral("s3cret-pass"));
        config.setDuprDoubles(QStringLiteral("3.5"));
        setHomeClub(homeClub);
        club.profileHomeClubId = homeClub.id;
    }

    // Background work a run started (the missed-state refresh, the reminder sync after a booking)
    // ends before the fixture does, so no suspended task outlives the objects it uses.
    void TearDown() override
    {
        QDeadlineTimer deadline(5000);
        while ((engine.backgroundTasks() > 0 || parts.booking.backgroundTasks() > 0) &&
               !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    void setHomeClub(const Club &target)
    {
        config.setHomeClubId(target.id);
        config.setHomeLocation(target.location);
        config.setHomeTimezone(target.timezone);
    }

    // Runs one sync to its end as the starters do: the app state keeps the run's cancellation.
    void sync(bool syncCalendar = true, bool syncReminders = true,
              SyncTrigger trigger = SyncTrigger::syncNow)
    {
        appState.syncTask = token;
        appState.setIsSyncing(true);
        QCoro::waitFor(engine.performSync(
            &appState, &config, BotConfigValues::of(config), syncCalendar, syncReminders, trigger,
            RunContext{QStringLiteral("sync#0001"), RequestLane::foreground, token}));
    }

    // An evening session of the home club `days` days from the start.
    Session evening(const QString &id, const QString &name, int days, const Club *at = nullptr)
    {
        return session(id, name, at ? *at : homeClub,
                       QDateTime(start.date().addDays(days), QTime(18, 0)));
    }

    const LogEntry &latest() const { return logStore.entries().first(); }

    const Club &homeClub = clubIn(QStringLiteral("America/New_York"));
    FakeClubService club;
    SessionAttributeStore attributes{home.filePath(QStringLiteral("sessionAttributes.json")),
                                     clock};
    RequestGateService gate{6, 2};
    VelocourService velocour{club, attributes, gate, debugLog, keychain, defaults, clock};
    InMemoryEventStore store;
    StoreSource local =
        store.addSource(QStringLiteral("On This Computer"), StoreSource::Kind::local);
    CalendarSyncService calendar{store, defaults, clock};
    ReminderSyncService reminders{store, clock};
    SessionStore sessions{home.filePath(QStringLiteral("sessions.json")), defaults, clock};
    SessionCatalogCacheStore catalogs{home.filePath(QStringLiteral("sessionCatalogs.json"))};
    RecordingSettingsWindow settingsWindow;
    RecordingAlert alert;
    ScriptedConflictPicker picker;
    InstantSleeper sleeper{&clock};
    TaskSleepService sleepService{clock, sleeper};
    FixedRandom random;
    SyncEngineParts parts{{velocour, calendar, reminders, sessions, catalogs, logStore,
                           settingsWindow, picker, sleepService, debugLog, keychain, defaults,
                           clock, random}};
    SyncService engine{
        parts.forEngine(),
        {KorvelDUPRService(club, QUrl(QStringLiteral("http://rating.test/api/dupr"))), logStore,
         settingsWindow, alert, debugLog, defaults, clock, random}};
    CancellationToken token;
};
