/*
 * Waits until a wall-clock deadline through repeated short sleeps, and returns at once when the
 * deadline has already passed.
 */
#include "Services/Sync/TaskSleepService.h"

#include "Platform/Clock.h"
#include "Platform/Sleeper.h"

#include <algorithm>

TaskSleepService::TaskSleepService(const Clock &clock, Sleeper &sleeper)
    : m_clock(clock)
    , m_sleeper(sleeper)
{}

QCoro::Task<> TaskSleepService::sleep(QDateTime until, CancellationToken token)
{
    for (;;) {
        const std::chrono::milliseconds remaining{m_clock.now().msecsTo(until)};
        if (remaining <= std::chrono::milliseconds::zero())
            co_return;
        // With 70 s left the pieces are 30, 30 and 10 s.
        const std::chrono::milliseconds piece = std::min(remaining, longestPiece);
        co_await m_sleeper.sleep(piece, token);
    }
}
