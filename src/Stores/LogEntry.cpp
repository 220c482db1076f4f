/*
 * Builds activity log entries, compares them and converts them to and from JSON. Decoding is all
 * or nothing: one unreadable field rejects the entry, and LogStore then skips it on load. A new
 * field has to be added to toJson(), fromJson() and sameContent() together, or it is lost on
 * saving or its changes go unnoticed.
 */
#include "Stores/LogEntry.h"

#include "Platform/JsonCoding.h"

#include <QJsonArray>

#include <tuple>

namespace {

constexpr auto idKey = QLatin1String("id");
constexpr auto dateKey = QLatin1String("date");
constexpr auto categoryKey = QLatin1String("category");
constexpr auto summaryKey = QLatin1String("summary");
constexpr auto outputKey = QLatin1String("output");
constexpr auto successKey = QLatin1String("success");
constexpr auto undoPayloadKey = QLatin1String("undoPayload");
constexpr auto revertedByEntryIdKey = QLatin1String("revertedByEntryId");
constexpr auto revertsEntryIdsKey = QLatin1String("revertsEntryIds");
constexpr auto homeClubLabelKey = QLatin1String("homeClubLabel");
constexpr auto otherClubLabelsKey = QLatin1String("otherClubLabels");
constexpr auto isRunningKey = QLatin1String("isRunning");

// Fills `out` only when the whole list is good. QUuid::fromString() returns a null id for text it
// cannot parse, so one bad text fails the list and with it the entry, rather than silently
// dropping a link to a reverted entry.
bool readUuidList(const QJsonObject &json, QLatin1String key, QList<QUuid> &out)
{
    QStringList texts;
    if (!JsonCoding::readStringList(json, key, texts))
        return false;
    QList<QUuid> result;
    for (const QString &text : texts) {
        const QUuid uuid = QUuid::fromString(text);
        if (uuid.isNull())
            return false;
        result.append(uuid);
    }
    out = result;
    return true;
}

// A text that matches no category fails the read, so an entry is not filed under a default
// category by mistake.
bool readCategory(const QJsonObject &json, LogCategory &out)
{
    QString text;
    if (!JsonCoding::readString(json, categoryKey, text))
        return false;
    const auto category = fromRawValue<LogCategory>(text);
    if (!category)
        return false;
    out = *category;
    return true;
}

// Separates three cases: no payload succeeds with `out` empty, a readable payload succeeds with
// `out` set, and a payload that is there but does not decode fails.
bool readPayload(const QJsonObject &json, std::optional<LogUndoPayload> &out)
{
    std::optional<QJsonObject> object;
    if (!JsonCoding::readOptionalObject(json, undoPayloadKey, object))
        return false;
    out.reset();
    if (!object)
        return true;
    out = LogUndoPayload::fromJson(*object);
    return out.has_value();
}

} // namespace

LogEntry LogEntry::make(const QDateTime &date, LogCategory category, QString summary,
                        QString output, bool success, std::optional<LogUndoPayload> undoPayload)
{
    LogEntry entry;
    entry.id = QUuid::createUuid();
    entry.date = date;
    entry.category = category;
    entry.summary = std::move(summary);
    entry.output = std::move(output);
    entry.success = success;
    // An empty payload is dropped, so a set undoPayload means there is something to undo. LogStore
    // applies the same rule when it finishes a run or replaces a payload.
    if (undoPayload && !undoPayload->isEmpty())
        entry.undoPayload = std::move(undoPayload);
    return entry;
}

bool LogEntry::sameContent(const LogEntry &other) const
{
    // LogStore::persist() reuses an entry's earlier JSON text when this returns true. A field left
    // out of the two lists would let an outdated text be saved. std::tie compares through
    // references, so nothing is copied.
    return std::tie(id, date, category, summary, output, success, undoPayload, revertedByEntryId,
                    revertsEntryIds, homeClubLabel, otherClubLabels, isRunning) ==
           std::tie(other.id, other.date, other.category, other.summary, other.output,
                    other.success, other.undoPayload, other.revertedByEntryId,
                    other.revertsEntryIds, other.homeClubLabel, other.otherClubLabels,
                    other.isRunning);
}

QJsonObject LogEntry::toJson() const
{
    QJsonArray reverts;
    for (const QUuid &reverted : revertsEntryIds)
        reverts.append(JsonCoding::uuidText(reverted));
    // These keys are written for each entry, and the list of reverted ids is written even when it
    // is empty. The optional fields follow separately.
    QJsonObject json{{idKey, JsonCoding::uuidText(id)},
                     {dateKey, JsonCoding::secondsSinceReferenceDate(date)},
                     {categoryKey, rawValue(category)},
                     {summaryKey, summary},
                     {outputKey, output},
                     {successKey, success},
                     {revertsEntryIdsKey, reverts}};
    if (undoPayload)
        json.insert(undoPayloadKey, undoPayload->toJson());
    if (revertedByEntryId)
        json.insert(revertedByEntryIdKey, JsonCoding::uuidText(*revertedByEntryId));
    JsonCoding::insertIfPresent(json, homeClubLabelKey, homeClubLabel);
    // Unlike the reverted ids, this list may be unset, and then it leaves no key.
    if (otherClubLabels)
        json.insert(otherClubLabelsKey, QJsonArray::fromStringList(*otherClubLabels));
    JsonCoding::insertIfPresent(json, isRunningKey, isRunning);
    return json;
}

std::optional<LogEntry> LogEntry::fromJson(const QJsonObject &json)
{
    LogEntry entry;
    // Reads run left to right and stop at the first failure, leaving later fields at their
    // defaults. That is harmless because a partly read entry is not returned.
    const bool readable =
        JsonCoding::readUuid(json, idKey, entry.id) &&
        JsonCoding::readDate(json, dateKey, entry.date) && readCategory(json, entry.category) &&
        JsonCoding::readString(json, summaryKey, entry.summary) &&
        JsonCoding::readString(json, outputKey, entry.output) &&
        JsonCoding::readBool(json, successKey, entry.success) &&
        readPayload(json, entry.undoPayload) &&
        JsonCoding::readOptionalUuid(json, revertedByEntryIdKey, entry.revertedByEntryId) &&
        readUuidList(json, revertsEntryIdsKey, entry.revertsEntryIds) &&
        JsonCoding::readOptionalString(json, homeClubLabelKey, entry.homeClubLabel) &&
        JsonCoding::readOptionalStringList(json, otherClubLabelsKey, entry.otherClubLabels) &&
        JsonCoding::readOptionalBool(json, isRunningKey, entry.isRunning);
    if (!readable)
        return std::nullopt;
    return entry;
}
