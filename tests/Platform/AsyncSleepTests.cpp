/*
 * Checks that a coroutine sleep lasts its duration and that cancelling its token ends it with an
 * exception, which a small wrapper turns into false for the tests to compare.
 */
#include "Platform/AsyncSleep.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QCoro::Task<bool> sleepAndReport(std::chrono::milliseconds duration, CancellationToken token)
{
    try {
        co_await sleepFor(duration, token);
        co_return true;
    } catch (const CancellationError &) {
        co_return false;
    }
}

TEST(AsyncSleep, WaitsForTheDuration)
{
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_TRUE(QCoro::waitFor(sleepAndReport(std::chrono::milliseconds(30), {})));
    // Leaves 5 ms of slack, because a timer may fire slightly early.
    EXPECT_GE(elapsed.elapsed(), 25);
}

TEST(AsyncSleep, CancellationEndsTheWaitEarly)
{
    CancellationToken token;
    // The lambda cancels its own copy, which shares its state with the token being slept on.
    QTimer::singleShot(10, [token] { token.cancel(); });
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_FALSE(QCoro::waitFor(sleepAndReport(std::chrono::seconds(30), token)));
    EXPECT_LT(elapsed.elapsed(), 5000);
}

TEST(AsyncSleep, AnAlreadyCancelledTokenDoesNotWait)
{
    CancellationToken token;
    token.cancel();
    EXPECT_FALSE(QCoro::waitFor(sleepAndReport(std::chrono::seconds(30), token)));
}

} // namespace
