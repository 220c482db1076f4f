#pragma once

#include <QDateTime>
#include <QString>

// A session as the conflict resolver sees it: its type text and its times.
struct ScheduledSession
{
    QString type;
    QDateTime startDate;
    QDateTime endDate;

    bool operator==(const ScheduledSession &) const = default;
};
