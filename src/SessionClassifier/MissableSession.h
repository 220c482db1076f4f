#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// A session as Book Missed sees it.
struct MissableSession
{
    QString id;
    // Absent: the session has no opening time and counts as open.
    std::optional<QDateTime> bookingOpensAt;
    QDateTime startDate;
    QDateTime endDate;
    bool canBook = false;
    bool isBooked = false;
};
