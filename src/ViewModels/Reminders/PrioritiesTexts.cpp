/*
 * Builds the strings and small value lists that the priorities views show, from clubs, sessions,
 * catalogs and the view model's current state. The functions keep no state between calls; zone,
 * locale and current time come in as arguments. Prices, schedule summaries and availability come
 * from SessionCatalog and date formatting from IcuDateTime, so the code here mainly decides which
 * pieces apply and in which order they are joined. A line that does not apply comes back as an
 * empty optional or is left out of the list.
 */
#include "ViewModels/Reminders/PrioritiesTexts.h"

#include "Platform/IcuDateTime.h"
#include "ViewModels/Reminders/SessionPrioritiesViewModel.h"

#include <algorithm>

namespace PrioritiesTexts {

QList<Club> sortedOtherClubs(const QSet<int> &otherClubIds)
{
    QList<Club> clubs;
    for (const int id : otherClubIds) {
        // Ids without a known club are dropped. A QSet has no fixed iteration order, so the sort
        // below is what keeps the tabs in place.
        if (const std::optional<Club> club = Club::known(id))
            clubs.append(*club);
    }
    // Plain code-unit order: capitals before lower case, whatever the locale says.
    std::stable_sort(clubs.begin(), clubs.end(), [](const Club &left, const Club &right) {
        return QString::compare(left.name, right.name, Qt::CaseSensitive) < 0;
    });
    return clubs;
}

std::optional<Club> homeClub(const std::optional<int> &homeClubId, const QString &homeLocation)
{
    // An id that is set but unknown does not end the search: the location is tried next, and the
    // first club that matches it without regard to case wins.
    if (homeClubId) {
        if (const std::optional<Club> club = Club::known(*homeClubId))
            return club;
    }
    for (const Club &club : Club::known()) {
        if (club.location.compare(homeLocation, Qt::CaseInsensitive) == 0)
            return club;
    }
    return std::nullopt;
}

QString homeClubTabTitle(const std::optional<Club> &home)
{
    return home ? QStringLiteral("Home Club – ") + home->name : QStringLiteral("Home Club");
}

std::optional<Club> priorityClub(const std::optional<int> &selectedClubId,
                                 const std::optional<Club> &home)
{
    // The home club stands in only when nothing is selected. A selected id that is unknown gives
    // no club instead of the home club.
    return selectedClubId ? Club::known(*selectedClubId) : home;
}

QString stamp(const QDateTime &instant, const QString &localeId, const QString &zoneId)
{
    // A skeleton names the fields only: ICU arranges them for the locale, and the j picks that
    // locale's 12- or 24-hour clock.
    return IcuDateTime::formatSkeleton(instant, QStringLiteral("MMMdjmm"), localeId, zoneId);
}

CatalogStatus catalogStatus(const SessionPrioritiesViewModel &model, const Club &club,
                            const QString &duprDoubles, const QString &duprSingles,
                            const QString &localeId, const QString &zoneId)
{
    const auto cached = model.cachedAt().constFind(club.id);
    const bool hasCachedTime = cached != model.cachedAt().cend();
    const QString cachedStamp = hasCachedTime ? stamp(*cached, localeId, zoneId) : QString();
    // The order of the checks sets the precedence: loading hides an earlier error, and an error
    // hides the catalog line. Only loading turns refresh off, so a failed load can be tried again.
    if (model.loadingIds().contains(club.id)) {
        return {CatalogStatus::Kind::loading,
                hasCachedTime ? QStringLiteral("Refreshing… showing sessions as of ") +
                                    cachedStamp + QStringLiteral(" until it's done.")
                              : QStringLiteral("Loading ") + club.name +
                                    QStringLiteral("'s upcoming sessions…"),
                false};
    }
    // With a cached time the error text is followed by the age of the sessions on show, as in "No
    // connection. Showing sessions as of Jan 5, 3:07 PM."
    if (const auto error = model.errors().constFind(club.id); error != model.errors().cend()) {
        return {CatalogStatus::Kind::error,
                hasCachedTime ? *error + QStringLiteral(" Showing sessions as of ") + cachedStamp +
                                    QStringLiteral(".")
                              : *error,
                true};
    }
    if (model.catalogs().contains(club.id)) {
        return {CatalogStatus::Kind::catalog,
                QStringLiteral("Based on ") + club.name +
                    QStringLiteral("'s published schedule at DUPR ") + duprDoubles +
                    QStringLiteral(" doubles / ") + duprSingles + QStringLiteral(" singles."),
                true};
    }
    // Neither loading, failed nor loaded: the defaults give kind none, an empty text and refresh
    // enabled.
    return {};
}

QString headerLine(const std::optional<QString> &clubName, const QList<Session> &keySessions,
                   const QString &zoneId, const QDateTime &now)
{
    QStringList parts;
    if (clubName)
        parts.append(*clubName);
    if (const std::optional<QString> price = SessionCatalog::priceText(keySessions))
        parts.append(*price);
    // The count is added even when it is 0, so the line is never empty. Joining a list keeps
    // absent parts from leaving a stray separator.
    parts.append(QString::number(keySessions.size()) + QStringLiteral(" upcoming"));
    if (const std::optional<QString> summary =
            SessionCatalog::scheduleSummary(keySessions, zoneId, now))
        parts.append(*summary);
    return parts.join(QStringLiteral(" · "));
}

std::optional<QString> courtText(const Session &session)
{
    // The court is the part before the first comma; a location without one names no court. "Court
    // 3, Main Hall" gives "Court 3", and a lone "," gives nothing because empty pieces are
    // skipped.
    if (!session.location.contains(QLatin1Char(',')))
        return std::nullopt;
    const QStringList pieces = session.location.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    QString court = pieces.first();
    const auto isBlank = [](QChar character) {
        return character == QLatin1Char(' ') || character == QLatin1Char('\t');
    };
    // Only spaces and tabs are trimmed, at both ends; blanks inside the name stay.
    while (!court.isEmpty() && isBlank(court.front()))
        court.remove(0, 1);
    while (!court.isEmpty() && isBlank(court.back()))
        court.chop(1);
    return court;
}

QString status(const Session &session, const QString &zoneId, const QDateTime &now)
{
    return SessionCatalog::availabilityText(session, zoneId, now);
}

QString dayHeading(const QDateTime &day, const QString &zoneId, const QString &localeId)
{
    // This is a fixed pattern, unlike the skeleton in stamp, so weekday, month and day keep this
    // order whatever the locale.
    return IcuDateTime::format(day, QStringLiteral("EEEE, MMM d"), localeId, zoneId);
}

QString whenText(const Session &session, const QString &zoneId, const QString &localeId)
{
    // Both ends of the range are instants. Qt::UTC only says how the end value is held; the zone
    // for display is passed to timeRange separately.
    return IcuDateTime::format(session.startDate(), QStringLiteral("EEEE, MMM d"), localeId,
                               zoneId) +
           QStringLiteral(" · ") +
           SessionCatalog::timeRange(session.startDate(),
                                     QDateTime::fromMSecsSinceEpoch(session.endTimestamp, Qt::UTC),
                                     zoneId);
}

std::optional<QString> bookingOpensLine(const Session &session, const QString &zoneId,
                                        const QString &localeId)
{
    const std::optional<QDateTime> opens = session.bookingOpensDate();
    if (!opens)
        return std::nullopt;
    return QStringLiteral("Booking opens ") +
           IcuDateTime::format(*opens, QStringLiteral("EEE MMM d, h:mm a"), localeId, zoneId);
}

bool showsDetails(const Session &session, const std::optional<SessionCatalog> &catalog)
{
    // Details that equal the catalog's standard description are hidden as a repeat. The comparison
    // is exact, so a single differing character shows them, and without a standard text there is
    // nothing to compare and they are shown.
    if (!session.details)
        return false;
    if (!catalog || !catalog->standardDescription)
        return true;
    return *session.details != *catalog->standardDescription;
}

std::optional<QString> exactSessionLine(int sameChipCount)
{
    // A count of one would only be the session itself, so the line starts at two.
    if (sameChipCount < 2)
        return std::nullopt;
    return QStringLiteral("This exact session: ") + QString::number(sameChipCount) +
           QStringLiteral(" coming up");
}

QStringList instructors(const QList<Session> &sessions)
{
    QStringList names;
    for (const Session &session : sessions) {
        // Names keep the order in which they first appear and repeats are dropped by exact match,
        // so "Ann" and "ann" would both stay. A session without instructors adds nothing.
        for (const QString &name : session.instructors.value_or(QStringList())) {
            if (!names.contains(name))
                names.append(name);
        }
    }
    return names;
}

QList<Fact> facts(const QList<Session> &sessions, const std::optional<QString> &summary)
{
    QList<Fact> lines;
    // The first session speaks for the whole list, here for the name and below for the length, so
    // callers should pass sessions of the same kind. An empty list skips both.
    if (!sessions.isEmpty() &&
        sessions.first().name.toLower().contains(QStringLiteral("mandatory")))
        lines.append({QStringLiteral("chart.line.uptrend.xyaxis"),
                      QStringLiteral("Games count toward your DUPR rating")});
    if (const std::optional<QString> price = SessionCatalog::priceText(sessions)) {
        // A bare "$" carries no amount, so it is put into words instead of reading "$ per
        // session".
        lines.append({QStringLiteral("dollarsign.circle"),
                      *price == QStringLiteral("$") ? QStringLiteral("Paid session")
                                                    : *price + QStringLiteral(" per session")});
    }
    if (!sessions.isEmpty()) {
        const Session &first = sessions.first();
        // Timestamps are in milliseconds and both divisions round down: 5,400,000 ms gives 90 min,
        // 5,399,999 ms gives 89.
        const qint64 minutes = (first.endTimestamp - first.startTimestamp) / 1000 / 60;
        lines.append({QStringLiteral("clock"), QString::number(minutes) + QStringLiteral(" min")});
    }
    if (const QStringList names = instructors(sessions); !names.isEmpty())
        lines.append({QStringLiteral("person"), names.join(QStringLiteral(", "))});
    if (summary)
        lines.append({QStringLiteral("repeat"), *summary});
    if (!sessions.isEmpty())
        lines.append({QString(), QString::number(sessions.size()) + QStringLiteral(" coming up")});
    return lines;
}

} // namespace PrioritiesTexts
