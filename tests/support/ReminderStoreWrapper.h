#pragma once

#include "Platform/AsyncSleep.h"
#include "Platform/EventStore/EventStore.h"
#include "support/ForwardingReminderStore.h"

#include <chrono>
#include <functional>
#include <utility>

// The real file store with what a test can add: a pause before each fetch answers, a hook run once
// the first fetch has answered, and a hook run before each staged removal (throw from it to refuse
// the removal).
class ReminderStoreWrapper final : public ForwardingReminderStore
{
public:
    explicit ReminderStoreWrapper(EventStore &store)
        : ForwardingReminderStore(store)
    {}

    std::chrono::milliseconds fetchDelay{0};
    std::function<void()> afterFirstFetch;
    std::function<void(int removal)> beforeRemove;

    QCoro::Task<QList<StoreReminder>> fetchReminders(ReminderPredicate predicate) override
    {
        return delayedFetch(this, std::move(predicate));
    }
    void remove(const StoreReminder &reminder, bool commit) override
    {
        if (beforeRemove)
            beforeRemove(++m_removals);
        ForwardingReminderStore::remove(reminder, commit);
    }

private:
    static QCoro::Task<QList<StoreReminder>> delayedFetch(ReminderStoreWrapper *self,
                                                          ReminderPredicate predicate)
    {
        if (self->fetchDelay.count() > 0)
            co_await sleepFor(self->fetchDelay, CancellationToken::none());
        QList<StoreReminder> answer = co_await self->inner().fetchReminders(std::move(predicate));
        if (const std::function<void()> hook = std::exchange(self->afterFirstFetch, {}))
            hook();
        co_return answer;
    }

    int m_removals = 0;
};
