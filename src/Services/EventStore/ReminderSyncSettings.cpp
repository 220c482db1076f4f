/*
 * Copies the member's stored reminder settings and the given time zone into sync options; the dry
 * run and sweep switches and the out-of-range ids keep their defaults, so a caller that needs
 * others sets them on the result.
 */
#include "Services/EventStore/ReminderSyncSettings.h"

#include "Stores/BotConfigValues.h"

namespace ReminderSyncSettings {

ReminderSyncService::SyncOptions options(const BotConfigValues &config, const QString &gymTimezone)
{
    ReminderSyncService::SyncOptions options;
    options.lookAheadDays = config.reminderLookAheadDays;
    options.offsetMinutes = config.reminderOffsetMinutes;
    options.bookedReminderAction = config.bookedReminderAction;
    options.conflictReminderAction = config.conflictReminderAction;
    options.titleFormat = config.titleFormat;
    options.gymTimezone = gymTimezone;
    options.homeLocation = config.homeLocation;
    options.groupByLocation = config.groupCalendarsByLocation;
    return options;
}

} // namespace ReminderSyncSettings
