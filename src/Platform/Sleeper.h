#pragma once

#include "Platform/CancellationToken.h"

#include <QCoroTask>

#include <chrono>

// Pauses and countdowns go through this so that tests can run them in zero time.
class Sleeper
{
public:
    virtual ~Sleeper() = default;
    virtual QCoro::Task<> sleep(std::chrono::milliseconds duration, CancellationToken token) = 0;
};
