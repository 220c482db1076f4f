#pragma once

#include "support/ForwardingReminderStore.h"

#include <QCoroSignal>
#include <QObject>

// The real reminder store with a gate in front of its fetches: while closed, a fetch waits until
// the test opens it, so a test can act while an operation is suspended.
class GatedReminderStore final : public QObject, public ForwardingReminderStore
{
    Q_OBJECT
public:
    explicit GatedReminderStore(ReminderEventService &store)
        : ForwardingReminderStore(store)
    {}

    void close() { m_closed = true; }
    void open()
    {
        m_closed = false;
        Q_EMIT opened();
    }

    QCoro::Task<QList<StoreReminder>> fetchReminders(ReminderPredicate predicate) override
    {
        if (m_closed)
            co_await qCoro(this, &GatedReminderStore::opened);
        co_return co_await inner().fetchReminders(std::move(predicate));
    }

Q_SIGNALS:
    void opened();

private:
    bool m_closed = false;
};
