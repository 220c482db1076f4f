/*
 * Declares a planner without state: one public call turns sessions, booked sessions and the
 * present time into a finished plan.
 */
#pragma once

#include "SessionClassifier/ConflictInput.h"
#include "SessionClassifier/ConflictPlan.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

// Prepares the Book Now conflict picker.
class ConflictPlanner
{
public:
    ConflictPlanner() = delete;

    // Both durations are in seconds. The threshold reaches back from `now` and also sets the width
    // of the next opening's group; the window reaches forward.
    static ConflictPlan plan(const QList<ConflictInput> &sessions,
                             const QList<ConflictInput> &bookedSessions,
                             const QSet<QString> &completedIds, const QDateTime &now,
                             double thresholdSeconds, double nextWindowSeconds);

private:
    static bool overlap(const ConflictInput &a, const ConflictInput &b);
    static void sortByPreference(QList<ConflictInput> &sessions);
    static QList<ConflictCandidateId> candidateIds(const QList<ConflictInput> &sessions);
};
