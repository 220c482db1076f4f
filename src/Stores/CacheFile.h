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
    // Atomic: readers see the old file or the new one. Queued for the shared background writer, so
    // the caller never waits on the disk; a failure is logged there. read() waits for it first.
    static void write(const QString &path, const QJsonDocument &document);
    // The same for a document already written as compact JSON text.
    static void write(const QString &path, const QByteArray &compactJson);
    // Waits until a queued write of the file is on the disk, as a store does before it goes away.
    static void waitUntilWritten(const QString &path);
    // Logs that a readable JSON file did not have the expected shape.
    static void warnUndecodable(const QString &path);
};
