#pragma once

#include "Stores/LogCategory.h"
#include "Stores/LogUndoPayload.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// One run or action of the activity log. Entries are the same entry when their ids match.
struct LogEntry
{
    QUuid id;
    QDateTime date;
    LogCategory category = LogCategory::sync;
    QString summary;
    QString output;
    bool success = true;
    std::optional<LogUndoPayload> undoPayload;
    std::optional<QUuid> revertedByEntryId;
    QList<QUuid> revertsEntryIds;
    std::optional<QString> homeClubLabel;
    std::optional<QStringList> otherClubLabels;
    std::optional<bool> isRunning;

    // A fresh id; an empty payload or other-club list is kept as none.
    static LogEntry make(const QDateTime &date, LogCategory category, QString summary,
                         QString output, bool success,
                         std::optional<LogUndoPayload> undoPayload = std::nullopt);

    bool operator==(const LogEntry &other) const { return id == other.id; }
    // Every field alike, not only the id: a new field belongs in here too.
    bool sameContent(const LogEntry &other) const;

    QJsonObject toJson() const;
    static std::optional<LogEntry> fromJson(const QJsonObject &json);
};

inline size_t qHash(const LogEntry &entry, size_t seed = 0)
{
    return qHash(entry.id, seed);
}
