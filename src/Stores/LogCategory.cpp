#include "Stores/LogCategory.h"

QList<LogCategory> LogCategories::allCases()
{
    return {LogCategory::sync, LogCategory::booking, LogCategory::settings};
}

QString LogCategories::rawValue(LogCategory category)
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

std::optional<LogCategory> LogCategories::fromRawValue(const QString &text)
{
    for (const LogCategory category : allCases()) {
        if (rawValue(category) == text)
            return category;
    }
    return std::nullopt;
}

QString LogCategories::mirrorCategory(LogCategory category)
{
    return QStringLiteral("log:") + rawValue(category).toLower();
}
