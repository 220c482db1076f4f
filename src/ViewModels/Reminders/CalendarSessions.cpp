/*
 * Indexes a list of sessions for a month calendar: a label for each id and the sessions of each
 * day, both built once in the constructor. Days and months are identified by the UTC instant at
 * which they begin in the given zone, so building and lookup have to use the same startOfDay. The
 * list must come in start order, because its first and last sessions decide the opening month and
 * how far shiftMonth can go.
 */
#include "ViewModels/Reminders/CalendarSessions.h"

#include "Models/SessionCatalog.h"
#include "Platform/IcuDateTime.h"
#include "ViewModels/Reminders/SessionColors.h"

#include <algorithm>

namespace {

constexpr int maximumDots = 4;

} // namespace

CalendarSessions::CalendarSessions(QList<Session> sessions, QStringList chips, QString zoneId)
    : m_sessions(std::move(sessions))
    , m_chips(std::move(chips))
    , m_zoneId(std::move(zoneId))
{
    // A key's sessions share a handful of titles, and a label depends only on these three.
    QHash<QString, QString> labelByKind;
    for (const Session &session : std::as_const(m_sessions)) {
        // A repeated id keeps the label of its first session, but each of its sessions still goes
        // into its day.
        if (!m_labelById.contains(session.id)) {
            // The line breaks keep the parts apart, so "AB" with "C" and "A" with "BC" get
            // different keys. A session without instructors contributes an empty part.
            const QString kind = session.name + QLatin1Char('\n') + session.sessionType +
                                 QLatin1Char('\n') +
                                 session.instructors.value_or(QStringList()).value(0);
            auto label = labelByKind.constFind(kind);
            if (label == labelByKind.cend())
                label = labelByKind.insert(kind, SessionCatalog::chipLabel(session));
            m_labelById.insert(session.id, *label);
        }
        m_byDay[startOfDay(session.startDate())].append(session);
    }
}

QList<Session> CalendarSessions::overlaid(QList<Session> sessions,
                                          const QHash<QString, SessionAvailability> &availability)
{
    for (Session &session : sessions) {
        const auto live = availability.constFind(session.id);
        // Without live figures a session keeps the spots it came with.
        if (live == availability.cend())
            continue;
        session.registrationRemainingSpots = live->remainingSpots;
        session.registrationTotalWaitlisted = live->totalWaitlisted;
        session.registrationTotalSpots = live->totalSpots;
    }
    return sessions;
}

QString CalendarSessions::label(const Session &session) const
{
    const auto found = m_labelById.constFind(session.id);
    // Covers a session that was not in the constructor's list.
    return found == m_labelById.cend() ? SessionCatalog::chipLabel(session) : *found;
}

QList<Session> CalendarSessions::sessionsOn(const QDateTime &day) const
{
    return m_byDay.value(startOfDay(day));
}

QDateTime CalendarSessions::startOfDay(const QDateTime &instant) const
{
    return IcuDateTime::startOfDay(instant, m_zoneId).toUTC();
}

QDateTime CalendarSessions::startOfMonth(const QDateTime &instant) const
{
    return IcuDateTime::startOfMonth(instant, m_zoneId).toUTC();
}

QDateTime CalendarSessions::lastMonth(const QDateTime &now) const
{
    return startOfMonth(m_sessions.isEmpty() ? now : m_sessions.last().startDate());
}

QList<std::optional<QDateTime>> CalendarSessions::daysInGrid(const QDateTime &month) const
{
    QList<std::optional<QDateTime>> cells;
    const std::optional<int> days = IcuDateTime::daysInMonth(month, m_zoneId);
    if (!days)
        return cells;
    const int weekday = IcuDateTime::components(month, m_zoneId).weekday;
    // The weekday number less one is the count of empty leading cells: 1 gives 0, 4 gives 3 and 7
    // gives 6.
    const int blanks = (weekday - 1 + 7) % 7;
    for (int i = 0; i < blanks; ++i)
        cells.append(std::nullopt);
    for (int day = 1; day <= *days; ++day) {
        IcuDateTime::Components components = IcuDateTime::components(month, m_zoneId);
        // Counts from the day of the month argument, which therefore has to be the first: 1 + 31 -
        // 1 is the 31st. Going through calendar fields instead of adding 24 hours keeps the cells
        // at day starts across clock changes.
        components.day += day - 1;
        const std::optional<QDateTime> date = IcuDateTime::instant(components, m_zoneId);
        cells.append(date ? std::optional<QDateTime>(date->toUTC()) : std::nullopt);
    }
    return cells;
}

QList<QColor> CalendarSessions::dotColors(const QDateTime &day) const
{
    QStringList labels;
    for (const Session &session : sessionsOn(day)) {
        const QString chip = label(session);
        if (!labels.contains(chip))
            labels.append(chip);
        // The limit counts distinct labels, not sessions: five sessions with two labels give two
        // dots.
        if (labels.size() == maximumDots)
            break;
    }
    QList<QColor> colors;
    for (const QString &chip : std::as_const(labels))
        colors.append(SessionColors::color(chip, m_chips));
    return colors;
}

CalendarSessions::MonthChoice CalendarSessions::opening(const QDateTime &now) const
{
    if (m_sessions.isEmpty())
        return {startOfMonth(now), std::nullopt};
    const QDateTime first = m_sessions.first().startDate();
    return {startOfMonth(first), startOfDay(first)};
}

std::optional<CalendarSessions::MonthChoice>
CalendarSessions::shiftMonth(const QDateTime &month, int delta, const QDateTime &now) const
{
    const std::optional<QDateTime> candidate = IcuDateTime::addingMonths(month, delta, m_zoneId);
    if (!candidate)
        return std::nullopt;
    const QDateTime lower = startOfMonth(now);
    const QDateTime upper = lastMonth(now);
    // With now in March and the last session in May, June becomes May and February becomes March.
    // If the last session lies before the current month, the upper bound wins; std::clamp would be
    // undefined for bounds in that order.
    const QDateTime shown = std::min(std::max(*candidate, lower), upper);
    const auto firstOfMonth =
        std::find_if(m_sessions.cbegin(), m_sessions.cend(), [&](const Session &session) {
            return startOfMonth(session.startDate()) == shown;
        });
    // A month in range can still be empty; it is shown with no day selected.
    if (firstOfMonth == m_sessions.cend())
        return MonthChoice{shown, std::nullopt};
    return MonthChoice{shown, startOfDay(firstOfMonth->startDate())};
}
