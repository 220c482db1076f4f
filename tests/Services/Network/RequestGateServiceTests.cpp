#include "Services/Network/RequestGateService.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace {

QCoro::Task<> takeSlot(RequestGateService *gate, RequestLane lane, QStringList *admitted,
                       QString name)
{
    co_await gate->acquire(lane);
    admitted->append(name);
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
    void start(RequestLane lane, const QString &name)
    {
        m_tasks.push_back(takeSlot(&gate, lane, &admitted, name));
    }
    void fill(RequestLane lane, const QString &prefix, int count)
    {
        for (int i = 0; i < count; ++i)
            start(lane, prefix + QString::number(i));
    }

    // Lets every waiting task finish so no coroutine outlives the test.
    void TearDown() override
    {
        while (gate.waitingForeground() + gate.waitingBackground() > 0) {
            gate.release(RequestLane::foreground);
            gate.release(RequestLane::background);
            settle();
        }
    }

    RequestGateService gate{6, 2};
    QStringList admitted;

private:
    std::vector<QCoro::Task<>> m_tasks;
};

TEST_F(RequestGate, SeventhForegroundRequestWaitsUntilOneReleases)
{
    fill(RequestLane::foreground, QStringLiteral("f"), 6);
    start(RequestLane::foreground, QStringLiteral("late"));
    settle();
    EXPECT_EQ(admitted.size(), 6);
    EXPECT_EQ(gate.waitingForeground(), 1);

    gate.release(RequestLane::foreground);
    EXPECT_EQ(gate.running(), 6); // counted before it wakes
    settle();
    EXPECT_EQ(admitted.last(), QStringLiteral("late"));
    EXPECT_EQ(gate.waitingForeground(), 0);
}

TEST_F(RequestGate, BackgroundShareIsCappedEvenWithFreeSlots)
{
    fill(RequestLane::background, QStringLiteral("b"), 2);
    start(RequestLane::foreground, QStringLiteral("f"));
    start(RequestLane::background, QStringLiteral("b-late"));
    settle();
    EXPECT_EQ(admitted,
              (QStringList{QStringLiteral("b0"), QStringLiteral("b1"), QStringLiteral("f")}));
    EXPECT_EQ(gate.running(), 3);
    EXPECT_EQ(gate.waitingBackground(), 1);

    gate.release(RequestLane::foreground);
    settle();
    EXPECT_EQ(gate.waitingBackground(), 1) << "a foreground release frees no background share";

    gate.release(RequestLane::background);
    settle();
    EXPECT_EQ(admitted.last(), QStringLiteral("b-late"));
    EXPECT_EQ(gate.runningBackground(), 2);
}

TEST_F(RequestGate, BackgroundNeverOvertakesAWaitingForegroundRequest)
{
    fill(RequestLane::foreground, QStringLiteral("f"), 6);
    start(RequestLane::foreground, QStringLiteral("f-waiting"));
    start(RequestLane::background, QStringLiteral("b-waiting"));
    settle();

    gate.release(RequestLane::foreground);
    settle();
    EXPECT_EQ(admitted.last(), QStringLiteral("f-waiting"));
    EXPECT_EQ(gate.waitingBackground(), 1);

    gate.release(RequestLane::foreground);
    settle();
    EXPECT_EQ(admitted.last(), QStringLiteral("b-waiting"));
}

TEST_F(RequestGate, BackgroundArrivingWhileForegroundWaitsQueuesBehindIt)
{
    fill(RequestLane::foreground, QStringLiteral("f"), 6);
    start(RequestLane::foreground, QStringLiteral("f-waiting"));
    settle();
    gate.release(RequestLane::foreground);
    // The freed slot is already promised to the waiting foreground request.
    start(RequestLane::background, QStringLiteral("b"));
    settle();
    EXPECT_EQ(admitted.last(), QStringLiteral("f-waiting"));
    EXPECT_EQ(gate.waitingBackground(), 1);
}

TEST_F(RequestGate, ForegroundStartsAtOnceWhileOnlyBackgroundWaits)
{
    fill(RequestLane::background, QStringLiteral("b"), 3);
    start(RequestLane::foreground, QStringLiteral("f"));
    settle();
    EXPECT_EQ(admitted.last(), QStringLiteral("f"));
    EXPECT_EQ(gate.waitingBackground(), 1);
}

TEST_F(RequestGate, OldestOfEachLaneGoesFirst)
{
    fill(RequestLane::foreground, QStringLiteral("f"), 6);
    fill(RequestLane::foreground, QStringLiteral("wait-f"), 2);
    fill(RequestLane::background, QStringLiteral("wait-b"), 2);
    settle();
    for (int i = 0; i < 4; ++i)
        gate.release(RequestLane::foreground);
    settle();
    EXPECT_EQ(admitted.mid(6), (QStringList{QStringLiteral("wait-f0"), QStringLiteral("wait-f1"),
                                            QStringLiteral("wait-b0"), QStringLiteral("wait-b1")}));
}

TEST_F(RequestGate, ReleasesOnAnIdleGateNeverGoBelowZero)
{
    for (int i = 0; i < 3; ++i)
        gate.release(RequestLane::background);
    EXPECT_EQ(gate.running(), 0);
    EXPECT_EQ(gate.runningBackground(), 0);
    fill(RequestLane::background, QStringLiteral("b"), 3);
    settle();
    EXPECT_EQ(admitted.size(), 2);
}

} // namespace
