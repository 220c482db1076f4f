#pragma once

#include <optional>

// A DUPR rating range read from a session title; either end may be absent.
struct RatingRange
{
    std::optional<double> floor;
    std::optional<double> ceiling;

    bool operator==(const RatingRange &) const = default;
};
