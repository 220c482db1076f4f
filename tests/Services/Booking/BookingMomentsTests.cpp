/*
 * Checks how held booking moments keep other requests back. A hold registers a moment until it is
 * released or destroyed, isNear asks whether a held moment lies within a margin, and clear
 * suspends a coroutine until none does. The waiting tests start a coroutine, let go of holds, and
 * run the event loop to see when it resumes.
 */
#include "Services/Booking/BookingMoments.h"
#include "support/ManualClock.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using std::chrono::milliseconds;

struct NearCase
{
    const char *name;
    // Where the held moment lies from now.
    qint64 aheadMs;
    bool nearForWrites;
    bool nearForDeferrable;
};

class BookingMomentsNear : public ::testing::TestWithParam<NearCase>
{
protected:
    // Declared before moments, which is built from it; members are constructed in this order.
    ManualClock clock;
    BookingMoments moments{clock};
};

TEST_P(BookingMomentsNear, CountsAMomentWithinTheMarginUntilItsRequestHasLeft)
{
    // The hold needs a name to live through the checks; a discarded temporary would let go of the
    // moment at once.
    const BookingMoments::Hold held = moments.hold(clock.now().addMSecs(GetParam().aheadMs));
    EXPECT_EQ(moments.isNear(BookingMoments::writeMargin), GetParam().nearForWrites);
    EXPECT_EQ(moments.isNear(BookingMoments::deferrableMargin), GetParam().nearForDeferrable);
}

// 1500 ms falls between the two margins, so only deferrable work sees it as near. A moment 200 ms
// past still counts, but one 5 seconds past no longer does, even though it is still held.
INSTANTIATE_TEST_SUITE_P(Moments, BookingMomentsNear,
                         ::testing::Values(NearCase{"hoursAway", 3'600'000, false, false},
                                           NearCase{"inOneAndAHalfSeconds", 1500, false, true},
                                           NearCase{"inHalfASecond", 500, true, true},
                                           NearCase{"justPassed", -200, true, true},
                                           NearCase{"passedLongAgo", -5000, false, false}),
                         [](const ::testing::TestParamInfo<NearCase> &near) {
                             return std::string(near.param.name);
                         });

TEST(BookingMoments, AWaitEndsWhenTheLastNearMomentIsLetGo)
{
    ManualClock clock;
    BookingMoments moments(clock);
    BookingMoments::Hold first = moments.hold(clock.now().addMSecs(300));
    BookingMoments::Hold second = moments.hold(clock.now().addMSecs(600));
    // Held throughout the wait, to show that a moment outside the margin does not delay it.
    BookingMoments::Hold far = moments.hold(clock.now().addSecs(60));
    bool cleared = false;
    // The pointers are parameters, not captures: a coroutine copies its parameters into its frame,
    // while captures would die with this temporary lambda at the end of the statement.
    QCoro::Task<> wait = [](BookingMoments *target, bool *done) -> QCoro::Task<> {
        co_await target->clear(BookingMoments::writeMargin);
        *done = true;
    }(&moments, &cleared);

    first.release();
    // Runs the event loop so that a wait woken too early would have time to finish and be noticed.
    QTest::qWait(20);
    EXPECT_FALSE(cleared);
    second.release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return cleared; }, 1000));
    // Finishes the task while moments and cleared, which it points to, still exist.
    QCoro::waitFor(std::move(wait));
}

// Bookings let go of their moments in the same turn of the event loop, several at a time. The
// writes that wait for the series are woken once, when they can go, not at every booking; and
// letting go of several moments before a wait resumes neither breaks the wait nor ends it twice.
TEST(BookingMoments, MomentsLetGoTogetherWakeAWaitOnlyWhenItCanEnd)
{
    ManualClock clock;
    BookingMoments moments(clock);
    std::vector<BookingMoments::Hold> series;
    for (int at = 1; at <= 3; ++at)
        series.push_back(moments.hold(clock.now().addMSecs(100 * at)));
    BookingMoments::Hold far = moments.hold(clock.now().addSecs(60));
    const QSignalSpy wakes(&moments, &BookingMoments::released);
    // A count instead of a flag, so that a wait ending twice would show as 2.
    int cleared = 0;
    QCoro::Task<> wait = [](BookingMoments *target, int *done) -> QCoro::Task<> {
        co_await target->clear(BookingMoments::writeMargin);
        ++*done;
    }(&moments, &cleared);

    series.at(0).release();
    series.at(1).release();
    QTest::qWait(20);
    // The third moment, 300 ms ahead, is still near, so the first two releases must not emit the
    // signal.
    EXPECT_EQ(wakes.count(), 0);
    EXPECT_EQ(cleared, 0);
    // No event loop runs between these two releases, so both happen before the wait can resume.
    series.at(2).release();
    far.release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return cleared > 0; }, 1000));
    // Leaves time for a second resumption before the count is checked.
    QTest::qWait(20);
    EXPECT_EQ(cleared, 1);
    QCoro::waitFor(std::move(wait));
}

TEST(BookingMoments, AHoldGoesWithItsBookingAndNothingHeldIsClearAtOnce)
{
    ManualClock clock;
    BookingMoments moments(clock);
    {
        const BookingMoments::Hold held = moments.hold(clock.now());
        EXPECT_TRUE(moments.isNear(BookingMoments::writeMargin));
    }
    EXPECT_FALSE(moments.isNear(BookingMoments::writeMargin));
    bool cleared = false;
    QCoro::Task<> wait = [](BookingMoments *target, bool *done) -> QCoro::Task<> {
        co_await target->clear(BookingMoments::deferrableMargin);
        *done = true;
    }(&moments, &cleared);
    // No event loop has run since the call: the task starts at once, and clear does not suspend
    // when nothing is held.
    EXPECT_TRUE(cleared);
    QCoro::waitFor(std::move(wait));
}

} // namespace
