#pragma once

#include <QByteArray>

#include <optional>

// What came back from a finished transfer, whatever its status.
struct HTTPResponse
{
    // Absent when the answer was not an HTTP answer.
    std::optional<int> statusCode;
    QByteArray body;

    int statusOrZero() const { return statusCode.value_or(0); }
};
