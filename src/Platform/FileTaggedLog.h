#pragma once

#include "Platform/DebugLogService.h"

#include <optional>
#include <source_location>

// Logging calls tagged with the calling source file: the category is the file's base name.
// Warnings and errors are mirrored, redacted, to the console as "[W] File.cpp:42  message".
void logDebug(const QString &message, const std::optional<QString> &runId = std::nullopt,
              std::source_location location = std::source_location::current());
void logWarning(const QString &message, const std::optional<QString> &runId = std::nullopt,
                std::source_location location = std::source_location::current());
void logError(const QString &message, const std::optional<QString> &runId = std::nullopt,
              std::source_location location = std::source_location::current());

// The same into a given log; the calls above use DebugLogService::shared().
void logFileTagged(DebugLogService &log, DebugLogService::Level level, const QString &message,
                   const std::optional<QString> &runId, const std::source_location &location);
