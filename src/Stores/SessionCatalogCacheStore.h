#pragma once

#include "Models/Session.h"
#include "Models/SessionTextCache.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <optional>

// Each club's last fetched schedule in sessionCatalogs.json, as two windows: the head that
// every sync fetches again and the tail that the priorities page fetches on its own. Each save
// replaces one window and keeps the other. Used from the main thread only.
class SessionCatalogCacheStore : public QObject
{
    Q_OBJECT
public:
    struct Entry
    {
        QDateTime fetchedAt;
        QList<Session> sessions; // head first, then tail
        QDateTime headUntil;     // sessions starting before it belong to the head
        QDateTime coversUntil;
        QDateTime tailFetchedAt;
        std::optional<QDateTime> pricesCheckedAt;

        bool operator==(const Entry &) const = default;

        // Session name → price; the first priced session of a name wins.
        QHash<QString, double> pricesByName() const;

        // The compact JSON text of the entry, as QJsonDocument writes it, as one pass of the
        // club's session texts: a sync replaces a club's head with sessions mostly unchanged.
        QByteArray compactJson(SessionTextCache &sessionTexts) const;
        static std::optional<Entry> fromJson(const QJsonObject &object);
    };

    explicit SessionCatalogCacheStore(QString cacheFilePath, QObject *parent = nullptr);
    // Waits until the last write of the cache file is on the disk.
    ~SessionCatalogCacheStore() override;

    // $XDG_CACHE_HOME/Ondrel/sessionCatalogs.json
    static QString defaultCacheFilePath();

    std::optional<Entry> entry(int clubId);
    void saveHead(int clubId, const QList<Session> &sessions, const QDateTime &until,
                  const QDateTime &fetchedAt);
    // The heads of several clubs in one write of the file.
    void saveHeads(const QMap<int, QList<Session>> &sessionsByClub, const QDateTime &until,
                   const QDateTime &fetchedAt);
    void saveTail(int clubId, const QList<Session> &sessions, const QDateTime &through,
                  const QDateTime &fetchedAt,
                  const std::optional<QDateTime> &pricesCheckedAt = std::nullopt);
    // Starts the club over with every given session.
    void saveAll(int clubId, const QList<Session> &sessions, const QDateTime &through,
                 const QDateTime &fetchedAt,
                 const std::optional<QDateTime> &pricesCheckedAt = std::nullopt);

private:
    QMap<int, Entry> &entries();
    Entry headEntry(int clubId, const QList<Session> &sessions, const QDateTime &until,
                    const QDateTime &fetchedAt);
    void store(const QMap<int, Entry> &updates);

    QString m_cacheFilePath;
    std::optional<QMap<int, Entry>> m_entries;
    // Each entry's compact JSON as last written; a write encodes only the entries it changes.
    QHash<int, QByteArray> m_written;
    QHash<int, SessionTextCache> m_sessionTexts;
};
