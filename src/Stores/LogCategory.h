#pragma once

#include <QList>
#include <QString>

#include <optional>

enum class LogCategory { sync, booking, settings };

class LogCategories
{
public:
    static QList<LogCategory> allCases();
    static QString rawValue(LogCategory category);
    static std::optional<LogCategory> fromRawValue(const QString &text);
    // "log:" + the raw value in lower case: the diagnostic-log category of the mirror.
    static QString mirrorCategory(LogCategory category);
};
