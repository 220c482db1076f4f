/*
 * Reads and writes records of session ids and times in the user defaults, keeping no state of its
 * own. markBooked loads the booked record, stamps and prunes it, then saves it whole, while times
 * and setTimes work on whichever key they are given.
 */
#include "Stores/SessionHistoryStore.h"

#include <QJsonObject>
#include <QStringList>

#include <algorithm>

void SessionHistoryStore::markBooked(const QSet<QString> &sessionIds, UserDefaults &defaults,
                                     const Clock &clock)
{
    // Milliseconds become seconds with their fraction kept: 1500 ms is 1.5.
    const double now = static_cast<double>(clock.now().toMSecsSinceEpoch()) / 1000.0;
    QHash<QString, double> booked = times(defaults, bookedKey);
    // An id already in the record gets the new time, so its retention starts again.
    for (const QString &id : sessionIds)
        booked.insert(id, now);
    const double cutoff = now - retentionSeconds;
    booked.removeIf([cutoff](const auto &entry) { return !(entry.value() > cutoff); });
    setTimes(defaults, bookedKey, booked);
}

QHash<QString, double> SessionHistoryStore::times(const UserDefaults &defaults, const QString &key)
{
    const std::optional<QJsonObject> stored = defaults.object(key);
    if (!stored)
        return {};
    QHash<QString, double> result;
    for (auto it = stored->constBegin(); it != stored->constEnd(); ++it) {
        // One value that is not a number discards the entries read so far as well.
        if (!it.value().isDouble())
            return {};
        result.insert(it.key(), it.value().toDouble());
    }
    return result;
}

void SessionHistoryStore::setTimes(UserDefaults &defaults, const QString &key,
                                   const QHash<QString, double> &times)
{
    // The object keeps its keys sorted: in that order each insert is an append, where hash order
    // moves half the object every time.
    QStringList keys = times.keys();
    std::sort(keys.begin(), keys.end());
    QJsonObject object;
    for (const QString &id : std::as_const(keys))
        object.insert(id, times.value(id));
    defaults.setValue(key, object);
}
