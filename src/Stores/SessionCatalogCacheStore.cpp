/*
 * Holds a table of clubs, loaded from one JSON file on first use, and rewrites that file on every
 * save. A save builds a new entry by merging the fetched sessions with the club's old entry, split
 * by start time at headUntil, and passes it to store. That replaces the entry in the table, drops
 * its cached text and assembles the file from the texts of all clubs. Each window has its own
 * fetch time, so that refreshing one does not make the other look fresh.
 */
#include "Stores/SessionCatalogCacheStore.h"

#include "Models/CompactJsonWriter.h"
#include "Platform/AppPaths.h"
#include "Platform/JsonCoding.h"
#include "Platform/PrivateFolder.h"
#include "Stores/CacheFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// How far an entry written before the window fields existed is taken to reach.
constexpr qint64 legacyWindowSeconds = 7'776'000; // 90 days

QDateTime startOf(const Session &session)
{
    return QDateTime::fromMSecsSinceEpoch(session.startTimestamp, Qt::UTC);
}

} // namespace

// Sessions without a price are passed over and do not claim their name: three sessions of one name
// with no price, 12 and 15 give 12.
QHash<QString, double> SessionCatalogCacheStore::Entry::pricesByName() const
{
    QHash<QString, double> prices;
    for (const Session &session : sessions) {
        if (session.price && !prices.contains(session.name))
            prices.insert(session.name, *session.price);
    }
    return prices;
}

QByteArray SessionCatalogCacheStore::Entry::compactJson(SessionTextCache &sessionTexts) const
{
    // In key order, as QJsonObject writes them.
    CompactJsonWriter writer;
    writer.beginObject();
    writer.field("coversUntil"_L1, JsonCoding::secondsSinceReferenceDate(coversUntil));
    writer.field("fetchedAt"_L1, JsonCoding::secondsSinceReferenceDate(fetchedAt));
    writer.field("headUntil"_L1, JsonCoding::secondsSinceReferenceDate(headUntil));
    if (pricesCheckedAt)
        writer.field("pricesCheckedAt"_L1, JsonCoding::secondsSinceReferenceDate(*pricesCheckedAt));
    writer.key("sessions"_L1);
    sessionTexts.writeArray(writer, sessions);
    writer.field("tailFetchedAt"_L1, JsonCoding::secondsSinceReferenceDate(tailFetchedAt));
    writer.endObject();
    return writer.text();
}

std::optional<SessionCatalogCacheStore::Entry>
SessionCatalogCacheStore::Entry::fromJson(const QJsonObject &object)
{
    const std::optional<QDateTime> fetchedAt =
        JsonCoding::decodeDate(object.value(QStringLiteral("fetchedAt")));
    std::optional<QList<Session>> sessions =
        Session::fromJsonArray(object.value(QStringLiteral("sessions")));
    // These two have no fallback, and the defaults below are derived from fetchedAt.
    if (!fetchedAt || !sessions)
        return std::nullopt;

    // A missing key takes its default; a key holding something else spoils the entry.
    bool ok = true;
    // A bad value still returns the fallback so that the entry can be built, but it clears ok, and
    // the entry is then refused below. Once false, ok stays false whatever the later keys hold.
    const auto dateOr = [&object, &ok](const QString &key, const QDateTime &fallback) {
        const QJsonValue value = object.value(key);
        if (value.isUndefined() || value.isNull())
            return fallback;
        const std::optional<QDateTime> decoded = JsonCoding::decodeDate(value);
        ok = ok && decoded.has_value();
        return decoded.value_or(fallback);
    };
    // With only fetchedAt of 1 March and the sessions present, headUntil and coversUntil both
    // become 30 May, so the entry is all head with an empty tail.
    const QDateTime legacyReach = fetchedAt->addSecs(legacyWindowSeconds);
    Entry entry{
        *fetchedAt,
        std::move(*sessions),
        dateOr(QStringLiteral("headUntil"), legacyReach),
        dateOr(QStringLiteral("coversUntil"), legacyReach),
        dateOr(QStringLiteral("tailFetchedAt"), *fetchedAt),
        dateOr(QStringLiteral("pricesCheckedAt"), *fetchedAt),
    };
    if (!ok)
        return std::nullopt;
    return entry;
}

SessionCatalogCacheStore::SessionCatalogCacheStore(QString cacheFilePath, QObject *parent)
    : QObject(parent)
    , m_cacheFilePath(std::move(cacheFilePath))
{
    PrivateFolder::make(QFileInfo(m_cacheFilePath).absolutePath());
}

