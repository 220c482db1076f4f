#pragma once

#include "Services/Booking/SleepService.h"

#include <chrono>

class Clock;
class Sleeper;

// Follows the wall clock: waits in pieces of at most 30 s and reads the clock again after each,
// so a suspended machine or a coarse long timer never makes a booking late.
class TaskSleepService final : public SleepService
{
public:
    static constexpr std::chrono::milliseconds longestPiece{30'000};

    TaskSleepService(const Clock &clock, Sleeper &sleeper);

    QCoro::Task<> sleep(QDateTime until, CancellationToken token) override;

private:
    const Clock &m_clock;
    Sleeper &m_sleeper;
};
