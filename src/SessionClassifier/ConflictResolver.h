#pragma once

#include "SessionClassifier/ScheduledSession.h"

#include <QList>
#include <QString>
#include <QStringList>

// Settles overlapping sessions without asking: keeps a set in which no two overlap, giving way by
// the order of preference of the types. The kept entries come back unchanged, in start order.
class ConflictResolver
{
public:
    ConflictResolver() = delete;

    static QList<ScheduledSession> resolve(const QList<ScheduledSession> &sessions,
                                           const QStringList &orderedTypes);
};
