/*
 * Declares the engine that connects the menu bar panel to the sync services. It is built from
 * references and owns none of what they refer to, so the stores, services, defaults and event
 * store access must outlive it.
 */
#pragma once

#include "Platform/EventStore/EventStoreAccess.h"
#include "Platform/OwnedTasks.h"
#include "ViewModels/MenuBarEngine.h"

#include <QPointer>

class AppStore;
class BotConfigStore;
class SettingsWindowService;
class SyncService;
class UserDefaults;

// The panel's runs on the sync engine and its settings page in the settings window.
class SyncMenuBarEngine final : public MenuBarEngine
{
public:
    SyncMenuBarEngine(AppStore &appState, BotConfigStore &config, SyncService &syncService,
                      SettingsWindowService &settingsWindow, const UserDefaults &defaults,
                      const EventStoreAccess &access);

    void startSyncNow() override;
    void startLaunchSync(bool syncCalendar, bool syncReminders) override;
    void startBookNow() override;
    void refreshMissedState() override;
    QCoro::Task<MissedCandidates> computeMissedCandidates() override;
    void startBookMissed(QStringList selectedIds, QStringList waitForIds) override;
    void openSettings(SettingsTab tab) override;

private:
    AppStore &m_appState;
    BotConfigStore &m_config;
    SyncService &m_syncService;
    SettingsWindowService &m_settingsWindow;
    const UserDefaults &m_defaults;
    const EventStoreAccess &m_access;
    // Takes the tasks started by refreshMissedState, with the error handler set in the
    // constructor. Being the last member, it is destroyed first.
    OwnedTasks m_refreshes;
};
