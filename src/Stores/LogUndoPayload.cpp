/*
 * Converts an undo payload to a JSON object and back. toJson writes all seven lists, empty ones
 * included, and adds the settings data only when present. fromJson reads the same keys into a
 * local payload and gives it out only if every read succeeds, so a caller gets a whole payload or
 * none. Two templates handle the lists of both snapshot types through each type's own toJson and
 * fromJson.
 */
#include "Stores/LogUndoPayload.h"

#include "Platform/JsonCoding.h"

#include <QJsonArray>

namespace {

constexpr auto calendarSnapshotsKey = QLatin1String("calendarSnapshots");
constexpr auto reminderSnapshotsKey = QLatin1String("reminderSnapshots");
constexpr auto completedSessionIdsKey = QLatin1String("completedSessionIds");
constexpr auto calendarItemIdsToDeleteKey = QLatin1String("calendarItemIdsToDelete");
constexpr auto reminderItemIdsToDeleteKey = QLatin1String("reminderItemIdsToDelete");
constexpr auto calendarUpdateSnapshotsKey = QLatin1String("calendarUpdateSnapshots");
constexpr auto reminderUpdateSnapshotsKey = QLatin1String("reminderUpdateSnapshots");
constexpr auto settingsDataKey = QLatin1String("settingsData");

template<typename Snapshot>
QJsonArray snapshotArray(const QList<Snapshot> &snapshots)
{
    QJsonArray array;
    for (const Snapshot &snapshot : snapshots)
        array.append(snapshot.toJson());
    return array;
}

// Fills out only after every item has decoded, so a failed read leaves it as it was. One bad item
// fails the whole list: of three items with a broken second, the result is false, not a list of
// two. An empty array succeeds, while a missing key gives an undefined value, which is not an
// array, and fails.
template<typename Snapshot>
bool readSnapshots(const QJsonObject &json, QLatin1String key, QList<Snapshot> &out)
{
    const QJsonValue value = json.value(key);
    if (!value.isArray())
        return false;
    QList<Snapshot> result;
    for (const QJsonValue &item : value.toArray()) {
        const auto snapshot = item.isObject() ? Snapshot::fromJson(item.toObject()) : std::nullopt;
        if (!snapshot)
            return false;
        result.append(*snapshot);
    }
    out = result;
    return true;
}

} // namespace

// A field added to the struct has to join this test too, or a payload holding nothing else would
// count as empty.
bool LogUndoPayload::isEmpty() const
{
    return calendarSnapshots.isEmpty() && reminderSnapshots.isEmpty() &&
           completedSessionIds.isEmpty() && calendarItemIdsToDelete.isEmpty() &&
           reminderItemIdsToDelete.isEmpty() && calendarUpdateSnapshots.isEmpty() &&
           reminderUpdateSnapshots.isEmpty() && !settingsData.has_value();
}

QJsonObject LogUndoPayload::toJson() const
{
    QJsonObject json{
        {calendarSnapshotsKey, snapshotArray(calendarSnapshots)},
        {reminderSnapshotsKey, snapshotArray(reminderSnapshots)},
        {completedSessionIdsKey, QJsonArray::fromStringList(completedSessionIds)},
        {calendarItemIdsToDeleteKey, QJsonArray::fromStringList(calendarItemIdsToDelete)},
        {reminderItemIdsToDeleteKey, QJsonArray::fromStringList(reminderItemIdsToDelete)},
        {calendarUpdateSnapshotsKey, snapshotArray(calendarUpdateSnapshots)},
        {reminderUpdateSnapshotsKey, snapshotArray(reminderUpdateSnapshots)},
    };
    // JSON has no byte type, hence the Base64 text. Leaving the key out when there is no data
    // keeps that case apart from data of zero bytes, which is written as an empty string.
    if (settingsData)
        json.insert(settingsDataKey, QString::fromLatin1(settingsData->toBase64()));
    return json;
}

std::optional<LogUndoPayload> LogUndoPayload::fromJson(const QJsonObject &json)
{
    LogUndoPayload payload;
    // The chain stops at the first failed read and may leave the payload half filled, which is why
    // it is dropped below.
    const bool readable =
        readSnapshots(json, calendarSnapshotsKey, payload.calendarSnapshots) &&
        readSnapshots(json, reminderSnapshotsKey, payload.reminderSnapshots) &&
        JsonCoding::readStringList(json, completedSessionIdsKey, payload.completedSessionIds) &&
        JsonCoding::readStringList(json, calendarItemIdsToDeleteKey,
                                   payload.calendarItemIdsToDelete) &&
        JsonCoding::readStringList(json, reminderItemIdsToDeleteKey,
                                   payload.reminderItemIdsToDelete) &&
        readSnapshots(json, calendarUpdateSnapshotsKey, payload.calendarUpdateSnapshots) &&
        readSnapshots(json, reminderUpdateSnapshotsKey, payload.reminderUpdateSnapshots) &&
        JsonCoding::readOptionalData(json, settingsDataKey, payload.settingsData);
    if (!readable)
        return std::nullopt;
    return payload;
}
