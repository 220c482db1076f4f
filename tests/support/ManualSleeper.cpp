/*
 * Suspends each sleeping coroutine and lists its handle with an end time. Advancing moves the
 * clock and resumes those that are due; the destructor resumes the rest after setting a flag in
 * each one's own frame, which makes them throw.
 */
#include "support/ManualSleeper.h"

#include <algorithm>
#include <utility>

class ManualSleeper::Wait
{
public:
    Wait(ManualSleeper &sleeper, QDateTime end, bool *abandoned)
        : m_sleeper(sleeper)
        , m_end(std::move(end))
        , m_abandoned(abandoned)
    {}

    // A pause of zero length is already over and doesn't suspend.
    bool await_ready() const { return m_end <= m_sleeper.m_clock.now(); }
    void await_suspend(std::coroutine_handle<> waiter)
    {
        m_sleeper.m_pauses.push_back({m_end, waiter, m_abandoned});
    }
    void await_resume() const {}

private:
    ManualSleeper &m_sleeper;
    QDateTime m_end;
    bool *m_abandoned;
};

ManualSleeper::~ManualSleeper()
{
    // The list is emptied first, so resumed code can't change the one being walked.
    for (const Pause &pause : std::exchange(m_pauses, {})) {
        *pause.abandoned = true;
        pause.waiter.resume();
    }
}

QCoro::Task<> ManualSleeper::sleep(std::chrono::milliseconds duration, CancellationToken token)
{
    token.throwIfCancelled();
    bool abandoned = false;
    co_await Wait(*this, m_clock.now().addMSecs(duration.count()), &abandoned);
    // The sleeper may be gone by now: only the frame's own values are used from here on.
    if (abandoned)
        throw CancellationError();
    token.throwIfCancelled();
}

void ManualSleeper::advance(std::chrono::milliseconds duration)
{
    m_clock.advance(duration.count());
    const auto byEnd = [](const Pause &left, const Pause &right) { return left.end < right.end; };
    while (true) {
        // Searched afresh each round, since a resumed waiter may add pauses and invalidate
        // iterators. The clock has already moved in full: from 0, advancing by 10 ms resumes a
        // pause due at 4, and a further 5 ms sleep then ends at 15, not 9.
        const auto next = std::min_element(m_pauses.begin(), m_pauses.end(), byEnd);
        if (next == m_pauses.end() || next->end > m_clock.now())
            return;
        const std::coroutine_handle<> waiter = next->waiter;
        m_pauses.erase(next);
        waiter.resume();
    }
}
