#pragma once

#include "Platform/EventStore/EntityType.h"
#include "Platform/EventStore/ReminderPredicate.h"
#include "Platform/EventStore/StoreCalendar.h"
#include "Platform/EventStore/StoreReminder.h"
#include "Platform/EventStore/StoreSource.h"

#include <QCoroTask>

#include <QDateTime>
#include <QList>

#include <optional>

// What the reminder sync needs of the event store. Operations that may fail throw the store's
// EventStoreError; saves and removals without commit are staged until commit().
class ReminderEventService
{
public:
    virtual ~ReminderEventService() = default;

    // Full access to reminders only; write-only access does not count.
    virtual bool hasReminderAccess() const = 0;
    virtual QList<StoreCalendar> calendars(EntityType type) = 0;
    virtual std::optional<StoreCalendar> calendar(const QString &identifier) = 0;
    // Fills in the identifier of a new list.
    virtual void saveCalendar(StoreCalendar &calendar, bool commit) = 0;
    virtual QList<StoreSource> sources() = 0;
    // No list means every reminder list.
    virtual ReminderPredicate
    predicateForReminders(const std::optional<QList<StoreCalendar>> &calendars) const = 0;
    virtual ReminderPredicate
    predicateForIncompleteReminders(const std::optional<QDateTime> &start,
                                    const std::optional<QDateTime> &end,
                                    const std::optional<QList<StoreCalendar>> &calendars) const = 0;
    virtual ReminderPredicate
    predicateForCompletedReminders(const std::optional<QDateTime> &start,
                                   const std::optional<QDateTime> &end,
                                   const std::optional<QList<StoreCalendar>> &calendars) const = 0;
    // Never fails; gives an empty list without access.
    virtual QCoro::Task<QList<StoreReminder>> fetchReminders(ReminderPredicate predicate) = 0;
    // One reminder by its identifier, with its list, as a fetch gives it; none without access. A
    // store that can find one without the others overrides this.
    virtual QCoro::Task<std::optional<StoreReminder>> fetchReminder(QString identifier)
    {
        const ReminderPredicate every = predicateForReminders(std::nullopt);
        const QList<StoreReminder> reminders = co_await fetchReminders(every);
        for (const StoreReminder &reminder : reminders) {
            if (reminder.identifier == identifier)
                co_return reminder;
        }
        co_return std::nullopt;
    }
    // Fills in the identifier of a new reminder.
    virtual void save(StoreReminder &reminder, bool commit) = 0;
    virtual void remove(const StoreReminder &reminder, bool commit) = 0;
    virtual void commit() = 0;
    // The same, leaving the event loop free while the files are written; a store that writes
    // nothing slow commits at once.
    virtual QCoro::Task<> commitInBackground()
    {
        commit();
        co_return;
    }
    // Drops whatever is staged and not committed.
    virtual void reset() = 0;
    // Grows with every change to what the lists hold: a commit begun here, or another program's
    // edit that a look at the folders finds.
    virtual quint64 changeCount() = 0;
    virtual StoreReminder makeReminder() const = 0;
    virtual StoreCalendar makeReminderList() = 0;
    // Reads ahead, off the calling thread, what the next operations would read; a store that
    // holds nothing to read has nothing to do.
    virtual QCoro::Task<> readAhead() { co_return; }
};
