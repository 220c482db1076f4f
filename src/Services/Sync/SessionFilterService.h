#pragma once

#include "Models/DayScheduleEntry.h"
#include "Models/PriorityItem.h"
#include "Models/Session.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <memory>

class BotConfigValues;

// Turns fetched sessions into the ones the member wants: suited to the ratings and sex, of a type
// enabled for the session's club, inside the weekly schedule in the club's own zone and, when
// asked, without overlaps. Kept sessions are copies whose sessionType is the priority key.
class SessionFilterService
{
public:
    using Schedule = QMap<QString, DayScheduleEntry>;
    using PriorityList = QList<std::shared_ptr<PriorityItem>>;

    static inline const QString fallbackTimezone = QStringLiteral("America/New_York");

    SessionFilterService() = delete;

    // Sessions starting strictly after now.
    static QList<Session> filterSessions(const QList<Session> &sessions,
                                         const BotConfigValues &config, const QDateTime &now);
    static QList<Session> filterSessionsIgnoringSchedule(const QList<Session> &sessions,
                                                         const BotConfigValues &config,
                                                         const QDateTime &now);
    // Past sessions included, programs removed.
    static QList<Session> missedPool(const QList<Session> &sessions, const BotConfigValues &config);
    static QList<Session> bookable(const QList<Session> &sessions);
    static bool isWithinSchedule(const Session &session, const Schedule &schedule,
                                 const QString &zoneId);
    // In start order.
    static QList<Session> resolveConflicts(const QList<Session> &sessions,
                                           const PriorityList &priorityItems);
    static QString homeClubName(const BotConfigValues &config);
    // A rating text read as a decimal number in the C locale; 0 when it is none.
    static double rating(const QString &text);

private:
    class Eligibility;
};
