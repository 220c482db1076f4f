#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// A session as Book Now sees it.
struct BookableSession
{
    QString id;
    // Absent: the session has no opening time and counts as open.
    std::optional<QDateTime> bookingOpensAt;
    bool canRegister = false;
    bool isBooked = false;
    // Milliseconds since 1970; only its order matters.
    qint64 startTimestamp = 0;
    // Lower is preferred.
    int priorityRank = 0;
};
