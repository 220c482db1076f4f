#pragma once

#include "SessionClassifier/ConflictCandidateId.h"

#include <QList>

// The choice Book Now puts before the member: sessions just opened, the sessions of the next
// opening that clash with them (both in preference order), and whether a choice is needed.
struct ConflictPlan
{
    QList<ConflictCandidateId> prevCandidates;
    QList<ConflictCandidateId> nextCandidates;
    bool needsPicker = false;

    bool operator==(const ConflictPlan &) const = default;
};
