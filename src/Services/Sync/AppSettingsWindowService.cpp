/*
 * Opening the settings stores the requested tab in the app state before the log line is written,
 * so the selection holds although no window appears; the bot config is accepted but left unread.
 */
#include "Services/Sync/AppSettingsWindowService.h"

#include "Services/System/DebugLogService.h"
#include "Stores/AppStore.h"

AppSettingsWindowService::AppSettingsWindowService(DebugLogService &debugLog)
    : m_debugLog(debugLog)
{}

AppSettingsWindowService &AppSettingsWindowService::shared()
{
    static AppSettingsWindowService service(DebugLogService::shared());
    return service;
}

void AppSettingsWindowService::open(AppStore &appState, BotConfigStore &, SettingsTab tab)
{
    appState.setSettingsSelectedTab(tab);
    m_debugLog.log(DebugLogService::Level::info, QStringLiteral("app"),
                   QStringLiteral("Settings window would open on ") + SettingsTabs::rawValue(tab));
}
