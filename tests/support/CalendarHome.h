/*
 * Gives tests a calendar tree on disk together with the stores and services that work on it, all
 * over one settings file and one clock. The constructor writes the work folder once the members
 * exist. Tests then seed events with addProgramEvents, which gets its calendar from calendarIn,
 * and check the outcome with calendarPlaces and programEventsByAccount, both of which read back
 * through the store.
 */
#pragma once

#include "Platform/DebugLogService.h"
#include "Platform/EventStore/EventStore.h"
#include "Platform/EventStore/FileEventStoreAccess.h"
#include "Platform/KeychainService.h"
#include "Platform/UserDefaults.h"
#include "Services/EventStore/CalendarSyncService.h"
#include "Services/EventStore/EventKitNaming.h"
#include "Stores/AppStore.h"
#include "Stores/BotConfigStore.h"
#include "Stores/ConfirmationPreferenceStore.h"
#include "Stores/LogStore.h"
#include "support/InMemorySecretStore.h"
#include "support/InstantSleeper.h"
#include "support/ManualClock.h"
#include "support/TemporaryHome.h"
#include "support/TestFiles.h"

#include <QDirIterator>

// A member's calendar folder in a temporary home, as khal and vdirsyncer leave it: the local
// account and a folder "work" titled "Work" with one calendar of the member's own. Settings, the
// activity log and the calendar service sit over it, on a manual clock.
class CalendarHome
{
public:
    static constexpr qint64 day = 86'400;
    static inline const QString workId = QStringLiteral("work");
    static inline const QByteArray ownEvent =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//khal//EN\r\nBEGIN:VEVENT\r\nUID:dentist\r\n"
        "DTSTAMP:20260301T000000Z\r\nDTSTART:20260312T150000Z\r\nDTEND:20260312T160000Z\r\n"
        "SUMMARY:Dentist\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

    // Not granted: the calendar folder as a member has it before the first "Allow Access".
    explicit CalendarHome(bool granted = true)
    {
        // The only step that depends on the grant: the files below are written straight to disk,
        // not through the store, so they are there either way.
        if (granted)
            access.request(EntityType::event);
        TestFiles::write(root + QStringLiteral("/work/displayname"), "Work");
        TestFiles::write(root + QStringLiteral("/work/personal/displayname"), "Personal");
        TestFiles::write(ownEventPath(), ownEvent);
    }

    QString ownEventPath() const { return root + QStringLiteral("/work/personal/dentist.ics"); }

    // Program events in a program calendar of the account, one a day from tomorrow.
    void addProgramEvents(const QString &accountId, int count,
                          const QString &calendarTitle = EventKitNaming::title(QString()),
                          qint64 firstDay = 1)
    {
        // Looked up once, so repeated calls with the same account and title add to one calendar
        // instead of making a second.
        StoreCalendar calendar = calendarIn(accountId, calendarTitle);
        for (int index = 0; index < count; ++index) {
            StoreEvent event = store.makeEvent();
            event.calendarId = calendar.identifier;
            event.title = QStringLiteral("Open Play ") + QString::number(index + 1);
            // With the default firstDay the clock's 10 March 18:00 puts the first event on 11
            // March 18:00, ending 19:30, and the second one day later.
            event.startDate = clock.now().addSecs((firstDay + index) * day);
            event.endDate = event.startDate.addSecs(90 * 60);
            event.location = QStringLiteral("Court 3, Nettleholt");
            // The id in the note follows the day, not the index: firstDay 5 gives s5, s6 and so
            // on, while titles still count from 1. Calls with separate day ranges therefore get
            // separate ids.
            event.notes = CalendarSyncService::notePrefix + QStringLiteral("s") +
                          QString::number(firstDay + index);
            store.save(event, Span::thisEvent);
        }
    }

    StoreCalendar calendarIn(const QString &accountId, const QString &title)
    {
        // Title and account must both match, since two accounts may each have a calendar of the
        // same title. A calendar without an account never matches.
        for (const StoreCalendar &calendar : store.calendars(EntityType::event)) {
            if (calendar.title == title && store.accountId(calendar) == accountId)
                return calendar;
        }
        StoreCalendar calendar = store.makeCalendar(accountId);
        calendar.title = title;
        store.saveCalendar(calendar, true);
        return calendar;
    }

    // Titles of the event calendars with their account, "account/title".
    QStringList calendarPlaces()
    {
        QStringList places;
        // A calendar without an account shows up with nothing before the slash.
        for (const StoreCalendar &calendar : store.calendars(EntityType::event))
            places << store.accountId(calendar).value_or(QString()) + QLatin1Char('/') +
                          calendar.title;
        return places;
    }

    // Program events per account id.
    QMap<QString, int> programEventsByAccount()
    {
        QMap<QString, int> counts;
        // The window reaches 800 days to each side of the manual clock, so events seeded further
        // away are not counted.
        for (const StoreEvent &event : store.events(store.predicateForEvents(
                 clock.now().addSecs(-800 * day), clock.now().addSecs(800 * day), std::nullopt))) {
            // Only a program note makes an event count. The member's own dentist event has no
            // description and is skipped.
            if (!CalendarSyncService::extractNoteId(event.notes))
                continue;
            const std::optional<StoreCalendar> calendar =
                store.calendar(event.calendarId.value_or(QString()));
            // An event whose calendar is not found, or whose calendar has no account, is counted
            // under the empty key rather than dropped.
            ++counts[calendar ? store.accountId(*calendar).value_or(QString()) : QString()];
        }
        return counts;
    }

    // Deletes the stored setting directly, without going through the access object.
    void revokeAccess() { defaults.remove(FileEventStoreAccess::defaultsKey); }

    // The order of the members from here on matters: each is built from ones above it, so moving
    // one up would hand it an object not yet constructed.
    TemporaryHome home;
    QString root = EventStore::defaultRootPath();
    ManualClock clock{QDateTime(QDate(2026, 3, 10), QTime(18, 0), Qt::UTC)};
    InstantSleeper sleeper{&clock};
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    FileEventStoreAccess access{defaults, root};
    EventStore store{root, access};
    CalendarSyncService service{store, defaults, clock};
    InMemorySecretStore secrets;
    KeychainService keychain{secrets};
    DebugLogService debugLog{home.filePath(QStringLiteral("logs"))};
    LogStore logStore{defaults, debugLog, clock};
    BotConfigStore config{
        home.filePath(QStringLiteral("config.json")), defaults, keychain, logStore, clock, sleeper};
    AppStore appState{defaults, clock};
    ConfirmationPreferenceStore preferences{defaults};
};
