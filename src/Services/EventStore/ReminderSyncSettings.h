#pragma once

#include "Services/EventStore/ReminderSyncService.h"

class BotConfigValues;

// The reminder sync's options as the member's settings give them, for the sync run and for the
// refresh a booking starts alike.
namespace ReminderSyncSettings {

ReminderSyncService::SyncOptions options(const BotConfigValues &config, const QString &gymTimezone);

} // namespace ReminderSyncSettings
