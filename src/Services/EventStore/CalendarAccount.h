#pragma once

#include <QString>

#include <optional>

// One account of the calendar store as the calendar sync sees it.
struct CalendarAccount
{
    enum class Kind
    {
        iCloud,
        local,
        other
    };

    QString id;
    QString title;
    Kind kind = Kind::other;
    std::optional<QString> email;

    bool operator==(const CalendarAccount &) const = default;
};
