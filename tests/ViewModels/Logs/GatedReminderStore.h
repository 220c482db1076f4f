#pragma once

#include "Platform/EventStore/ReminderEventService.h"

#include <QCoroSignal>
#include <QObject>

// The real reminder store with a gate in front of its fetches: while closed, a fetch waits until
// the test opens it, so a test can act while an operation is suspended.
class GatedReminderStore final : public QObject, public ReminderEventService
{
    Q_OBJECT
public:
    explicit GatedReminderStore(ReminderEventService &store)
        : m_store(store)
    {}

    void close() { m_closed = true; }
    void open()
    {
        m_closed = false;
        Q_EMIT opened();
    }

    bool hasReminderAccess() const override { return m_store.hasReminderAccess(); }
    QList<StoreCalendar> calendars(EntityType type) override { return m_store.calendars(type); }
    std::optional<StoreCalendar> calendar(const QString &identifier) override
    {
        return m_store.calendar(identifier);
    }
    void saveCalendar(StoreCalendar &calendar, bool commit) override
    {
        m_store.saveCalendar(calendar, commit);
    }
    QList<StoreSource> sources() override { return m_store.sources(); }
    ReminderPredicate
    predicateForReminders(const std::optional<QList<StoreCalendar>> &calendars) const override
    {
        return m_store.predicateForReminders(calendars);
    }
    ReminderPredicate predicateForIncompleteReminders(
        const std::optional<QDateTime> &start, const std::optional<QDateTime> &end,
        const std::optional<QList<StoreCalendar>> &calendars) const override
    {
        return m_store.predicateForIncompleteReminders(start, end, calendars);
    }
    ReminderPredicate predicateForCompletedReminders(
        const std::optional<QDateTime> &start, const std::optional<QDateTime> &end,
        const std::optional<QList<StoreCalendar>> &calendars) const override
    {
        return m_store.predicateForCompletedReminders(start, end, calendars);
    }
    QCoro::Task<QList<StoreReminder>> fetchReminders(ReminderPredicate predicate) override
    {
        if (m_closed)
            co_await qCoro(this, &GatedReminderStore::opened);
        co_return co_await m_store.fetchReminders(std::move(predicate));
    }
    void save(StoreReminder &reminder, bool commit) override { m_store.save(reminder, commit); }
    void remove(const StoreReminder &reminder, bool commit) override
    {
        m_store.remove(reminder, commit);
    }
    void commit() override { m_store.commit(); }
    void reset() override { m_store.reset(); }
    StoreReminder makeReminder() const override { return m_store.makeReminder(); }
    StoreCalendar makeReminderList() override { return m_store.makeReminderList(); }

Q_SIGNALS:
    void opened();

private:
    ReminderEventService &m_store;
    bool m_closed = false;
};
