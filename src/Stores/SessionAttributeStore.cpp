/*
 * Keeps a map of session texts in memory and mirrors it to one JSON file. The first getMany or
 * setMany loads the file; after that reads come from the map alone. Each setMany stamps its texts,
 * prunes old entries and hands the complete file text to CacheFile. Entries carry their own
 * encoded JSON, so a rewrite encodes only those that are new or changed since the last one.
 */
#include "Stores/SessionAttributeStore.h"

#include "Models/CompactJsonWriter.h"
#include "Platform/AppPaths.h"
#include "Platform/JsonCoding.h"
#include "Platform/PrivateFolder.h"
#include "Stores/CacheFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

SessionAttributeStore::SessionAttributeStore(QString cacheFilePath, const Clock &clock,
                                             QObject *parent)
    : QObject(parent)
    , m_cacheFilePath(std::move(cacheFilePath))
    , m_clock(clock)
{
    PrivateFolder::make(QFileInfo(m_cacheFilePath).absolutePath());
}

SessionAttributeStore::~SessionAttributeStore()
{
    CacheFile::waitUntilWritten(m_cacheFilePath);
}

QString SessionAttributeStore::defaultCacheFilePath()
{
    return AppPaths::cacheDirectory() + QStringLiteral("/sessionAttributes.json");
}

// A key without an entry is left out of the result rather than mapped to an empty text. An entry
// past its retention is still returned until the next setMany removes it.
QHash<QString, QString> SessionAttributeStore::getMany(const QStringList &keys)
{
    load();
    QHash<QString, QString> result;
    for (const QString &key : keys) {
        if (const auto found = m_entries.find(key); found != m_entries.end())
            result.insert(key, found->second.text);
    }
    return result;
}

void SessionAttributeStore::setMany(const QHash<QString, QString> &texts)
{
    // Loading has to come first: the write below replaces the whole file with the map, and entries
    // not yet loaded would be lost.
    load();
    const QDateTime now = m_clock.now();
    // Assigning a fresh Entry also empties its written text, which makes compactJson encode it
    // again. Changing only the text in place would keep the old JSON in the file.
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it)
        m_entries.insert_or_assign(it.key(), Entry{it.value(), now});

    const QDateTime cutoff = m_clock.now().addSecs(-retentionSeconds);
    std::erase_if(m_entries,
                  [&cutoff](const auto &entry) { return !(entry.second.cachedAt > cutoff); });

    CacheFile::write(m_cacheFilePath, compactJson());
}

QByteArray SessionAttributeStore::compactJson()
{
    CompactJsonWriter writer;
    writer.beginObject();
    for (auto &[id, entry] : m_entries) {
        // Encoded text holds at least its braces, so empty can only mean not encoded yet. Entries
        // just loaded from disk are in that state too, so the first write after a load encodes
        // them all.
        if (entry.written.isEmpty()) {
            CompactJsonWriter entryWriter;
            entryWriter.beginObject();
            entryWriter.field("cachedAt"_L1, JsonCoding::secondsSinceReferenceDate(entry.cachedAt));
            entryWriter.field("text"_L1, entry.text);
            entryWriter.endObject();
            entry.written = entryWriter.text();
        }
        writer.key(id);
        writer.rawValue(entry.written);
    }
    writer.endObject();
    return writer.text();
}

void SessionAttributeStore::load()
{
    if (m_isLoaded)
        return;
    // Set before the read, so a missing or undecodable file is tried once and the store then
    // starts empty.
    m_isLoaded = true;
    const std::optional<QJsonDocument> document = CacheFile::read(m_cacheFilePath);
    if (!document)
        return;
    // Decoding goes into a separate map and stops at the first bad entry, so the store takes over
    // the whole file or nothing of it.
    std::map<QString, Entry> decoded;
    bool ok = document->isObject();
    const QJsonObject object = document->object();
    for (auto it = object.constBegin(); ok && it != object.constEnd(); ++it) {
        const QJsonObject fields = it.value().toObject();
        const QJsonValue text = fields.value(QStringLiteral("text"));
        const std::optional<QDateTime> cachedAt =
            JsonCoding::decodeDate(fields.value(QStringLiteral("cachedAt")));
        ok = it.value().isObject() && text.isString() && cachedAt.has_value();
        if (ok)
            decoded.insert_or_assign(it.key(), Entry{text.toString(), *cachedAt});
    }
    if (!ok) {
        CacheFile::warnUndecodable(m_cacheFilePath);
        return;
    }
    m_entries = std::move(decoded);
}
