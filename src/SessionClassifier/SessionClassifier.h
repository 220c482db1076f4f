#pragma once

#include "SessionClassifier/RatingRange.h"
#include "SessionClassifier/SessionType.h"

#include <QSet>
#include <QString>

#include <optional>

// Reads a session title for one member: its DUPR range, its session type and its priority key.
// A rating of 0 or less means the member has no rating.
class SessionClassifier
{
public:
    SessionClassifier() = delete;

    static RatingRange extractRange(const QString &from);
    // No value when the title holds no level word.
    static std::optional<RatingRange> levelRange(const QString &from);
    // No value: the session does not suit the member.
    static std::optional<SessionType> classify(const QString &name, double singlesRating,
                                               double doublesRating);
    // An empty `enabledTypes` accepts every type.
    static std::optional<SessionType> isEligible(const QString &name, bool isWoman,
                                                 double singlesRating, double doublesRating,
                                                 const QSet<QString> &enabledTypes);
    static bool isDuprRated(const QString &name);

    static std::optional<QString> priorityKey(const QString &name,
                                              const std::optional<QString> &category,
                                              const QString &clubName, bool isWoman,
                                              double singlesRating, double doublesRating);
    // An empty `enabledKeys` accepts every key.
    static bool isEnabled(const QString &key, const QSet<QString> &enabledKeys);
    static std::optional<QString> eligiblePriorityKey(const QString &name,
                                                      const std::optional<QString> &category,
                                                      const QString &clubName, bool isWoman,
                                                      double singlesRating, double doublesRating,
                                                      const QSet<QString> &enabledKeys);

private:
    static std::optional<SessionType> classifyOnce(const QString &name, double singlesRating,
                                                   double doublesRating);
    static std::optional<QString> priorityKeyOnce(const QString &name,
                                                  const std::optional<QString> &category,
                                                  const QString &clubName, bool isWoman,
                                                  double singlesRating, double doublesRating);
    static bool isWomensTitle(const QString &lowerTitle);
};
