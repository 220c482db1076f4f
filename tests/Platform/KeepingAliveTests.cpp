/*
 * Checks that keepingAlive holds a shared owner while the task it wraps is suspended, and drops it
 * once that task has ended.
 */
#include "Platform/KeepingAlive.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <coroutine>
#include <memory>

namespace {

// Suspends its coroutine and keeps the handle, for the test to resume it.
struct Parked
{
    std::coroutine_handle<> *handle;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) noexcept { *handle = waiting; }
    void await_resume() const noexcept {}
};

QCoro::Task<> parkedUntilResumed(std::coroutine_handle<> *handle)
{
    co_await Parked{handle};
}

TEST(KeepingAlive, TheOwnerLivesUntilTheTaskEndsAndNoLonger)
{
    std::coroutine_handle<> parked;
    auto owner = std::make_shared<int>(1);
    // A weak pointer does not count as an owner, so it can watch the value without prolonging its
    // life.
    const std::weak_ptr<int> watched = owner;
    QCoro::Task<> task = keepingAlive(std::move(owner), parkedUntilResumed(&parked));
    EXPECT_FALSE(watched.expired()) << "the caller let go, the task still holds it";
    // No event loop runs here: this call itself must carry the task to its end.
    parked.resume();
    EXPECT_TRUE(task.isReady());
    EXPECT_TRUE(watched.expired());
}

} // namespace
