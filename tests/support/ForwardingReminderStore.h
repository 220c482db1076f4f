/*
 * Wraps one reminder store in another so that a test can change single calls and leave the rest as
 * they are. Each override passes its arguments on and returns the wrapped store's result, adding
 * no state or checks of its own. Interception works only for calls made on the wrapper: when the
 * wrapped store calls its own methods, for instance to commit inside a save, an override in a
 * derived class is not reached.
 */
#pragma once

#include "Platform/EventStore/ReminderEventService.h"

// A reminder store that hands every call to another one; test stores derive from it and override
// just the calls they change.
class ForwardingReminderStore : public ReminderEventService
{
public:
    // Keeps a reference and takes no ownership, so the wrapped store must outlive this object.
    explicit ForwardingReminderStore(ReminderEventService &inner)
        : m_inner(inner)
    {}

    bool hasReminderAccess() const override { return m_inner.hasReminderAccess(); }
    QList<StoreCalendar> calendars(EntityType type) override { return m_inner.calendars(type); }
    std::optional<StoreCalendar> calendar(const QString &identifier) override
    {
        return m_inner.calendar(identifier);
    }
    void saveCalendar(StoreCalendar &calendar, bool commit) override
    {
        m_inner.saveCalendar(calendar, commit);
    }
    QList<StoreSource> sources() override { return m_inner.sources(); }
    ReminderPredicate
    predicateForReminders(const std::optional<QList<StoreCalendar>> &calendars) const override
    {
        return m_inner.predicateForReminders(calendars);
    }
    ReminderPredicate predicateForIncompleteReminders(
        const std::optional<QDateTime> &start, const std::optional<QDateTime> &end,
        const std::optional<QList<StoreCalendar>> &calendars) const override
    {
        return m_inner.predicateForIncompleteReminders(start, end, calendars);
    }
    ReminderPredicate predicateForCompletedReminders(
        const std::optional<QDateTime> &start, const std::optional<QDateTime> &end,
        const std::optional<QList<StoreCalendar>> &calendars) const override
    {
        return m_inner.predicateForCompletedReminders(start, end, calendars);
    }
    QCoro::Task<QList<StoreReminder>> fetchReminders(ReminderPredicate predicate) override
    {
        // Not a coroutine itself: it returns the wrapped store's task, and the predicate is moved
        // into that call.
        return m_inner.fetchReminders(std::move(predicate));
    }
    QCoro::Task<std::optional<StoreReminder>> fetchReminder(QString identifier) override
    {
        return m_inner.fetchReminder(std::move(identifier));
    }
    // The reminder goes on by reference, so what the wrapped store writes into it reaches the
    // caller.
    void save(StoreReminder &reminder, bool commit) override { m_inner.save(reminder, commit); }
    void remove(const StoreReminder &reminder, bool commit) override
    {
        m_inner.remove(reminder, commit);
    }
    void commit() override { m_inner.commit(); }
    void reset() override { m_inner.reset(); }
    quint64 changeCount() override { return m_inner.changeCount(); }
    StoreReminder makeReminder() const override { return m_inner.makeReminder(); }
    StoreCalendar makeReminderList() override { return m_inner.makeReminderList(); }

protected:
    // Lets an override fall through to the wrapped store after its own work.
    ReminderEventService &inner() { return m_inner; }

private:
    ReminderEventService &m_inner;
};
