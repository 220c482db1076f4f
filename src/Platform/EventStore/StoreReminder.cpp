#include "Platform/EventStore/StoreReminder.h"

#include "Platform/EventStore/TimeZoneCache.h"

std::optional<QDateTime> StoreReminder::dueDate() const
{
    if (!dueDateComponents || !dueDateComponents->year || !dueDateComponents->month ||
        !dueDateComponents->day)
        return std::nullopt;
    const DateComponents &parts = *dueDateComponents;
    const QDate date(*parts.year, *parts.month, *parts.day);
    const QTime time(parts.hour.value_or(0), parts.minute.value_or(0), parts.second.value_or(0));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    if (!parts.timeZone)
        return QDateTime(date, time, Qt::UTC);
    const QTimeZone zone = TimeZoneCache::zone(*parts.timeZone);
    if (!zone.isValid())
        return std::nullopt;
    return QDateTime(date, time, zone).toUTC();
}
