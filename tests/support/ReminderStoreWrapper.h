#pragma once

#include "Platform/AsyncSleep.h"
#include "Platform/EventStore/EventStore.h"
#include "Platform/EventStore/ReminderEventService.h"

#include <chrono>
#include <functional>

// The real file store with two faults a test can add: a pause before each fetch answers and a
// hook run before each staged removal (throw from it to refuse the removal).
class ReminderStoreWrapper final : public ReminderEventService
{
public:
    explicit ReminderStoreWrapper(EventStore &store)
        : m_store(store)
    {}

    std::chrono::milliseconds fetchDelay{0};
    std::function<void(int removal)> beforeRemove;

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
        return delayedFetch(this, std::move(predicate));
    }
    void save(StoreReminder &reminder, bool commit) override { m_store.save(reminder, commit); }
    void remove(const StoreReminder &reminder, bool commit) override
    {
        if (beforeRemove)
            beforeRemove(++m_removals);
        m_store.remove(reminder, commit);
    }
    void commit() override { m_store.commit(); }
    void reset() override { m_store.reset(); }
    StoreReminder makeReminder() const override { return m_store.makeReminder(); }
    StoreCalendar makeReminderList() override { return m_store.makeReminderList(); }

private:
    static QCoro::Task<QList<StoreReminder>> delayedFetch(ReminderStoreWrapper *self,
                                                          ReminderPredicate predicate)
    {
        if (self->fetchDelay.count() > 0)
            co_await sleepFor(self->fetchDelay, CancellationToken::none());
        co_return co_await self->m_store.fetchReminders(std::move(predicate));
    }

    EventStore &m_store;
    int m_removals = 0;
};
