/*
 * Gates a hand-started sync before the engine gets it. The checks run in a fixed order,
 * credentials, then calendar access, then reminders access, and the first that fails sets a
 * highlight, opens its settings tab and ends the call. One click thus reports one problem at a
 * time.
 */
#include "Services/Sync/SyncNowService.h"

#include "Platform/UserDefaults.h"
#include "Services/Sync/SettingsWindowService.h"
#include "Services/Sync/SyncService.h"
#include "Stores/AppStore.h"
#include "Stores/BotConfigStore.h"

void SyncNowService::start(AppStore &appState, BotConfigStore &config, SyncService &syncService,
                           SettingsWindowService &settingsWindow, const UserDefaults &defaults,
                           const EventStoreAccess &access)
{
    if (appState.isSyncing())
        return;
    const bool syncCalendar = sideEnabled(defaults, syncCalendarKey);
    const bool syncReminders = sideEnabled(defaults, syncRemindersKey);
    const auto sendTo = [&](AppStore::SettingsHighlight highlight, SettingsTab tab) {
        appState.setSettingsHighlight(highlight);
        settingsWindow.open(appState, config, tab);
    };
    // Asked for even when both sides are off. The two permission checks below look at a side that
    // is on, so a calendar-only sync starts without access to reminders.
    if (config.velocourEmail().isEmpty() || config.velocourPassword().isEmpty())
        return sendTo(AppStore::SettingsHighlight::velocourCredentials, SettingsTab::general);
    if (syncCalendar && !access.hasFullAccess(EntityType::event))
        return sendTo(AppStore::SettingsHighlight::calendarPermission, SettingsTab::calendar);
    if (syncReminders && !access.hasFullAccess(EntityType::reminder))
        return sendTo(AppStore::SettingsHighlight::remindersPermission, SettingsTab::reminders);
    syncService.startSync(appState, config, syncCalendar, syncReminders, SyncTrigger::syncNow);
}

bool SyncNowService::sideEnabled(const UserDefaults &defaults, const QString &key)
{
    return defaults.boolean(key).value_or(true);
}