SessionCatalogCacheStore::~SessionCatalogCacheStore()
{
    CacheFile::waitUntilWritten(m_cacheFilePath);
}

QString SessionCatalogCacheStore::defaultCacheFilePath()
{
    return AppPaths::cacheDirectory() + QStringLiteral("/sessionCatalogs.json");
}

// Hands out a copy, so a later save does not change what the caller holds.
std::optional<SessionCatalogCacheStore::Entry> SessionCatalogCacheStore::entry(int clubId)
{
    const QMap<int, Entry> &table = entries();
    const auto found = table.constFind(clubId);
    if (found == table.constEnd())
        return std::nullopt;
    return *found;
}

void SessionCatalogCacheStore::saveHead(int clubId, const QList<Session> &sessions,
                                        const QDateTime &until, const QDateTime &fetchedAt)
{
    store({{clubId, headEntry(clubId, sessions, until, fetchedAt)}});
}

void SessionCatalogCacheStore::saveHeads(const QMap<int, QList<Session>> &sessionsByClub,
                                         const QDateTime &until, const QDateTime &fetchedAt)
{
    // All new entries are built before the one store call, and an empty map leaves the file alone.
    QMap<int, Entry> updates;
    for (auto it = sessionsByClub.constBegin(); it != sessionsByClub.constEnd(); ++it)
        updates.insert(it.key(), headEntry(it.key(), it.value(), until, fetchedAt));
    if (!updates.isEmpty())
        store(updates);
}

// Builds the club's entry with a new head and the old tail, without storing it. The old entry
// supplies three things: prices for sessions that come without one, the sessions from until
// onwards, and the dates that describe the tail.
SessionCatalogCacheStore::Entry SessionCatalogCacheStore::headEntry(int clubId,
                                                                    const QList<Session> &sessions,
                                                                    const QDateTime &until,
                                                                    const QDateTime &fetchedAt)
{
    const std::optional<Entry> old = entry(clubId);
    const QHash<QString, double> prices = old ? old->pricesByName() : QHash<QString, double>();

    Entry updated;
    updated.fetchedAt = fetchedAt;
    for (Session session : sessions) {
        // The head ends just before until: a session starting exactly then belongs to the tail and
        // is skipped here.
        if (startOf(session) >= until)
            continue;
        // A price that came with the session wins; only a missing one is filled in from the old
        // entry, matched by name.
        if (!session.price) {
            if (const auto price = prices.constFind(session.name); price != prices.constEnd())
                session.price = *price;
        }
        updated.sessions.append(std::move(session));
    }
    // Old sessions before until are dropped even if the new list lacks them, so cancelled ones
    // disappear. The split uses the new until, not the old headUntil: when the head grows from day
    // 14 to day 21, the old tail's sessions of that week give way to the new ones.
    if (old) {
        for (const Session &session : old->sessions) {
            if (startOf(session) >= until)
                updated.sessions.append(session);
        }
    }
    updated.headUntil = until;
    // A tail exists only if the old coverage went past until. With until at day 14 and old
    // coverage to day 90, the tail keeps its fetch time and coverage stays at day 90. With old
    // coverage to day 10, nothing lies beyond the head, so the tail takes the new fetch time and
    // coverage becomes day 14.
    updated.tailFetchedAt = old && old->coversUntil > until ? old->tailFetchedAt : fetchedAt;
    updated.coversUntil = old ? std::max(until, old->coversUntil) : until;
    updated.pricesCheckedAt = old ? old->pricesCheckedAt : std::nullopt;
    return updated;
}

