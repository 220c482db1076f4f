/*
 * Carries out the menu bar panel's requests by passing them to the sync services and the settings
 * window, along with the shared stores. It keeps no results itself: runs get the app state to work
 * on, and only the missed candidates come back to the caller. The refresh of the missed state is a
 * task this object holds on to.
 */
#include "ViewModels/SyncMenuBarEngine.h"

#include "Platform/DebugLogService.h"
#include "Services/Sync/SettingsWindowService.h"
#include "Services/Sync/SyncNowService.h"
#include "Services/Sync/SyncService.h"
#include "Stores/AppStore.h"
#include "Stores/BotConfigStore.h"

SyncMenuBarEngine::SyncMenuBarEngine(AppStore &appState, BotConfigStore &config,
                                     SyncService &syncService,
                                     SettingsWindowService &settingsWindow,
                                     const UserDefaults &defaults, const EventStoreAccess &access)
    : m_appState(appState)
    , m_config(config)
    , m_syncService(syncService)
    , m_settingsWindow(settingsWindow)
    , m_defaults(defaults)
    , m_access(access)
    , m_refreshes([](const QString &what, const QString &error) {
        // Nobody waits for a refresh, so its failure goes to the log, with the task's label in
        // front: "The missed-sessions refresh failed: " and the error.
        DebugLogService::shared().log(DebugLogService::Level::error, QStringLiteral("app"),
                                      what + QStringLiteral(" failed: ") + error);
    })
{}

void SyncMenuBarEngine::startSyncNow()
{
    SyncNowService::start(m_appState, m_config, m_syncService, m_settingsWindow, m_defaults,
                          m_access);
}

void SyncMenuBarEngine::startLaunchSync(bool syncCalendar, bool syncReminders)
{
    // The two flags choose what is synced, and the trigger marks the run as started by the launch.
    m_syncService.startSync(m_appState, m_config, syncCalendar, syncReminders, SyncTrigger::launch);
}

void SyncMenuBarEngine::startBookNow()
{
    m_syncService.startBookNow(m_appState, m_config);
}

void SyncMenuBarEngine::refreshMissedState()
{
    // The task goes to m_refreshes and the call returns without awaiting it.
    m_refreshes.start(m_syncService.updateMissedState(&m_appState, &m_config),
                      QStringLiteral("The missed-sessions refresh"));
}

QCoro::Task<MenuBarEngine::MissedCandidates> SyncMenuBarEngine::computeMissedCandidates()
{
    // Suspends until the service has its result, then moves both lists into the panel's own type
    // instead of copying them.
    BookMissedRun::Candidates result = co_await m_syncService.computeMissedCandidates(&m_config);
    co_return MissedCandidates{std::move(result.candidates), std::move(result.upcomingConflicts)};
}

void SyncMenuBarEngine::startBookMissed(QStringList selectedIds, QStringList waitForIds)
{
    m_syncService.startBookMissed(m_appState, m_config, std::move(selectedIds),
                                  std::move(waitForIds));
}

void SyncMenuBarEngine::openSettings(SettingsTab tab)
{
    m_settingsWindow.open(m_appState, m_config, tab);
}
