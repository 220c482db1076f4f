#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// A session as the conflict planner sees it.
struct ConflictInput
{
    QString id;
    // Absent: the session is never planned.
    std::optional<QDateTime> bookingOpensAt;
    QDateTime startDate;
    QDateTime endDate;
    bool canBook = false;
    // Not open yet and not full, so it can be booked when it opens.
    bool isPreOpenBookable = false;
    // Lower is preferred.
    int priorityRank = 0;
};
