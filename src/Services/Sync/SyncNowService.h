#pragma once

#include "Platform/EventStore/EventStoreAccess.h"

class AppStore;
class BotConfigStore;
class SettingsWindowService;
class SyncService;
class UserDefaults;

// The sync the member starts by hand (the Sync button, a right click on the tray icon): nothing
// while a sync runs, the settings page of whatever is missing, otherwise the run.
class SyncNowService
{
public:
    static inline const QString syncCalendarKey = QStringLiteral("syncCalendar");
    static inline const QString syncRemindersKey = QStringLiteral("syncReminders");

    SyncNowService() = delete;

    // The test of isSyncing and its setting happen in this one call, so two quick clicks start
    // one run.
    static void start(AppStore &appState, BotConfigStore &config, SyncService &syncService,
                      SettingsWindowService &settingsWindow, const UserDefaults &defaults,
                      const EventStoreAccess &access);

    // A side is on unless the preference holds false; a missing or non-boolean value counts as on.
    static bool sideEnabled(const UserDefaults &defaults, const QString &key);
};
