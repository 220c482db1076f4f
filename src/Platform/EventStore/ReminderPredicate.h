#pragma once

#include <QDateTime>
#include <QStringList>

#include <optional>

// A query for reminders. Incomplete ones match by due moment, completed ones by completion date;
// an absent bound leaves that end open, and with both absent a reminder without a date matches too.
struct ReminderPredicate
{
    enum class Kind
    {
        all,
        incomplete,
        completed
    };

    Kind kind = Kind::all;
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    std::optional<QStringList> calendarIds;

    bool operator==(const ReminderPredicate &) const = default;
};
