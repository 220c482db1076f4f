#include "Services/Network/RequestGateService.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QStringList>

#include <algorithm>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

using HeldSlots = std::vector<std::pair<RequestLane, RequestGateService::Slot>>;

QCoro::Task<> takeSlot(RequestGateService *gate, RequestLane lane, CancellationToken cancellation,
                       QStringList *admitted, HeldSlots *held, QString name)
{
    try {
        held->emplace_back(lane, co_await gate->acquire(lane, cancellation));
        admitted->append(name);
    } catch (const CancellationError &) {
        admitted->append(name + QStringLiteral(" cancelled"));
    }
}

// Queued admissions run on the next turns of the event loop.
void settle()
{
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
}

class RequestGate : public ::testing::Test
{
protected:
    void start(RequestLane lane, const QString &name,
               CancellationToken cancellation = CancellationToken::none())
    {
        m_tasks.push_back(takeSlot(gate.get(), lane, cancellation, &admitted, &held, name));
    }
    void fill(RequestLane lane, const QString &prefix, int count)
    {
        for (int i = 0; i < count; ++i)
            start(lane, prefix + QString::number(i));
    }
    // Gives back the oldest slot held in the lane.
    void release(RequestLane lane)
    {
        const auto found = std::find_if(held.begin(), held.end(),
                                        [lane](const auto &slot) { return slot.first == lane; });
        ASSERT_NE(found, held.end());
        held.erase(found);
    }

    // Lets every waiting task finish so no coroutine outlives the test.
    void TearDown() override
    {
        while (gate && gate->waitingForeground() + gate->waitingBackground() > 0) {
            held.clear();
            settle();
        }
        held.clear();
        settle();
    }

    std::unique_ptr<RequestGateService> gate = std::make_unique<RequestGateService>(6, 2);
    QStringList admitted;
    HeldSlots held;

private:
    std::vector<QCoro::Task<>> m_tasks;
};

TEST_F(RequestGate, SeventhForegroundRequestWaitsUntilOneReleases)
{
    fill(RequestLane::foreground, QStringLiteral("f"), 6);
    start(RequestLane::foreground, QStringLiteral("late"));
    settle();
    EXPECT_EQ(admitted.size(), 6);
    EXPECT_EQ(gate->waitingForeground(), 1);

    release(RequestLane::foreground);
    EXPECT_EQ(gate->running(), 6); // counted before it wakes
    settle();
    EXPECT_EQ(admitted.last(), QStringLiteral("late"));
    EXPECT_EQ(gate->waitingForeground(), 0);
}

TEST_F(RequestGate, BackgroundShareIsCappedEvenWithFreeSlots)
{
    fill(RequestLane::background, QStringLiteral("b"), 2);
    start(RequestLane::foreground, QStringLiteral("f"));
    start(RequestLane::background, QStringLiteral("b-late"));
    settle();
    EXPECT_EQ(admitted,
              (QStringList{QStringLiteral("b0"), QStringLiteral("b1"), QStringLiteral("f")}));
    EXPECT_EQ(gate->running(), 3);
    EXPECT_EQ(gate->waitingBackground(), 1);

    release(RequestLane::foreground);
    settle();
    EXPECT_EQ(gate->waitingBackground(), 1) << "a foreground release frees no background share";

    release(RequestLane::background);
    settle();
    EXPECT_EQ(admitted.last(), QStringLiteral("b-late"));
    EXPECT_EQ(gate->runningBackground(), 2);
}

TEST_F(RequestGate, BackgroundNeverOvertakesAWaitingForegroundRequest)
{
    fill(RequestLane::foreground, QStringLiteral("f"), 6);
    start(RequestLane::foreground, QStringLiteral("f-waiting"));
    start(RequestLane::background, QStringLiteral("b-waiting"));
    settle();

    release(RequestLane::foreground);
    settle();
    EXPECT_EQ(admitted.last(), QStringLiteral("f-waiting"));
    EXPECT_EQ(gate->waitingBackground(), 1);

    release(RequestLane::foreground);
    settle();
    EXPECT_EQ(admitted.last(), QStringLiteral("b-waiting"));
}

TEST_F(RequestGate, BackgroundArrivingWhileForegroundWaitsQueuesBehindIt)
{
    fill(RequestLane::foreground, QStringLiteral("f"), 6);
    start(RequestLane::foreground, QStringLiteral("f-waiting"));
    settle();
    release(RequestLane::foreground);
    // The freed slot is already promised to the waiting foreground request.
    start(RequestLane::background, QStringLiteral("b"));
    settle();
    EXPECT_EQ(admitted.last(), QStringLiteral("f-waiting"));
    EXPECT_EQ(gate->waitingBackground(), 1);
}

TEST_F(RequestGate, ForegroundStartsAtOnceWhileOnlyBackgroundWaits)
{
    fill(RequestLane::background, QStringLiteral("b"), 3);
    start(RequestLane::foreground, QStringLiteral("f"));
    settle();
    EXPECT_EQ(admitted.last(), QStringLiteral("f"));
    EXPECT_EQ(gate->waitingBackground(), 1);
}

TEST_F(RequestGate, OldestOfEachLaneGoesFirst)
{
    fill(RequestLane::foreground, QStringLiteral("f"), 6);
    fill(RequestLane::foreground, QStringLiteral("wait-f"), 2);
    fill(RequestLane::background, QStringLiteral("wait-b"), 2);
    settle();
    for (int i = 0; i < 4; ++i)
        release(RequestLane::foreground);
    settle();
    EXPECT_EQ(admitted.mid(6), (QStringList{QStringLiteral("wait-f0"), QStringLiteral("wait-f1"),
                                            QStringLiteral("wait-b0"), QStringLiteral("wait-b1")}));
}

TEST_F(RequestGate, AWaitingRequestLeavesTheLineWhenCancelled)
{
    fill(RequestLane::foreground, QStringLiteral("f"), 6);
    const CancellationToken stop;
    start(RequestLane::foreground, QStringLiteral("late"), stop);
    start(RequestLane::foreground, QStringLiteral("next"));
    settle();
    ASSERT_EQ(gate->waitingForeground(), 2);

    stop.cancel();
    EXPECT_EQ(gate->waitingForeground(), 1);
    settle();
    EXPECT_EQ(admitted.last(), QStringLiteral("late cancelled"));

    release(RequestLane::foreground);
    settle();
    EXPECT_EQ(admitted.last(), QStringLiteral("next"));
    EXPECT_EQ(gate->running(), 6);
}

TEST_F(RequestGate, AnAlreadyCancelledRequestTakesNoSlot)
{
    const CancellationToken stop;
    stop.cancel();
    start(RequestLane::foreground, QStringLiteral("stopped"), stop);
    settle();
    EXPECT_EQ(admitted, QStringList{QStringLiteral("stopped cancelled")});
    EXPECT_EQ(gate->running(), 0);
}

TEST_F(RequestGate, DestroyingTheGateEndsEveryWaiterAndHeldSlotsOutliveIt)
{
    fill(RequestLane::foreground, QStringLiteral("f"), 6);
    start(RequestLane::foreground, QStringLiteral("waiting-f"));
    start(RequestLane::background, QStringLiteral("waiting-b"));
    settle();
    gate.reset();
    settle();
    EXPECT_EQ(admitted.mid(6), (QStringList{QStringLiteral("waiting-f cancelled"),
                                            QStringLiteral("waiting-b cancelled")}));
    held.clear();
}

} // namespace
