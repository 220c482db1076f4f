#pragma once

#include "Platform/AsyncSleep.h"
#include "Platform/Sleeper.h"
#include "support/ManualClock.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>
#include <optional>

// Moves a manual clock over each pause at once, except from `liveFrom` on: there the clock follows
// real time, so timers that read it (the booking countdown) see those seconds pass.
class FastForwardSleeper final : public Sleeper
{
public:
    explicit FastForwardSleeper(ManualClock &clock)
        : m_clock(clock)
    {}

    QCoro::Task<> sleep(std::chrono::milliseconds duration, CancellationToken token) override
    {
        token.throwIfCancelled();
        const QDateTime end = m_clock.now().addMSecs(duration.count());
        if (!liveFrom || end <= *liveFrom) {
            m_clock.set(end);
            co_return;
        }
        m_clock.set(std::max(m_clock.now(), *liveFrom));
        const QDateTime from = m_clock.now();
        QElapsedTimer real;
        real.start();
        while (m_clock.now() < end) {
            co_await sleepFor(std::chrono::milliseconds(10), token);
            m_clock.set(std::min(end, from.addMSecs(real.elapsed())));
        }
    }

    std::optional<QDateTime> liveFrom;

private:
    ManualClock &m_clock;
};
