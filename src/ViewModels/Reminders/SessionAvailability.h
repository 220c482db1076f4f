#pragma once

#include <optional>

// Live open spots of one session, as the registration detail reports them.
struct SessionAvailability
{
    std::optional<int> remainingSpots;
    std::optional<int> totalWaitlisted;
    std::optional<int> totalSpots;

    bool operator==(const SessionAvailability &) const = default;
};
