/*
 * Implements CalendarEventService by handing its calls to another instance of the same interface,
 * so that a test can derive from it and disturb single operations while the others behave as
 * usual. It keeps no state besides the reference to that instance, and results and exceptions come
 * back unchanged.
 */
#pragma once

#include "Platform/EventStore/CalendarEventService.h"

// Passes every call on to another store; tests override the calls they want to disturb.
class ForwardingCalendarService : public CalendarEventService
{
public:
    // The inner service is neither copied nor owned, so it must outlive this object.
    explicit ForwardingCalendarService(CalendarEventService &inner)
        : m_inner(inner)
    {}

    bool hasCalendarAccess() const override { return m_inner.hasCalendarAccess(); }
    QList<StoreCalendar> calendars(EntityType type) override { return m_inner.calendars(type); }
    std::optional<StoreCalendar> calendar(const QString &id) override
    {
        return m_inner.calendar(id);
    }
    // The caller's own object is passed down, so anything the inner service changes in it reaches
    // the caller.
    void saveCalendar(StoreCalendar &calendar, bool commit) override
    {
        m_inner.saveCalendar(calendar, commit);
    }
    std::optional<StoreCalendar> defaultCalendarForNewEvents() override
    {
        return m_inner.defaultCalendarForNewEvents();
    }
    EventPredicate
    predicateForEvents(const QDateTime &start, const QDateTime &end,
                       const std::optional<QList<StoreCalendar>> &calendars) const override
    {
        return m_inner.predicateForEvents(start, end, calendars);
    }
    QList<StoreEvent> events(const EventPredicate &predicate) override
    {
        return m_inner.events(predicate);
    }
    std::optional<StoreCalendarItem> calendarItem(const QString &id) override
    {
        return m_inner.calendarItem(id);
    }
    // The short forms of save and remove go through the virtual three-argument ones with commit
    // set to true. A test that overrides just the longer form therefore catches both, and the
    // inner service sees the longer form alone. Calling the inner short form here would let such
    // calls slip past the override.
    void save(StoreEvent &event, Span span) override { save(event, span, true); }
    void remove(const StoreEvent &event, Span span) override { remove(event, span, true); }
    void save(StoreEvent &event, Span span, bool commit) override
    {
        m_inner.save(event, span, commit);
    }
    void remove(const StoreEvent &event, Span span, bool commit) override
    {
        m_inner.remove(event, span, commit);
    }
    void commit() override { m_inner.commit(); }
    void reset() override { m_inner.reset(); }
    quint64 changeCount() override { return m_inner.changeCount(); }
    void beginUpdate() override { m_inner.beginUpdate(); }
    void endUpdate() override { m_inner.endUpdate(); }
    StoreEvent makeEvent() const override { return m_inner.makeEvent(); }
    QList<CalendarAccount> eventAccounts() override { return m_inner.eventAccounts(); }
    std::optional<QString> accountId(const StoreCalendar &calendar) override
    {
        return m_inner.accountId(calendar);
    }
    StoreCalendar makeCalendar(const std::optional<QString> &accountId) override
    {
        return m_inner.makeCalendar(accountId);
    }
    void removeCalendar(const StoreCalendar &calendar, bool commit) override
    {
        m_inner.removeCalendar(calendar, commit);
    }

private:
    CalendarEventService &m_inner;
};
