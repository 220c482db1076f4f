#pragma once

#include "Platform/Sleeper.h"
#include "support/ManualClock.h"

#include <vector>

// Returns at once, moving a manual clock by the time slept and noting each pause.
class InstantSleeper final : public Sleeper
{
public:
    explicit InstantSleeper(ManualClock *clock = nullptr)
        : m_clock(clock)
    {}

    QCoro::Task<> sleep(std::chrono::milliseconds duration, CancellationToken token) override;

    const std::vector<std::chrono::milliseconds> &pauses() const { return m_pauses; }

private:
    ManualClock *m_clock;
    std::vector<std::chrono::milliseconds> m_pauses;
};
