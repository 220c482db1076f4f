#pragma once

#include "Platform/SystemClock.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>

// One short text per session id fetched from the club service (the level text of the
// session's event), kept in sessionAttributes.json for 60 days so it is fetched only once.
// Used from the main thread only.
class SessionAttributeStore : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 retentionSeconds = 5'184'000; // 60 days

    SessionAttributeStore(QString cacheFilePath, const Clock &clock, QObject *parent = nullptr);
    // Waits until the last write of the cache file is on the disk.
    ~SessionAttributeStore() override;

    // $XDG_CACHE_HOME/Ondrel/sessionAttributes.json
    static QString defaultCacheFilePath();

    // The texts of the keys that have one; reading does not prune.
    QHash<QString, QString> getMany(const QStringList &keys);
    // Stores the texts, drops entries 60 days old or older and rewrites the file.
    void setMany(const QHash<QString, QString> &texts);

private:
    struct Entry
    {
        QString text;
        QDateTime cachedAt;
        // The entry's own JSON text once written: every club's fetch rewrites the whole file.
        QByteArray written{};
    };

    void load();
    QByteArray compactJson();

    QString m_cacheFilePath;
    const Clock &m_clock;
    // In key order, the order the file is written in.
    std::map<QString, Entry> m_entries;
    bool m_isLoaded = false;
};
