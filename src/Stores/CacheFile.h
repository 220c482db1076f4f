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
    // The same for a document already written as compact JSON text.
    static bool write(const QString &path, const QByteArray &compactJson);
    // Logs that a readable JSON file did not have the expected shape.
    static void warnUndecodable(const QString &path);
};
