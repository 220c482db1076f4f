/*
 * Settles clashes greedily: the sessions are sorted by preference, each is kept if it clashes with
 * none kept so far, and the survivors are sorted by start.
 */
#include "SessionClassifier/ConflictResolver.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace {

bool overlap(const ScheduledSession &a, const ScheduledSession &b)
{
    return a.startDate < b.endDate && b.startDate < a.endDate;
}

} // namespace

QList<ScheduledSession> ConflictResolver::resolve(const QList<ScheduledSession> &sessions,
                                                  const QStringList &orderedTypes)
{
    QHash<QString, qint64> rankOfType;
    // A type listed twice takes its last position, since insert replaces the earlier value.
    for (qsizetype position = 0; position < orderedTypes.size(); ++position)
        rankOfType.insert(orderedTypes.at(position), position);
    const auto rank = [&](const ScheduledSession &session) {
        // Types not in the list share the lowest preference, so among them the earlier start wins.
        return rankOfType.value(session.type, std::numeric_limits<qint64>::max());
    };

    QList<ScheduledSession> byPreference = sessions;
    std::stable_sort(byPreference.begin(), byPreference.end(),
                     [&](const ScheduledSession &a, const ScheduledSession &b) {
                         const qint64 rankA = rank(a);
                         const qint64 rankB = rank(b);
                         if (rankA != rankB)
                             return rankA < rankB;
                         return a.startDate < b.startDate;
                     });

    QList<ScheduledSession> kept;
    // A dropped session blocks nothing. With falling preference, 10:00 to 11:00 is kept, 10:30 to
    // 11:30 is dropped, and 11:00 to 12:00 is kept although it clashes with the dropped one.
    for (const ScheduledSession &session : byPreference) {
        const bool clashes = std::any_of(
            kept.cbegin(), kept.cend(), [&](const auto &other) { return overlap(session, other); });
        if (!clashes)
            kept.append(session);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const ScheduledSession &a, const ScheduledSession &b) {
                         return a.startDate < b.startDate;
                     });
    return kept;
}
