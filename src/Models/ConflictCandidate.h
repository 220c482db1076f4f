#pragma once

#include "Models/Session.h"

#include <QString>

// A session offered in a booking picker with its place in the member's priority order, counted
// from 0 (0 = most wanted).
struct ConflictCandidate
{
    Session session;
    int priorityRank = 0;

    const QString &id() const { return session.id; }

    bool operator==(const ConflictCandidate &) const = default;
};
