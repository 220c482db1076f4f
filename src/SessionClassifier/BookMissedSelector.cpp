/*
 * Two filters over a session list share one clash test and use it in opposite ways: one keeps
 * sessions that are open now and clash with nothing, the other keeps those opening within a window
 * that do clash. Both drop booked, completed and unbookable sessions and preserve the input order.
 */
#include "SessionClassifier/BookMissedSelector.h"

#include <algorithm>

QList<MissableSession> BookMissedSelector::candidates(const QList<MissableSession> &from,
                                                      const QList<MissableSession> &bookedSessions,
                                                      const QSet<QString> &completedIds,
                                                      const QDateTime &now, bool allowBackToBack,
                                                      int minBreakMinutes)
{
    const qint64 gap = breakGapMilliseconds(allowBackToBack, minBreakMinutes);
    QList<MissableSession> result;
    for (const MissableSession &session : from) {
        if (session.isBooked || completedIds.contains(session.id))
            continue;
        // A session without an opening time counts as open already, and so does one opening
        // exactly at `now`.
        if (session.bookingOpensAt && *session.bookingOpensAt > now)
            continue;
        if (!session.canBook || clashesWithAny(session, bookedSessions, gap))
            continue;
        result.append(session);
    }
    return result;
}

QList<MissableSession> BookMissedSelector::upcomingConflicts(
    const QList<MissableSession> &from, const QList<MissableSession> &conflictingWith,
    const QDateTime &now, double windowHours, const QSet<QString> &completedIds,
    bool allowBackToBack, int minBreakMinutes)
{
    const QDateTime windowEnd = now.addMSecs(qint64(windowHours * 3600.0 * 1000.0));
    const qint64 gap = breakGapMilliseconds(allowBackToBack, minBreakMinutes);
    QList<MissableSession> result;
    for (const MissableSession &session : from) {
        if (session.isBooked || completedIds.contains(session.id))
            continue;
        // Here a missing opening time excludes the session. The window leaves out `now` itself but
        // includes its end, so no session can pass both filters for the same `now`.
        if (!session.bookingOpensAt || *session.bookingOpensAt <= now ||
            *session.bookingOpensAt > windowEnd) {
            continue;
        }
        if (!session.canBook || !clashesWithAny(session, conflictingWith, gap))
            continue;
        result.append(session);
    }
    return result;
}

qint64 BookMissedSelector::breakGapMilliseconds(bool allowBackToBack, int minBreakMinutes)
{
    // Widening before multiplying keeps the product in 64 bits; 15 minutes give 900000.
    return allowBackToBack ? 0 : qint64(minBreakMinutes) * 60 * 1000;
}

bool BookMissedSelector::clashesWithAny(const MissableSession &session,
                                        const QList<MissableSession> &others,
                                        qint64 gapMilliseconds)
{
    // Both comparisons are strict, so a break of exactly the gap is allowed. With 15 minutes
    // around a 10:00 to 11:00 session, a start at 11:15 passes and one at 11:14 clashes.
    return std::any_of(others.cbegin(), others.cend(), [&](const MissableSession &other) {
        return session.startDate < other.endDate.addMSecs(gapMilliseconds) &&
               other.startDate.addMSecs(-gapMilliseconds) < session.endDate;
    });
}
