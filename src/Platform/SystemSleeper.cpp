/*
 * Passes each pause on to the coroutine timer, token included.
 */
#include "Platform/SystemSleeper.h"

#include "Platform/AsyncSleep.h"

QCoro::Task<> SystemSleeper::sleep(std::chrono::milliseconds duration, CancellationToken token)
{
    co_await sleepFor(duration, token);
}
