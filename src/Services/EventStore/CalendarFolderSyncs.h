#pragma once

#include "Platform/EventStore/EventStore.h"
#include "Services/EventStore/CalendarSyncService.h"
#include "Services/EventStore/ReminderSyncService.h"

#include <QString>

class Clock;
class EventStoreAccess;
class UserDefaults;

// The calendar sync and the reminder sync of one calendar folder, over one event store: each sees
// the other's writes at once, without relying on file times to notice them.
class CalendarFolderSyncs
{
public:
    CalendarFolderSyncs(QString rootPath, EventStoreAccess &access, UserDefaults &historyDefaults,
                        const Clock &clock);
    CalendarFolderSyncs(const CalendarFolderSyncs &) = delete;
    CalendarFolderSyncs &operator=(const CalendarFolderSyncs &) = delete;

    const QString &rootPath() const { return m_rootPath; }
    EventStore &store() { return m_store; }
    CalendarSyncService &calendar() { return m_calendar; }
    ReminderSyncService &reminders() { return m_reminders; }

private:
    QString m_rootPath;
    EventStore m_store;
    CalendarSyncService m_calendar;
    ReminderSyncService m_reminders;
};
