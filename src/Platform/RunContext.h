#pragma once

#include "Platform/CancellationToken.h"
#include "Platform/RequestLane.h"

#include <QString>

#include <optional>

// What travels with one run and every task it starts: the diagnostic-log run id, the request
// lane and the run's cancellation. Passed by value; child tasks get a copy.
struct RunContext
{
    std::optional<QString> runId;
    RequestLane lane = RequestLane::foreground;
    CancellationToken cancellation;

    RunContext withLane(RequestLane newLane) const
    {
        RunContext copy = *this;
        copy.lane = newLane;
        return copy;
    }
};
