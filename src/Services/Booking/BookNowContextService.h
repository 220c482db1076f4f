#pragma once

#include "Models/Session.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// Where booking stands, as the end of a Booking entry tells it: the last session booked, the most
// recent open one that was not booked and why, and the next opening. Dates follow the user's
// locale and zone.
namespace BookNowContextService {

struct Input
{
    QList<Session> from;
    QSet<QString> completedIds;
    QDateTime now;
    // Absent: `from`.
    std::optional<QList<Session>> prevPool;
    std::optional<QList<Session>> nextPool;
};

QString message(const Input &input);

std::optional<QString> skipReason(const Session &session, const QSet<QString> &completedIds);
QString eta(const QDateTime &until, const QDateTime &now);
QString agoLabel(const QDateTime &since, const QDateTime &now);

} // namespace BookNowContextService
