#pragma once

#include "SessionClassifier/MissableSession.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

// The sessions Book Missed offers: open ones nobody booked that leave the member's break around
// the booked sessions, and those opening soon that would clash with them.
class BookMissedSelector
{
public:
    BookMissedSelector() = delete;

    static QList<MissableSession> candidates(const QList<MissableSession> &from,
                                             const QList<MissableSession> &bookedSessions,
                                             const QSet<QString> &completedIds,
                                             const QDateTime &now, bool allowBackToBack,
                                             int minBreakMinutes);
    static QList<MissableSession> upcomingConflicts(const QList<MissableSession> &from,
                                                    const QList<MissableSession> &conflictingWith,
                                                    const QDateTime &now, double windowHours,
                                                    const QSet<QString> &completedIds,
                                                    bool allowBackToBack, int minBreakMinutes);

private:
    static qint64 breakGapMilliseconds(bool allowBackToBack, int minBreakMinutes);
    static bool clashesWithAny(const MissableSession &session, const QList<MissableSession> &others,
                               qint64 gapMilliseconds);
};
