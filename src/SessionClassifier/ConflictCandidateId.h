#pragma once

#include <QString>

// One entry of a conflict-picker column.
struct ConflictCandidateId
{
    QString id;
    int priorityRank = 0;

    bool operator==(const ConflictCandidateId &) const = default;
};
