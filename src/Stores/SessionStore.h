#pragma once

#include "Models/Session.h"
#include "Models/SessionTextCache.h"
#include "Platform/SystemClock.h"
#include "Platform/UserDefaults.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// The merged list of upcoming sessions kept between runs in sessions.json, and the record of
// booked sessions that disappeared (cancelled). Used from the main thread only.
class SessionStore : public QObject
{
    Q_OBJECT
public:
    SessionStore(QString cacheFilePath, UserDefaults &historyDefaults, const Clock &clock,
                 QObject *parent = nullptr);
    // Waits until the last write of the cache file is on the disk.
    ~SessionStore() override;

    // $XDG_CACHE_HOME/Ondrel/sessions.json
    static QString defaultCacheFilePath();

    // Reads the file the first time only; a missing or damaged file is an empty cache.
    void load();
    void save();

    // Merges a schedule fetch and the member's reservations into the cache and returns the
    // result: fresh sessions, then remembered booked ones, then sessions in progress, then
    // reservations the schedule did not list.
    QList<Session> merge(const QList<Session> &fresh, const QList<Session> &bookedFromReservations,
                         bool reservationsFetched, const QString &homeLocation);
    void markBooked(const QString &sessionId);
    QList<Session> all();
    // The sessions held now, without reading the file.
    const QList<Session> &inMemory() const { return m_sessions; }
    // The cache file's modification time.
    std::optional<QDateTime> lastSavedDate() const;

private:
    void recordCanceled(const QString &sessionId, double now);

    QString m_cacheFilePath;
    UserDefaults &m_historyDefaults;
    const Clock &m_clock;
    QList<Session> m_sessions;
    SessionTextCache m_sessionTexts;
    bool m_isLoaded = false;
};
