#pragma once

#include <QJsonValue>

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>

// Whole numbers out of JSON, where every number is a double: a value that is not a number, has
// a fraction or lies outside the integer type reads as absent.
class JsonNumber
{
public:
    template<std::signed_integral Int>
    static std::optional<Int> whole(const QJsonValue &value)
    {
        if (!value.isDouble())
            return std::nullopt;
        return whole<Int>(value.toDouble());
    }

    template<std::signed_integral Int>
    static std::optional<Int> whole(double number)
    {
        // The largest value is 2^(bits-1) - 1, which a double may round up to 2^(bits-1).
        constexpr double lowest = static_cast<double>(std::numeric_limits<Int>::min());
        constexpr double pastHighest = -lowest;
        if (!std::isfinite(number) || std::trunc(number) != number || number < lowest ||
            number >= pastHighest)
            return std::nullopt;
        return static_cast<Int>(number);
    }
};
