#pragma once

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonValue>
#include <QString>

#include <optional>

// Reading and writing the JSON cache files. A cache is only a copy of what the club service
// says, so a bad file is logged and treated as empty rather than reported to the member.
class CacheFile
{
public:
    CacheFile() = delete;

    // The parsed document; nothing when the file is missing, empty, unreadable or not JSON.
    static std::optional<QJsonDocument> read(const QString &path);
    // Atomic: readers see the old file or the new one. A failure is logged.
    static bool write(const QString &path, const QJsonDocument &document);
    // Logs that a readable JSON file did not have the expected shape.
    static void warnUndecodable(const QString &path);

    // Instants as seconds since 1 January 2001, the coding the cache files have always used.
    static QJsonValue encodeDate(const QDateTime &instant);
    static std::optional<QDateTime> decodeDate(const QJsonValue &value);
};
