/*
 * Builds sessions and conflict candidates at readable offsets from one fixed instant, so booking
 * tests never depend on the current time. The time helpers feed the session builders, and opening
 * adds a booking time to a finished session.
 */
#pragma once

#include "Models/ConflictCandidate.h"
#include "Models/Session.h"

#include <QDateTime>

// Sessions for the booking tests: times as minutes after a fixed UTC morning.
namespace BookingSessions {

// The instant is 08:00 UTC, so at(90) is 09:30 and hour(2, 30) is 10:30.
inline const QDateTime day = QDateTime::fromSecsSinceEpoch(1'741'075'200, Qt::UTC); // 2025-03-04

inline QDateTime at(int minutes)
{
    // Widened before multiplying, so a large minute count cannot overflow int.
    return day.addSecs(qint64{minutes} * 60);
}

inline QDateTime hour(int hours, int minutes = 0)
{
    return at(hours * 60 + minutes);
}

inline Session session(const QString &id, const QDateTime &start, const QDateTime &end,
                       const QString &cta = QStringLiteral("Register"))
{
    Session session;
    session.id = id;
    session.name = QStringLiteral("Pickleball Open Play : ") + id;
    session.sessionType = QStringLiteral("allLevels");
    session.location = QStringLiteral("Nowhere");
    session.startTimestamp = start.toMSecsSinceEpoch();
    session.endTimestamp = end.toMSecsSinceEpoch();
    session.cta = cta;
    return session;
}

inline Session opening(Session session, const QDateTime &opens)
{
    // Converted to UTC first, so the text ends in Z whatever zone the argument has.
    session.bookingOpensAt = opens.toUTC().toString(Qt::ISODate);
    return session;
}

inline Session session(const char *id, const QDateTime &start, const QDateTime &end,
                       const char *cta = "Register")
{
    return session(QString::fromUtf8(id), start, end, QString::fromUtf8(cta));
}

inline ConflictCandidate candidate(const char *id, const QDateTime &start, const QDateTime &end,
                                   int rank = 0)
{
    return ConflictCandidate{session(id, start, end), rank};
}

} // namespace BookingSessions
