#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One entry of the diagnostic log as read back from a file: a dated line with its continuation
// lines, or an undated line such as a header.
struct DebugLogEntry
{
    enum class Level
    {
        debug,
        info,
        warning,
        error
    };
    static QString rawValue(Level level);

    // Every line starts with its time in this form, "2024-05-01 13:45:12.345 +0200".
    static inline const QString timestampPattern = QStringLiteral("yyyy-MM-dd HH:mm:ss.SSS Z");
    static constexpr qsizetype timestampWidth = 29;

    // Routine entries are kept this long, warnings and errors longer.
    static constexpr qint64 routineAgeLimitSeconds = 259'200;
    static constexpr qint64 problemAgeLimitSeconds = 604'800;

    // The time a line starts with; nothing when it starts otherwise.
    static std::optional<QDateTime> readTimestamp(const QString &line);
    static QList<DebugLogEntry> parse(const QString &text);

    QString text;
    std::optional<QDateTime> date;
    std::optional<Level> level;

    bool operator==(const DebugLogEntry &) const = default;
};
