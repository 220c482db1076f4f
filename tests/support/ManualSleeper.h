#pragma once

#include "Platform/Sleeper.h"
#include "support/ManualClock.h"

#include <QDateTime>

#include <coroutine>
#include <cstddef>
#include <vector>

// Holds every pause until the test moves the manual clock past its end, so a wait takes no time
// and ends exactly when the test says. A cancelled pause ends at the next move; pauses still
// waiting when the sleeper goes end as cancelled.
class ManualSleeper final : public Sleeper
{
public:
    explicit ManualSleeper(ManualClock &clock)
        : m_clock(clock)
    {}
    ManualSleeper(const ManualSleeper &) = delete;
    ManualSleeper &operator=(const ManualSleeper &) = delete;
    ~ManualSleeper() override;

    QCoro::Task<> sleep(std::chrono::milliseconds duration, CancellationToken token) override;

    // Moves the clock and ends the pauses that are over by then, earliest end first.
    void advance(std::chrono::milliseconds duration);
    std::size_t waiting() const { return m_pauses.size(); }

private:
    struct Pause
    {
        QDateTime end;
        std::coroutine_handle<> waiter;
        bool *abandoned;
    };

    class Wait;

    ManualClock &m_clock;
    std::vector<Pause> m_pauses;
};
