#pragma once

#include "Platform/EventStore/CalendarAccount.h"
#include "Platform/EventStore/EntityType.h"
#include "Platform/EventStore/EventPredicate.h"
#include "Platform/EventStore/Span.h"
#include "Platform/EventStore/StoreCalendar.h"
#include "Platform/EventStore/StoreCalendarItem.h"
#include "Platform/EventStore/StoreEvent.h"

#include <QCoroTask>

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// What the calendar sync needs of the event store. Operations that may fail throw the store's
// EventStoreError. Saves and removals of events are written at once unless they are told not to
// commit; a commit then writes everything staged as one change, all of it or none.
class CalendarEventService
{
public:
    virtual ~CalendarEventService() = default;

    // Full access to events only; write-only access does not count.
    virtual bool hasCalendarAccess() const = 0;
    virtual QList<StoreCalendar> calendars(EntityType type) = 0;
    virtual std::optional<StoreCalendar> calendar(const QString &identifier) = 0;
    // Fills in the identifier of a new calendar.
    virtual void saveCalendar(StoreCalendar &calendar, bool commit) = 0;
    virtual std::optional<StoreCalendar> defaultCalendarForNewEvents() = 0;
    // No list means every calendar.
    virtual EventPredicate
    predicateForEvents(const QDateTime &start, const QDateTime &end,
                       const std::optional<QList<StoreCalendar>> &calendars) const = 0;
    virtual QList<StoreEvent> events(const EventPredicate &predicate) = 0;
    virtual std::optional<StoreCalendarItem> calendarItem(const QString &identifier) = 0;
    // Fills in the identifier of a new event.
    virtual void save(StoreEvent &event, Span span) = 0;
    virtual void remove(const StoreEvent &event, Span span) = 0;
    virtual void save(StoreEvent &event, Span span, bool commit) = 0;
    virtual void remove(const StoreEvent &event, Span span, bool commit) = 0;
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
    // Grows with every change to what the calendars hold: a commit begun here, or another
    // program's edit that a look at the folders finds. An operation that reads, lets the event
    // loop run and then writes compares it to know that nothing came between.
    virtual quint64 changeCount() = 0;
    // From the first read of an update to its last write other copies of the program stay out
    // of the store; holds nest. beginUpdate throws the store's error when another copy keeps the
    // store for more than a few seconds; each beginUpdate that returns is matched by endUpdate.
    virtual void beginUpdate() = 0;
    virtual void endUpdate() = 0;
    virtual StoreEvent makeEvent() const = 0;
    virtual QList<CalendarAccount> eventAccounts() = 0;
    virtual std::optional<QString> accountId(const StoreCalendar &calendar) = 0;
    // With an id the calendar's source is the source with exactly that id, or none.
    virtual StoreCalendar makeCalendar(const std::optional<QString> &accountId) = 0;
    virtual void removeCalendar(const StoreCalendar &calendar, bool commit) = 0;
    // Reads ahead, off the calling thread, what the next operations would read; a store that
    // holds nothing to read has nothing to do.
    virtual QCoro::Task<> readAhead() { co_return; }
};
