/*
 * Puts a booking conflict into words, at most four lines of plain text. `text` asks `group` for
 * the line of each clashing group and adds the member's pick below it; a group without sessions
 * gives no line. Nothing is kept between calls.
 */
#include "Services/Booking/ConflictLogText.h"

#include "Models/SessionShortName.h"
#include "Platform/IcuDateTime.h"

#include <QStringList>

#include <algorithm>

namespace ConflictLogText {

namespace {

// Two sessions give, for example, "2 open sessions overlap Sat Mar 1, 9:00 AM: A, B", with the
// names in list order.
std::optional<QString> group(const QList<Session> &sessions, const QString &label)
{
    if (sessions.isEmpty())
        return std::nullopt;
    // The empty list has been turned away above, so the iterator can be dereferenced below. Among
    // equal starts the first session is taken.
    const auto earliest = std::min_element(
        sessions.cbegin(), sessions.cend(),
        [](const Session &a, const Session &b) { return a.startTimestamp < b.startTimestamp; });
    QStringList names;
    for (const Session &session : sessions)
        names.append(SessionShortName::of(session.name));
    const QString start =
        IcuDateTime::format(earliest->startDate(), QStringLiteral("EEE MMM d, h:mm a"), {}, {});
    return QString::number(sessions.size()) + QLatin1Char(' ') + label +
           QStringLiteral(" overlap ") + start + QStringLiteral(": ") +
           names.join(QStringLiteral(", "));
}

// Zero takes the plural, but `group` then drops the line.
QString plural(qsizetype count, const QString &one, const QString &many)
{
    return count == 1 ? one : many;
}

} // namespace

QString text(const QList<Session> &prev, const QList<Session> &next,
             const std::optional<Session> &pickedPrev, const std::optional<Session> &pickedNext)
{
    QStringList lines;
    if (const auto line = group(prev, plural(prev.size(), QStringLiteral("open session"),
                                             QStringLiteral("open sessions"))))
        lines.append(*line);
    // The pick does not depend on the group: it is written even when `prev` is empty.
    if (pickedPrev) {
        lines.append(QStringLiteral("  → Booking now: ") + SessionShortName::of(pickedPrev->name) +
                     QStringLiteral(" (your pick)"));
    }
    if (const auto line = group(next, plural(next.size(), QStringLiteral("upcoming session"),
                                             QStringLiteral("upcoming sessions"))))
        lines.append(*line);
    if (pickedNext) {
        lines.append(QStringLiteral("  → Waiting for: ") + SessionShortName::of(pickedNext->name) +
                     QStringLiteral(" (your pick)"));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace ConflictLogText
