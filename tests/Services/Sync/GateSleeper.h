#pragma once

#include "Platform/AsyncSleep.h"
#include "Platform/Sleeper.h"

// Holds every pause until the test lets one through (or the token fires), so a test can look at
// what a waiting run shows and move a manual clock meanwhile.
class GateSleeper final : public Sleeper
{
public:
    QCoro::Task<> sleep(std::chrono::milliseconds duration, CancellationToken token) override
    {
        ++waiting;
        pauses.push_back(duration);
        while (released == 0 && !token.isCancelled())
            co_await sleepFor(std::chrono::milliseconds(5), CancellationToken());
        --waiting;
        token.throwIfCancelled();
        --released;
    }

    void release() { ++released; }

    int waiting = 0;
    int released = 0;
    std::vector<std::chrono::milliseconds> pauses;
};
