#include "Platform/EventStore/TimeZoneCache.h"

#include <QHash>

#include <mutex>

QTimeZone TimeZoneCache::zone(const QString &id)
{
    static std::mutex guard;
    // Bound: one entry per zone id the program meets.
    static QHash<QString, QTimeZone> zones;
    const std::lock_guard lock(guard);
    if (const auto found = zones.constFind(id); found != zones.constEnd())
        return *found;
    const QTimeZone made(id.toUtf8());
    zones.insert(id, made);
    return made;
}
