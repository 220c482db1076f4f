/*
 * Ends a sleep without waiting; a cancelled token throws before the pause is noted or the clock
 * moves.
 */
#include "support/InstantSleeper.h"

QCoro::Task<> InstantSleeper::sleep(std::chrono::milliseconds duration, CancellationToken token)
{
    token.throwIfCancelled();
    m_pauses.push_back(duration);
    if (m_clock)
        m_clock->advance(duration.count());
    co_return;
}
