#include "Platform/WakeUpBatch.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Suspends its coroutine and keeps the handle, for the test to pass to resumeSoon.
struct Parked
{
    std::coroutine_handle<> *handle;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) noexcept { *handle = waiting; }
    void await_resume() const noexcept {}
};

// Parks, notes that it went on, and then lets `next` go on as well when there is one.
QCoro::Task<> parkThenNote(QString name, std::shared_ptr<QStringList> log,
                           std::coroutine_handle<> *parked, std::coroutine_handle<> *next)
{
    co_await Parked{parked};
    log->append(name);
    if (next && *next)
        WakeUpBatch::resumeSoon(*next);
}

TEST(WakeUpBatch, ABatchResumesItsQueueInOrderOnlyWhenAsked)
{
    auto log = std::make_shared<QStringList>();
    std::coroutine_handle<> first;
    std::coroutine_handle<> second;
    std::coroutine_handle<> third;
    // The second, once resumed, lets the third go: the same call resumes it too.
    QCoro::Task<> a = parkThenNote(QStringLiteral("first"), log, &first, nullptr);
    QCoro::Task<> b = parkThenNote(QStringLiteral("second"), log, &second, &third);
    QCoro::Task<> c = parkThenNote(QStringLiteral("third"), log, &third, nullptr);
    {
        WakeUpBatch batch;
        WakeUpBatch::resumeSoon(first);
        WakeUpBatch::resumeSoon(second);
        EXPECT_TRUE(log->isEmpty());
        batch.resumeQueued();
        EXPECT_EQ(*log, QStringList({QStringLiteral("first"), QStringLiteral("second"),
                                     QStringLiteral("third")}));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(log->size(), 3);
}

TEST(WakeUpBatch, WithoutABatchOrPastItsEndTheEventLoopResumes)
{
    auto log = std::make_shared<QStringList>();
    std::coroutine_handle<> outside;
    std::coroutine_handle<> leftOver;
    QCoro::Task<> a = parkThenNote(QStringLiteral("outside"), log, &outside, nullptr);
    QCoro::Task<> b = parkThenNote(QStringLiteral("left over"), log, &leftOver, nullptr);
    WakeUpBatch::resumeSoon(outside);
    {
        WakeUpBatch batch;
        WakeUpBatch::resumeSoon(leftOver);
    }
    EXPECT_TRUE(log->isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(*log, QStringList({QStringLiteral("outside"), QStringLiteral("left over")}));
}

// A modal dialog opened where a request's answer came in runs its own event loop inside the
// batch's pass: what the batch holds, and what is let go in there, goes on in there, not once the
// dialog is closed.
TEST(WakeUpBatch, AnEventLoopRunInsideTheBatchResumesWhatItLetsGo)
{
    auto log = std::make_shared<QStringList>();
    std::coroutine_handle<> held;
    std::coroutine_handle<> letGoInside;
    QCoro::Task<> a = parkThenNote(QStringLiteral("held"), log, &held, nullptr);
    QCoro::Task<> b = parkThenNote(QStringLiteral("let go inside"), log, &letGoInside, nullptr);
    WakeUpBatch batch;
    WakeUpBatch::resumeSoon(held);
    QEventLoop inner;
    QTimer::singleShot(0, &inner, [&letGoInside] { WakeUpBatch::resumeSoon(letGoInside); });
    QTimer::singleShot(50, &inner, &QEventLoop::quit);
    inner.exec();
    EXPECT_EQ(*log, QStringList({QStringLiteral("held"), QStringLiteral("let go inside")}));
}

} // namespace
