#pragma once

#include <QDateTime>
#include <QStringList>

#include <optional>

// A date-range query for events: those that overlap [start, end), in the given calendars or in all.
struct EventPredicate
{
    QDateTime start;
    QDateTime end;
    std::optional<QStringList> calendarIds;

    bool operator==(const EventPredicate &) const = default;
};
