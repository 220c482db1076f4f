#pragma once

#include "EngineFixture.h"

#include "Platform/EventStore/FileEventStoreAccess.h"
#include "Services/EventStore/CalendarFolderSyncs.h"

#include <QDeadlineTimer>
#include <QDirIterator>

#include <memory>

// The engine over the file event store of the temporary home, wired as the program wires it, for
// a member with a login, a home club in New York and sessions wanted at any hour of any day. A
// launch is one start of the program over the same files, settings and club.
class FileStoreEngineFixture : public SettingsFixture
{
protected:
    struct Launch
    {
        explicit Launch(FileStoreEngineFixture &at)
            : access(at.defaults, at.root)
            , folder(at.root, access, at.defaults, at.clock)
            , sessions(at.home.filePath(QStringLiteral("sessions.json")), at.defaults, at.clock)
            , parts({at.velocour, folder.calendar(), folder.reminders(), sessions, at.catalogs,
                     at.logStore, at.settingsWindow, at.picker, at.sleepService, at.debugLog,
                     at.keychain, at.defaults, at.clock, at.random})
            , engine(
                  parts.forEngine(),
                  {KorvelDUPRService(at.club, QUrl(QStringLiteral("http://rating.test/api/dupr"))),
                   at.logStore, at.settingsWindow, at.alert, at.debugLog, at.defaults, at.clock,
                   at.random})
        {}

        FileEventStoreAccess access;
        CalendarFolderSyncs folder;
        SessionStore sessions;
        SyncEngineParts parts;
        SyncService engine;
    };

    void SetUp() override
    {
        config.setVelocourEmail(QStringLiteral("ada@example.com"));
        config.setVelocourPassword(QStringLiteral("s3cret-pass"));
        config.setDuprDoubles(QStringLiteral("3.5"));
        config.setHomeClubId(homeClub.id);
        config.setHomeLocation(homeClub.location);
        config.setHomeTimezone(homeClub.timezone);
        BotConfigStore::WeekdaySchedule allDay = DayScheduleEntry::defaultWeekdaySchedule();
        for (DayScheduleEntry &day : allDay) {
            day.startTime = QStringLiteral("00:00");
            day.endTime = QStringLiteral("23:59");
        }
        config.setWeekdaySchedule(allDay);
        club.profileHomeClubId = homeClub.id;
        FileEventStoreAccess granting{defaults, root};
        granting.request(EntityType::event);
        granting.request(EntityType::reminder);
        launch = std::make_unique<Launch>(*this);
    }

    void TearDown() override { settle(); }

    // Background work a run started ends before the launch does, so no suspended task outlives
    // the objects it uses.
    void settle()
    {
        QDeadlineTimer deadline(60'000);
        while ((engine().backgroundTasks() > 0 || launch->parts.booking.backgroundTasks() > 0) &&
               !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    void relaunch()
    {
        settle();
        launch.reset();
        launch = std::make_unique<Launch>(*this);
    }

    SyncService &engine() { return launch->engine; }
    CalendarFolderSyncs &folder() { return launch->folder; }

    // One sync to its end, started as Sync Now starts it.
    void sync()
    {
        const CancellationToken token;
        appState.syncTask = token;
        appState.setIsSyncing(true);
        QCoro::waitFor(engine().performSync(
            &appState, &config, BotConfigValues::of(config), true, true, SyncTrigger::syncNow,
            RunContext{QStringLiteral("sync#0001"), RequestLane::foreground, token}));
    }

    const LogEntry &latest() const { return logStore.entries().first(); }

    int itemFiles() const
    {
        int count = 0;
        for (QDirIterator it(root, {QStringLiteral("*.ics")}, QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext(); it.next())
            ++count;
        return count;
    }

    const Club &homeClub = clubIn(QStringLiteral("America/New_York"));
    const QString root = home.filePath(QStringLiteral("Calendars"));
    FakeClubService club;
    SessionAttributeStore attributes{home.filePath(QStringLiteral("sessionAttributes.json")),
                                     clock};
    RequestGateService gate{6, 2};
    VelocourService velocour{club, attributes, gate, debugLog, keychain, defaults, clock};
    SessionCatalogCacheStore catalogs{home.filePath(QStringLiteral("sessionCatalogs.json"))};
    RecordingSettingsWindow settingsWindow;
    RecordingAlert alert;
    ScriptedConflictPicker picker;
    InstantSleeper sleeper{&clock};
    TaskSleepService sleepService{clock, sleeper};
    FixedRandom random;
    std::unique_ptr<Launch> launch;
};
