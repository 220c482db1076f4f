/*
 * Checks that the sleep service reaches a wall-clock moment by sleeping in short pieces and
 * reading the clock again between them. The fake sleepers move a ManualClock forward by the
 * requested duration, so hours pass without real waiting; service and sleeper must therefore share
 * one clock. Cancellation is observed through throwsCancellation, which turns the exception into a
 * bool. The last test runs on the system clock and timer instead.
 */
#include "Platform/SystemClock.h"
#include "Platform/SystemSleeper.h"
#include "Services/Sync/TaskSleepService.h"
#include "support/InstantSleeper.h"
#include "support/ManualClock.h"

#include <QCoroTask>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;

// Moves the clock by each piece, and by an extra jump during one chosen piece (a suspend).
class JumpingSleeper final : public Sleeper
{
public:
    JumpingSleeper(ManualClock &clock, std::size_t jumpAtPiece, qint64 jumpMilliseconds)
        : m_clock(clock)
        , m_jumpAtPiece(jumpAtPiece)
        , m_jumpMilliseconds(jumpMilliseconds)
    {}

    QCoro::Task<> sleep(milliseconds duration, CancellationToken token) override
    {
        // Checked before the piece is recorded, so a cancelled call adds nothing to pieces and
        // leaves the clock alone.
        token.throwIfCancelled();
        pieces.push_back(duration);
        m_clock.advance(duration.count());
        // Pieces count from 1, because the new one is already in the list: a value of 2 fires
        // during the second call.
        if (pieces.size() == m_jumpAtPiece)
            m_clock.advance(m_jumpMilliseconds);
        co_return;
    }

    std::vector<milliseconds> pieces;

private:
    ManualClock &m_clock;
    std::size_t m_jumpAtPiece;
    qint64 m_jumpMilliseconds;
};

// Awaited inside a coroutine: an exception must not leave the event loop that waitFor runs.
QCoro::Task<bool> cancellationOf(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (const CancellationError &) {
        co_return true;
    }
    co_return false;
}

bool throwsCancellation(QCoro::Task<> task)
{
    return QCoro::waitFor(cancellationOf(std::move(task)));
}

TEST(TaskSleepService, APastMomentReturnsAtOnceEvenWhenCancelled)
{
    ManualClock clock;
    InstantSleeper sleeper(&clock);
    TaskSleepService service(clock, sleeper);
    CancellationToken cancelled;
    // Cancelled before either call, so a service that looked at the token ahead of the time would
    // throw here.
    cancelled.cancel();

    EXPECT_FALSE(throwsCancellation(service.sleep(clock.now(), cancelled)));
    EXPECT_FALSE(throwsCancellation(service.sleep(clock.now().addSecs(-5), cancelled)));
    EXPECT_TRUE(sleeper.pauses().empty());
}

TEST(TaskSleepService, LongWaitsGoInPiecesOfAtMostThirtySeconds)
{
    ManualClock clock;
    InstantSleeper sleeper(&clock);
    TaskSleepService service(clock, sleeper);
    const QDateTime until = clock.now().addMSecs(7'200'000 + 4'500);

    QCoro::waitFor(service.sleep(until, CancellationToken()));

    // 7,204,500 ms is 240 pieces of 30,000 ms and a rest of 4,500 ms, hence 241.
    ASSERT_EQ(sleeper.pauses().size(), 241u);
    EXPECT_EQ(sleeper.pauses().front(), milliseconds(30'000));
    EXPECT_EQ(sleeper.pauses().back(), milliseconds(4'500));
    EXPECT_EQ(clock.now(), until);
}

TEST(TaskSleepService, AClockJumpDuringAPieceEndsTheWaitAtTheWallClockMoment)
{
    ManualClock clock;
    // Of the 7,200 s, two 30 s pieces and the 3,600 s jump leave 3,540 s, which is 118 more
    // pieces.
    JumpingSleeper sleeper(clock, 2, 3'600'000);
    TaskSleepService service(clock, sleeper);
    const QDateTime until = clock.now().addSecs(2 * 3600);

    QCoro::waitFor(service.sleep(until, CancellationToken()));

    // Two pieces, an hour's jump, then the remaining hour less the minute already waited.
    EXPECT_EQ(sleeper.pieces.size(), 2u + 118u);
    EXPECT_EQ(clock.now(), until);
}

TEST(TaskSleepService, StopEndsAWaitOnTheRealTimerWithCancellation)
{
    SystemClock clock;
    SystemSleeper sleeper;
    TaskSleepService service(clock, sleeper);
    CancellationToken token;
    // The lambda cancels its own copy of the token, so the test relies on copies sharing one
    // cancelled state.
    QTimer::singleShot(20, [token] { token.cancel(); });
    const QDateTime started = QDateTime::currentDateTimeUtc();

    EXPECT_TRUE(throwsCancellation(service.sleep(started.addSecs(3600), token)));
    EXPECT_LT(started.msecsTo(QDateTime::currentDateTimeUtc()), 5'000);
}

} // namespace
