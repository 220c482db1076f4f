/*
 * Works out which sessions compete in one booking run, from nothing but the arguments. Sessions
 * are split by opening time into those that opened shortly before now and those that open soon,
 * and both groups are sorted by preference. Of the later group only the first opening's sessions
 * that clash with the earlier group are kept. A picker is needed when two earlier sessions clash
 * or when a later one was kept.
 */
#include "SessionClassifier/ConflictPlanner.h"

#include <algorithm>

namespace {

// The cast drops the fraction, so 0.0015 seconds becomes 1 millisecond.
qint64 milliseconds(double seconds)
{
    return qint64(seconds * 1000.0);
}

} // namespace

ConflictPlan ConflictPlanner::plan(const QList<ConflictInput> &sessions,
                                   const QList<ConflictInput> &bookedSessions,
                                   const QSet<QString> &completedIds, const QDateTime &now,
                                   double thresholdSeconds, double nextWindowSeconds)
{
    const QDateTime previousFrom = now.addMSecs(-milliseconds(thresholdSeconds));
    const QDateTime upcomingUntil = now.addMSecs(milliseconds(nextWindowSeconds));

    QList<ConflictInput> previous;
    QList<ConflictInput> upcoming;
    for (const ConflictInput &session : sessions) {
        // The later dereferences of the opening time rely on this filter.
        if (completedIds.contains(session.id) || !session.bookingOpensAt)
            continue;
        const QDateTime &opens = *session.bookingOpensAt;
        // Both ends count: with a threshold of 60, a session that opened exactly 60 seconds ago is
        // included, and so is one opening right now.
        if (opens >= previousFrom && opens <= now) {
            const bool overlapsBooked =
                std::any_of(bookedSessions.cbegin(), bookedSessions.cend(),
                            [&](const ConflictInput &booked) { return overlap(session, booked); });
            if (session.canBook && !overlapsBooked)
                previous.append(session);
        } else if (opens > now && opens <= upcomingUntil &&
                   (session.canBook || session.isPreOpenBookable)) {
            upcoming.append(session);
        }
    }
    sortByPreference(previous);
    sortByPreference(upcoming);

    QList<ConflictInput> next;
    if (!upcoming.isEmpty()) {
        // The earliest opening is sought before clashes are tested, so it sets the group even if
        // it clashes with nothing. With a threshold of 60 and openings 100, 150 and 170 seconds
        // ahead, the group ends at 160 and the third is left out.
        const QDateTime firstOpening =
            std::min_element(upcoming.cbegin(), upcoming.cend(),
                             [](const ConflictInput &a, const ConflictInput &b) {
                                 return *a.bookingOpensAt < *b.bookingOpensAt;
                             })
                ->bookingOpensAt.value();
        const QDateTime groupEnd = firstOpening.addMSecs(milliseconds(thresholdSeconds));
        // Walking the sorted list keeps the result in preference order.
        for (const ConflictInput &session : upcoming) {
            const bool overlapsPrevious =
                std::any_of(previous.cbegin(), previous.cend(),
                            [&](const ConflictInput &p) { return overlap(session, p); });
            if (*session.bookingOpensAt <= groupEnd && overlapsPrevious)
                next.append(session);
        }
    }

    bool previousOverlap = false;
    for (qsizetype i = 0; i < previous.size() && !previousOverlap; ++i) {
        for (qsizetype j = i + 1; j < previous.size() && !previousOverlap; ++j)
            previousOverlap = overlap(previous.at(i), previous.at(j));
    }

    return {candidateIds(previous), candidateIds(next), previousOverlap || !next.isEmpty()};
}

bool ConflictPlanner::overlap(const ConflictInput &a, const ConflictInput &b)
{
    // Touching sessions do not overlap: 10:00 to 11:00 and 11:00 to 12:00 can both be attended.
    return a.startDate < b.endDate && b.startDate < a.endDate;
}

void ConflictPlanner::sortByPreference(QList<ConflictInput> &sessions)
{
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const ConflictInput &a, const ConflictInput &b) {
                         if (a.priorityRank != b.priorityRank)
                             return a.priorityRank < b.priorityRank;
                         // At equal rank the later start comes first; full ties keep their input
                         // order.
                         return a.startDate > b.startDate;
                     });
}

QList<ConflictCandidateId> ConflictPlanner::candidateIds(const QList<ConflictInput> &sessions)
{
    QList<ConflictCandidateId> ids;
    for (const ConflictInput &session : sessions)
        ids.append({session.id, session.priorityRank});
    return ids;
}
