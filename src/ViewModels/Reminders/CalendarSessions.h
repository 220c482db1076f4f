#pragma once

#include "Models/Session.h"
#include "ViewModels/Reminders/SessionAvailability.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The sessions of one priority key grouped by day of the club's calendar, with the month maths
// of the dates sheet. All day and month arithmetic happens in the club's zone (Sunday first).
class CalendarSessions
{
public:
    struct MonthChoice
    {
        QDateTime month;
        std::optional<QDateTime> selectedDay;

        bool operator==(const MonthChoice &) const = default;
    };

    // An empty zone id means the system's.
    CalendarSessions(QList<Session> sessions, QStringList chips, QString zoneId);

    // Live open spots replace a session's three registration numbers, absent ones included.
    static QList<Session> overlaid(QList<Session> sessions,
                                   const QHash<QString, SessionAvailability> &availability);

    const QList<Session> &sessions() const { return m_sessions; }
    const QStringList &chips() const { return m_chips; }
    const QString &zoneId() const { return m_zoneId; }
    QString label(const Session &session) const;
    QList<Session> sessionsOn(const QDateTime &day) const;

    QDateTime startOfDay(const QDateTime &instant) const;
    QDateTime startOfMonth(const QDateTime &instant) const;
    // The month of the last session, or of now without sessions.
    QDateTime lastMonth(const QDateTime &now) const;
    // Leading blanks for the weekdays before the 1st, then every day of the month.
    QList<std::optional<QDateTime>> daysInGrid(const QDateTime &month) const;
    // One colour per distinct chip label of the day, in start order, at most four.
    QList<QColor> dotColors(const QDateTime &day) const;

    // The month of the earliest session with its day selected, else this month.
    MonthChoice opening(const QDateTime &now) const;
    // A month move kept between this month and the last session's; none when the calendar
    // cannot form it.
    std::optional<MonthChoice> shiftMonth(const QDateTime &month, int delta,
                                          const QDateTime &now) const;

private:
    QList<Session> m_sessions;
    QStringList m_chips;
    QString m_zoneId;
    QHash<QString, QString> m_labelById;
    QMap<QDateTime, QList<Session>> m_byDay;
};
