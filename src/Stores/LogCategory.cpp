/*
 * Lists the log categories and gives each the text that LogEntry stores; a lower-case form labels
 * debug log lines.
 */
#include "Stores/LogCategory.h"

template<>
QList<LogCategory> allCases<LogCategory>()
{
    return {LogCategory::sync, LogCategory::booking, LogCategory::settings};
}

QString rawValue(LogCategory category)
{
    switch (category) {
    case LogCategory::sync:
        return QStringLiteral("Sync");
    case LogCategory::booking:
        return QStringLiteral("Booking");
    case LogCategory::settings:
        return QStringLiteral("Settings");
    }
    Q_UNREACHABLE();
}

QString mirrorCategory(LogCategory category)
{
    // For the booking category, "Booking" becomes "log:booking".
    return QStringLiteral("log:") + rawValue(category).toLower();
}
