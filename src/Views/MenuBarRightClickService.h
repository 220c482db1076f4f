#pragma once

#include "Platform/EventStore/EventStoreAccess.h"

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

class AppStore;
class BotConfigStore;
class SettingsWindowService;
class SyncService;
class UserDefaults;

// Turns a right click on the tray icon into Sync Now. The icon has no context menu, so the click
// opens nothing else.
class MenuBarRightClickService : public QObject
{
    Q_OBJECT
public:
    MenuBarRightClickService(AppStore &appState, BotConfigStore &config, SyncService &syncService,
                             SettingsWindowService &settingsWindow, const UserDefaults &defaults,
                             const EventStoreAccess &access, QObject *parent = nullptr);

    // Listens to the icon's clicks; a second call for the same icon does nothing.
    void install(QSystemTrayIcon &tray);
    // Context starts Sync Now; every other reason is left to others.
    void handle(QSystemTrayIcon::ActivationReason reason);

private:
    AppStore &m_appState;
    BotConfigStore &m_config;
    SyncService &m_syncService;
    SettingsWindowService &m_settingsWindow;
    const UserDefaults &m_defaults;
    const EventStoreAccess &m_access;
    QPointer<QSystemTrayIcon> m_tray;
};
