#pragma once

#include "Views/MessageBoxUpdatePrompt.h"
#include "Views/Settings/SettingsPages.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <memory>

class AppServices;
class AppStore;
class BackgroundSyncService;
class CalendarFolderSyncs;
class ConflictPickerAlertService;
class DocumentationWindowService;
class FirstPaint;
class MenuBarEngine;
class MenuBarIconView;
class MenuBarIconViewModel;
class MenuBarRightClickService;
class MenuBarView;
class MenuBarViewModel;
class MessageBoxAlertService;
class QAction;
class QWidget;
class SingleInstance;
struct SyncEngineParts;
class SyncService;
class TaskSleepService;
class TrayAvailabilityWatcher;
class UpdaterStatus;
class UpdaterViewModel;
class UserDefaults;

// The application: start-up housekeeping, the one running copy, the tray icon and its panel (or
// the panel as a window without a tray), the application-wide commands and quitting.
class OndrelApp : public QObject
{
    Q_OBJECT
public:
    static constexpr int closingClickMilliseconds = 300;

    explicit OndrelApp(QObject *parent = nullptr);
    ~OndrelApp() override;

    // Start-up, then the event loop; the process's exit code.
    int run();

    // Close Window, Minimize, Ondrel Documentation, Larger Text, Smaller Text, Default Text Size.
    static QList<QAction *> makeCommands(QObject *owner, UserDefaults &defaults,
                                         DocumentationWindowService &documentation);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What comes before the icon: the folders, the crash reporter and the launch line.
    void prepare();
    // The widgets the icon added, to wait for.
    QList<QWidget *> showIcon();
    // Everything the icon does not need, once; a click or a second copy's request that comes
    // first finishes it at once.
    void finishStartUp();
    void startUp();
    void logLaunch();
    // The object graph, built once: every service and page gets its collaborators from here.
    void buildServices();
    SettingsPages::Collaborators pageCollaborators();
    void buildUpdater();
    void buildShell();
    void preparePanelForTray();
    void togglePanel();
    void showPanel();
    void placePanel();
    void keepPanelInside();
    void quit();

    std::unique_ptr<SingleInstance> m_instance;
    // The objects the whole program shares, made once this copy is the one running. Declared
    // before every part built over them, so those parts go first.
    std::unique_ptr<AppServices> m_services;
    // Before everything built over them, so they go last.
    std::unique_ptr<CalendarFolderSyncs> m_calendarFolder;
    std::unique_ptr<MessageBoxAlertService> m_alert;
    std::unique_ptr<ConflictPickerAlertService> m_conflictPicker;
    std::unique_ptr<TaskSleepService> m_sleeper;
    // Before the engine that runs through them, so they go after it.
    std::unique_ptr<SyncEngineParts> m_syncParts;
    std::unique_ptr<SyncService> m_syncEngine;
    std::unique_ptr<AppStore> m_appState;
    MessageBoxUpdatePrompt m_updatePrompt;
    std::unique_ptr<UpdaterViewModel> m_updaterViewModel;
    std::unique_ptr<UpdaterStatus> m_updater;
    std::unique_ptr<MenuBarEngine> m_engine;
    std::unique_ptr<BackgroundSyncService> m_background;
    std::unique_ptr<MenuBarRightClickService> m_rightClick;
    std::unique_ptr<MenuBarViewModel> m_menuModel;
    std::unique_ptr<MenuBarIconViewModel> m_iconModel;
    std::unique_ptr<MenuBarView> m_panel;
    std::unique_ptr<MenuBarIconView> m_icon;
    std::unique_ptr<TrayAvailabilityWatcher> m_trayWatcher;
    std::unique_ptr<FirstPaint> m_iconShown;
    QList<QAction *> m_commands;
    bool m_hasTray = false;
    QElapsedTimer m_panelClosed;
    // What the open panel was placed by: the tray icon, or the cursor where the tray gives no
    // geometry.
    QRect m_panelAnchor;
};
