#pragma once

#include "SessionClassifier/SessionType.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The facts of one session that its titles show. `timeZone` is the club's IANA zone id, `clubId`
// the club to show when the location names none.
struct TitleSession
{
    QString name{};
    SessionType sessionType = SessionType::unknown;
    QString location{};
    QString clubId{};
    QDateTime startDate{};
    QDateTime endDate{};
    QString timeZone{};
    std::optional<int> waitlistPosition{};
    std::optional<int> totalWaitlisted{};
    std::optional<int> remainingSpots{};
    std::optional<int> totalSpots{};

    bool operator==(const TitleSession &) const = default;
};
