#pragma once

#include <QString>

#include <optional>

// Which slot pool of the request gate a request draws from.
enum class RequestLane
{
    foreground,
    background
};
