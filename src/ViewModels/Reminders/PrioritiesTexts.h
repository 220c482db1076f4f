#pragma once

#include "Models/Club.h"
#include "Models/Session.h"
#include "Models/SessionCatalog.h"
#include "Stores/BotConfigStore.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class SessionPrioritiesViewModel;

// The texts of the priorities section, its status line and its sheets, without widgets.
// Outside texts (titles, details, locations, error bodies) pass through unchanged: views show
// them as plain text.
namespace PrioritiesTexts {

// Club tabs.
QList<Club> sortedOtherClubs(const QSet<int> &otherClubIds);
std::optional<Club> homeClub(const std::optional<int> &homeClubId, const QString &homeLocation);
QString homeClubTabTitle(const std::optional<Club> &home);
std::optional<Club> priorityClub(const std::optional<int> &selectedClubId,
                                 const std::optional<Club> &home);

// The catalog status line of the selected club.
struct CatalogStatus
{
    enum class Kind
    {
        none,
        loading,
        error,
        catalog
    };

    Kind kind = Kind::none;
    QString text;
    bool refreshEnabled = true;

    bool operator==(const CatalogStatus &) const = default;
};

// "Jan 5, 3:07 PM" in the user's locale, calendar and zone (empty ids: the system's).
QString stamp(const QDateTime &instant, const QString &localeId = {}, const QString &zoneId = {});
CatalogStatus catalogStatus(const SessionPrioritiesViewModel &model, const Club &club,
                            const QString &duprDoubles, const QString &duprSingles,
                            const QString &localeId = {}, const QString &zoneId = {});

// Dates sheet and its day list.
QString headerLine(const std::optional<QString> &clubName, const QList<Session> &keySessions,
                   const QString &zoneId, const QDateTime &now);
std::optional<QString> courtText(const Session &session);
QString status(const Session &session, const QString &zoneId, const QDateTime &now);
QString dayHeading(const QDateTime &day, const QString &zoneId, const QString &localeId = {});

// Detail pop-over.
QString whenText(const Session &session, const QString &zoneId, const QString &localeId = {});
std::optional<QString> bookingOpensLine(const Session &session, const QString &zoneId,
                                        const QString &localeId = {});
bool showsDetails(const Session &session, const std::optional<SessionCatalog> &catalog);
std::optional<QString> exactSessionLine(int sameChipCount);

// The facts block: one line per fact that applies, in order.
struct Fact
{
    QString symbol; // empty for the plain count line
    QString text;

    bool operator==(const Fact &) const = default;
};

QStringList instructors(const QList<Session> &sessions);
QList<Fact> facts(const QList<Session> &sessions, const std::optional<QString> &summary);

} // namespace PrioritiesTexts
