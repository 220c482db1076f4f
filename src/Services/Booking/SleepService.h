#pragma once

#include "Platform/CancellationToken.h"

#include <QCoroTask>
#include <QDateTime>

// Waits until a given moment; the booking flows pause through it.
class SleepService
{
public:
    virtual ~SleepService() = default;
    // Returns at once when the moment is not in the future; throws CancellationError when the
    // token fires first.
    virtual QCoro::Task<> sleep(QDateTime until, CancellationToken token) = 0;
};
