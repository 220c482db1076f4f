/*
 * Builds the text that tells where booking stands. message() splits the sessions by whether their
 * booking opening has passed: the passed ones are sorted newest first to find the last booked and
 * the previous one, the coming ones soonest first to find the next. skipReason() adds why a
 * session is passed over, and eta() and agoLabel() turn distances from the given time into words.
 * Nothing is kept between calls.
 */
#include "Services/Booking/BookNowContextService.h"

#include "Models/SessionShortName.h"
#include "Platform/IcuDateTime.h"

#include <algorithm>

namespace BookNowContextService {

namespace {

struct Opened
{
    Session session;
    QDateTime opens;
};

// Ends are exclusive, so back-to-back sessions do not clash: with 0 to 60 and 60 to 120, the
// second test is 60 < 60 and fails.
bool overlaps(const Session &a, const Session &b)
{
    return a.startTimestamp < b.endTimestamp && b.startTimestamp < a.endTimestamp;
}

bool overlapsAny(const Session &session, const QList<Session> &booked)
{
    return std::any_of(booked.cbegin(), booked.cend(),
                       [&](const Session &other) { return overlaps(session, other); });
}

QList<Opened> withOpenings(const QList<Session> &pool)
{
    QList<Opened> list;
    for (const Session &session : pool) {
        // A session without a known opening is dropped, so it appears in none of the blocks
        // message() writes.
        if (const std::optional<QDateTime> opens = session.bookingOpensDate())
            list.append({session, *opens});
    }
    return list;
}

QString when(const QDateTime &instant)
{
    return IcuDateTime::format(instant, QStringLiteral("EEE MMM d 'at' h:mm a"), {}, {});
}

QString sessionLine(const Session &session)
{
    return QStringLiteral("   Session:       ") + when(session.startDate());
}

} // namespace

QString message(const Input &input)
{
    // Clashes are checked against the booked sessions of `from`, even when separate pools are
    // given.
    QList<Session> booked;
    std::copy_if(input.from.cbegin(), input.from.cend(), std::back_inserter(booked),
                 [](const Session &session) { return session.booked; });

    QList<Opened> opened = withOpenings(input.prevPool.value_or(input.from));
    opened.removeIf([&](const Opened &item) { return item.opens > input.now; });
    std::stable_sort(opened.begin(), opened.end(),
                     [](const Opened &a, const Opened &b) { return a.opens > b.opens; });
    // The newest opening comes first, so this finds the booked session whose booking opened last,
    // which need not be the one booked last. Both iterators point into the list, which must not
    // change until the text is built.
    const auto lastBooked = std::find_if(opened.cbegin(), opened.cend(),
                                         [](const Opened &item) { return item.session.booked; });
    const auto previous = std::find_if(opened.cbegin(), opened.cend(), [&](const Opened &item) {
        return !item.session.booked && !overlapsAny(item.session, booked);
    });

    QList<Opened> upcoming = withOpenings(input.nextPool.value_or(input.from));
    // An opening exactly at `now` counts as opened: the list above keeps it and this one drops it.
    upcoming.removeIf([&](const Opened &item) {
        return item.session.booked || overlapsAny(item.session, booked) || item.opens <= input.now;
    });
    std::stable_sort(upcoming.begin(), upcoming.end(),
                     [](const Opened &a, const Opened &b) { return a.opens < b.opens; });

    const bool hasLastBooked = lastBooked != opened.cend();
    const bool hasPrevious = previous != opened.cend();
    if (!hasLastBooked && !hasPrevious && upcoming.isEmpty())
        return QStringLiteral("No upcoming sessions found on your rating.");

    // BookingResultText::entry() drops this line by its first words, "Nothing to book", so a new
    // wording here needs the same change there.
    QStringList lines{QStringLiteral("Nothing to book right now.")};
    if (hasLastBooked) {
        lines << QStringLiteral("✅ Last booked: ") + SessionShortName::of(lastBooked->session.name)
              << sessionLine(lastBooked->session);
    }
    if (hasPrevious) {
        const QString reason = skipReason(previous->session, input.completedIds)
                                   .value_or(QStringLiteral("not booked"));
        lines << QStringLiteral("⬅️ Previous: ") + SessionShortName::of(previous->session.name)
              << sessionLine(previous->session)
              << QStringLiteral("   Booking opened: ") + when(previous->opens) +
                     QStringLiteral(" (") + agoLabel(previous->opens, input.now) +
                     QStringLiteral(") [") + reason + QStringLiteral("]");
    }
    if (!upcoming.isEmpty()) {
        const Opened &next = upcoming.first();
        QString opensLine = QStringLiteral("   Booking opens: ") + when(next.opens) +
                            QStringLiteral(" (") + eta(next.opens, input.now) + QStringLiteral(")");
        if (const std::optional<QString> reason = skipReason(next.session, input.completedIds))
            opensLine += QStringLiteral(" [") + *reason + QStringLiteral("]");
        lines << QStringLiteral("➡️ Next:     ") + SessionShortName::of(next.session.name)
              << sessionLine(next.session) << opensLine;
    }
    return lines.join(QLatin1Char('\n'));
}

// The order matters: a completed reminder is reported even for a booked or full session. No value
// means there is no reason to show, and a label not known here is given in lower case, so "Closed"
// becomes "closed".
std::optional<QString> skipReason(const Session &session, const QSet<QString> &completedIds)
{
    if (completedIds.contains(session.id))
        return QStringLiteral("reminder marked complete");
    if (session.booked || session.cta == QLatin1String("Register") ||
        session.cta == QLatin1String("Reserve") || session.cta.isEmpty())
        return std::nullopt;
    if (session.cta == QLatin1String("Full"))
        return QStringLiteral("session full");
    if (session.cta == QLatin1String("Waitlist"))
        return QStringLiteral("waitlist only");
    return session.cta.toLower();
}

// Seconds are cut off, not rounded: 5430 s gives 1 h, then 5430 % 3600 = 1830 and 1830 / 60 = 30,
// so "in 1h 30m". Less than a minute reads "in 0m".
QString eta(const QDateTime &until, const QDateTime &now)
{
    const qint64 seconds = now.secsTo(until);
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds % 3600 / 60;
    if (hours < 1)
        return QStringLiteral("in %1m").arg(minutes);
    return QStringLiteral("in %1h %2m").arg(hours).arg(minutes);
}

// At most two units are shown and the rest is cut off: 93900 s is 1 day and 7500 s, so "1d 2h ago"
// without the last 5 minutes. A moment still ahead gives a negative count and reads "just now".
QString agoLabel(const QDateTime &since, const QDateTime &now)
{
    const qint64 seconds = since.secsTo(now);
    if (seconds < 60)
        return QStringLiteral("just now");
    if (seconds < 3600)
        return QStringLiteral("%1m ago").arg(seconds / 60);
    if (seconds < 86400) {
        const qint64 minutes = seconds % 3600 / 60;
        return minutes < 1 ? QStringLiteral("%1h ago").arg(seconds / 3600)
                           : QStringLiteral("%1h %2m ago").arg(seconds / 3600).arg(minutes);
    }
    const qint64 hours = seconds % 86400 / 3600;
    return hours < 1 ? QStringLiteral("%1d ago").arg(seconds / 86400)
                     : QStringLiteral("%1d %2h ago").arg(seconds / 86400).arg(hours);
}

} // namespace BookNowContextService
