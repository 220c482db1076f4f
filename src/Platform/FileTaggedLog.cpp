/*
 * Turns a message and its call site into a log entry filed under the source file's base name. The
 * three level calls only choose the level and the shared log; logFileTagged does the work, writing
 * warnings and errors to the console before it hands the message to the log.
 */
#include "Platform/FileTaggedLog.h"

#include <QDebug>
#include <QFileInfo>

void logDebug(const QString &message, const std::optional<QString> &runId,
              std::source_location location)
{
    logFileTagged(DebugLogService::shared(), DebugLogService::Level::debug, message, runId,
                  location);
}

void logWarning(const QString &message, const std::optional<QString> &runId,
                std::source_location location)
{
    logFileTagged(DebugLogService::shared(), DebugLogService::Level::warning, message, runId,
                  location);
}

void logError(const QString &message, const std::optional<QString> &runId,
              std::source_location location)
{
    logFileTagged(DebugLogService::shared(), DebugLogService::Level::error, message, runId,
                  location);
}

void logFileTagged(DebugLogService &log, DebugLogService::Level level, const QString &message,
                   const std::optional<QString> &runId, const std::source_location &location)
{
    const QFileInfo file(QString::fromUtf8(location.file_name()));
    // Redacts by itself because this text goes straight to Qt's output; the log is given the
    // message as it came.
    const auto consoleLine = [&](const char *tag) -> QString {
        return QString::fromUtf8(tag) + file.fileName() + QLatin1Char(':') +
               QString::number(location.line()) + QStringLiteral("  ") + log.redact(message);
    };
    if (level == DebugLogService::Level::warning)
        qWarning().noquote() << consoleLine("[W] ");
    else if (level == DebugLogService::Level::error)
        qCritical().noquote() << consoleLine("[E] ");
    // completeBaseName() drops only the last suffix, so "Sync.test.cpp" is filed under
    // "Sync.test".
    log.log(level, file.completeBaseName(), message, runId);
}
