/*
 * Awaits the task before releasing the shared owner it was given.
 */
#include "Platform/KeepingAlive.h"

QCoro::Task<> keepingAlive(std::shared_ptr<const void> owner, QCoro::Task<> task)
{
    co_await std::move(task);
    owner.reset();
}
