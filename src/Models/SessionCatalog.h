#pragma once

#include "Models/Session.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// One club's upcoming sessions grouped by the member's priority keys, with the texts the
// session-priorities page shows about each key.
struct SessionCatalog
{
    int clubId = 0;
    QString timezone;                            // IANA zone id of the club
    QMap<QString, QList<Session>> sessionsByKey; // each list in order of start
    std::optional<QString> standardDescription;

    // Keeps the sessions that start after `now`, under the priority key they have for the member.
    SessionCatalog(int id, const QString &clubName, QString zoneId, const QList<Session> &sessions,
                   bool isWoman, double singlesRating, double doublesRating,
                   const QDateTime &now = QDateTime::currentDateTimeUtc());

    QStringList locationKeys() const;
    // Distinct chip labels of the key's sessions, most frequent first.
    QStringList chips(const QString &key) const;
    QList<Session> sessions(const QString &key, const QString &chip) const;
    std::optional<QString> specialDescription(const QString &key) const;
    bool isDuprRated(const QString &key) const;

    static QString chipLabel(const Session &session);
    // "Ada Lovelace (sub for Grace Hopper)" → "Ada L."
    static QString shortName(const QString &name);
    // "6–7:30 PM", "10 AM–1 PM"
    static QString timeRange(const QDateTime &start, const QDateTime &end, const QString &zoneId);
    // "Next: …", "Usually Mon 6–7:30 PM" or "About 3 a week"; nothing without upcoming sessions.
    static std::optional<QString> scheduleSummary(const QList<Session> &sessions,
                                                  const QString &zoneId, const QDateTime &now);
    static QString money(double amount);
    static std::optional<QString> priceText(const QList<Session> &sessions);
    static QString availabilityText(const Session &session, const QString &zoneId,
                                    const QDateTime &now);
};
