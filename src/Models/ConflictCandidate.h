#pragma once

#include "Models/Session.h"

// A session offered in a picker with its place in the member's priority order (0 = most wanted).
struct ConflictCandidate
{
    Session session;
    int priorityRank = 0;

    QString id() const { return session.id; }

    bool operator==(const ConflictCandidate &) const = default;
};