void SessionCatalogCacheStore::saveTail(int clubId, const QList<Session> &sessions,
                                        const QDateTime &through, const QDateTime &fetchedAt,
                                        const std::optional<QDateTime> &pricesCheckedAt)
{
    const std::optional<Entry> old = entry(clubId);
    // With no earlier entry there is no head to keep, so the given sessions become the whole
    // entry.
    if (!old) {
        saveAll(clubId, sessions, through, fetchedAt, pricesCheckedAt);
        return;
    }

    Entry updated;
    // Ids of the kept head sessions. A session moved to a later time since the head was fetched
    // could otherwise appear twice, once at each start; the head's copy wins.
    QSet<QString> headIds;
    for (const Session &session : old->sessions) {
        if (startOf(session) < old->headUntil) {
            updated.sessions.append(session);
            headIds.insert(session.id);
        }
    }
    for (const Session &session : sessions) {
        if (startOf(session) >= old->headUntil && !headIds.contains(session.id))
            updated.sessions.append(session);
    }
    // The head was not fetched here, so its fetch time and limit stay; only the tail's time
    // advances.
    updated.fetchedAt = old->fetchedAt;
    updated.headUntil = old->headUntil;
    // Coverage follows the new tail and may shrink: from day 90 to day 60 if through is day 60. It
    // does not fall below the head's limit, which the kept sessions still cover.
    updated.coversUntil = std::max(old->headUntil, through);
    updated.tailFetchedAt = fetchedAt;
    updated.pricesCheckedAt = pricesCheckedAt ? pricesCheckedAt : old->pricesCheckedAt;
    store({{clubId, updated}});
}

// Both limits are set to through, which makes the entry all head. The old entry is consulted only
// for pricesCheckedAt, which survives when the caller passes none.
void SessionCatalogCacheStore::saveAll(int clubId, const QList<Session> &sessions,
                                       const QDateTime &through, const QDateTime &fetchedAt,
                                       const std::optional<QDateTime> &pricesCheckedAt)
{
    const std::optional<Entry> old = entry(clubId);
    store({{clubId,
            Entry{
                fetchedAt,
                sessions,
                through,
                through,
                fetchedAt,
                pricesCheckedAt ? pricesCheckedAt : (old ? old->pricesCheckedAt : std::nullopt),
            }}});
}

QMap<int, SessionCatalogCacheStore::Entry> &SessionCatalogCacheStore::entries()
{
    if (m_entries)
        return *m_entries;
    // The empty table is set before the read and marks the file as loaded. A missing or
    // undecodable file then leaves it empty and is not read again, and the next store writes over
    // it.
    m_entries.emplace();
    const std::optional<QJsonDocument> document = CacheFile::read(m_cacheFilePath);
    if (!document)
        return *m_entries;
    QMap<int, Entry> decoded;
    bool ok = document->isObject();
    const QJsonObject object = document->object();
    for (auto it = object.constBegin(); ok && it != object.constEnd(); ++it) {
        // JSON keys are text, so each must parse as an int. One key that does not, or one entry
        // that does not decode, rejects the whole file.
        bool isNumber = false;
        const int clubId = it.key().toInt(&isNumber);
        std::optional<Entry> entry =
            it.value().isObject() ? Entry::fromJson(it.value().toObject()) : std::nullopt;
        ok = isNumber && entry.has_value();
        if (ok)
            decoded.insert(clubId, std::move(*entry));
    }
    if (!ok) {
        CacheFile::warnUndecodable(m_cacheFilePath);
        return *m_entries;
    }
    *m_entries = std::move(decoded);
    return *m_entries;
}

void SessionCatalogCacheStore::store(const QMap<int, Entry> &updates)
{
    // Goes through entries() so that the file is loaded first; otherwise the rewrite would lose
    // the clubs not in updates.
    QMap<int, Entry> &table = entries();
    table.insert(updates);
    // Without this the loop below would find the old text and write it in place of the updated
    // entry.
    for (auto it = updates.constBegin(); it != updates.constEnd(); ++it)
        m_written.remove(it.key());

    // The text QJsonDocument writes for the whole object, its keys in text order, assembled
    // from each entry's own text.
    QList<std::pair<QString, int>> keys;
    // The table is in number order but the file needs text order, where clubs 2 and 10 come as
    // "10", "2".
    keys.reserve(table.size());
    for (auto it = table.constBegin(); it != table.constEnd(); ++it)
        keys.append({QString::number(it.key()), it.key()});
    std::sort(keys.begin(), keys.end());
    CompactJsonWriter writer;
    writer.beginObject();
    for (const auto &[key, clubId] : keys) {
        auto written = m_written.find(clubId);
        // Only clubs without a cached text are encoded: all of them on the first store after a
        // load, later just the updated ones. The club's session text cache is created here on
        // first use.
        if (written == m_written.end())
            written = m_written.insert(
                clubId, table.constFind(clubId)->compactJson(m_sessionTexts[clubId]));
        writer.key(key);
        writer.rawValue(*written);
    }
    writer.endObject();
    CacheFile::write(m_cacheFilePath, writer.text());
}
