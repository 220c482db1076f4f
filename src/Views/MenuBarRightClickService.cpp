/*
 * Listens to a tray icon's activations and starts Sync Now on a Context one, passing on the stores
 * and services given at construction. These are held by reference and not owned, so they must
 * outlive this object.
 */
#include "Views/MenuBarRightClickService.h"

#include "Services/Sync/SyncNowService.h"

MenuBarRightClickService::MenuBarRightClickService(AppStore &appState, BotConfigStore &config,
                                                   SyncService &syncService,
                                                   SettingsWindowService &settingsWindow,
                                                   const UserDefaults &defaults,
                                                   const EventStoreAccess &access, QObject *parent)
    : QObject(parent)
    , m_appState(appState)
    , m_config(config)
    , m_syncService(syncService)
    , m_settingsWindow(settingsWindow)
    , m_defaults(defaults)
    , m_access(access)
{}

void MenuBarRightClickService::install(QSystemTrayIcon &tray)
{
    // Without this check, installing twice on one icon would connect twice, and one right click
    // would start Sync Now twice.
    if (m_tray == &tray)
        return;
    m_tray = &tray;
    connect(&tray, &QSystemTrayIcon::activated, this, &MenuBarRightClickService::handle);
}

void MenuBarRightClickService::handle(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::Context)
        SyncNowService::start(m_appState, m_config, m_syncService, m_settingsWindow, m_defaults,
                              m_access);
}
