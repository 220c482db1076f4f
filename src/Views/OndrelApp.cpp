/*
 * Takes the application from launch to exit in two stages. The run method claims the single
 * instance and shows the tray icon; finishStartUp then builds the services, the stores and the
 * panel, called by FirstPaint or earlier by a click or a show request. From then on m_hasTray
 * decides whether the panel is placed beside the icon or treated as an ordinary window. Leaving
 * goes through quit, which stops background work and ends the event loop, after which run waits
 * for pending file writes.
 */
#include "Views/OndrelApp.h"

#include "Platform/AppInfo.h"
#include "Platform/AppPaths.h"
#include "Platform/BackgroundFileWriter.h"
#include "Platform/CrashReporter.h"
#include "Platform/DebugLogService.h"
#include "Platform/SingleInstance.h"
#include "Platform/UserDefaults.h"
#include "Services/EventStore/CalendarFolderSyncs.h"
#include "Services/Network/Endpoints.h"
#include "Services/Sync/BackgroundSyncService.h"
#include "Services/Sync/SyncEngineParts.h"
#include "Services/Sync/SyncService.h"
#include "Services/Sync/TaskSleepService.h"
#include "Services/System/BugReportService.h"
#include "Stores/AppStore.h"
#include "ViewModels/MenuBarIconViewModel.h"
#include "ViewModels/MenuBarViewModel.h"
#include "ViewModels/SyncMenuBarEngine.h"
#include "ViewModels/TextSize.h"
#include "ViewModels/UpdaterViewModel.h"
#include "ViewModels/UpdaterViewModelStatus.h"
#include "Views/AppActivationService.h"
#include "Views/AppServices.h"
#include "Views/BookingFlow/ConflictPickerAlertService.h"
#include "Views/FirstPaint.h"
#include "Views/MenuBarIconView.h"
#include "Views/MenuBarRightClickService.h"
#include "Views/MenuBarView.h"
#include "Views/MessageBoxAlertService.h"
#include "Views/PanelPlacement.h"
#include "Views/Settings/SettingsPages.h"
#include "Views/TrayAvailabilityWatcher.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QUrl>

// Only the instance guard is created here. The services stay null until startUp, and finishStartUp
// uses that to tell whether it has run.
OndrelApp::OndrelApp(QObject *parent)
    : QObject(parent)
    , m_instance(std::make_unique<SingleInstance>(SingleInstance::defaultFolder(),
                                                  SingleInstance::defaultProfileFolder()))
{}

// Defined in this file, where the owned types are complete, as unique_ptr needs in order to delete
// them.
OndrelApp::~OndrelApp() = default;

// Needs m_services. The order matters: the calendar folder, alert, conflict picker and sleeper are
// dereferenced further down, so each must exist before the sync parts and the engine that use it.
void OndrelApp::buildServices()
{
    AppServices &services = *m_services;
    m_calendarFolder = std::make_unique<CalendarFolderSyncs>(EventStore::defaultRootPath(),
                                                             services.eventStoreAccess,
                                                             services.defaults, services.clock);
    m_alert = std::make_unique<MessageBoxAlertService>();
    m_conflictPicker = std::make_unique<ConflictPickerAlertService>();
    m_sleeper = std::make_unique<TaskSleepService>(services.clock, services.sleeper);
    m_syncParts = std::make_unique<SyncEngineParts>(SyncEngineParts::Collaborators{
        .velocourService = services.velocour,
        .calendarSyncService = m_calendarFolder->calendar(),
        .reminderSyncService = m_calendarFolder->reminders(),
        .sessionCache = services.sessionCache,
        .scheduleCache = services.scheduleCache,
        .logStore = services.logStore,
        .settingsWindow = services.settingsWindow,
        .conflictPicker = *m_conflictPicker,
        .sleeper = *m_sleeper,
        .debugLog = DebugLogService::shared(),
        .keychain = services.keychain,
        .defaults = services.defaults,
        .clock = services.clock,
        .random = services.random,
    });
    const SyncService::Collaborators engineCollaborators{
        .korvelService = services.korvel,
        .logStore = services.logStore,
        .settingsWindow = services.settingsWindow,
        .alertPresenter = *m_alert,
        .debugLog = DebugLogService::shared(),
        .defaults = services.defaults,
        .clock = services.clock,
        .random = services.random,
    };
    // The engine comes last because it is assembled from what m_syncParts hands out.
    m_syncEngine = std::make_unique<SyncService>(m_syncParts->forEngine(), engineCollaborators);
}

// Gathers what each settings page needs. Call it after buildServices: it dereferences m_services
// and m_calendarFolder, and the pages draw on the same calendar folder object as the sync parts.
SettingsPages::Collaborators OndrelApp::pageCollaborators()
{
    AppServices &services = *m_services;
    CalendarFolderSyncs &folder = *m_calendarFolder;
    return SettingsPages::Collaborators{
        .defaults = services.defaults,
        .general = {.defaults = services.defaults,
                    .loginItems = services.loginItems,
                    .reminderSync = folder.reminders(),
                    .logStore = services.logStore,
                    .clock = services.clock,
                    .korvel = services.korvel,
                    .notifications = services.notifications,
                    .confirmations = services.confirmations,
                    .debugLog = DebugLogService::shared(),
                    .fileReveal = services.fileReveal,
                    .tasks = services.tasks,
                    .homePath = QDir::homePath()},
        .reminders = {.confirmations = services.confirmations,
                      .access = services.eventStoreAccess,
                      .sleeper = services.sleeper,
                      .reminderSync = folder.reminders(),
                      .logStore = services.logStore,
                      .clock = services.clock,
                      .defaults = services.defaults,
                      .tasks = services.tasks,
                      .calendarFolder = folder.rootPath()},
        .priorities = {.velocour = services.velocour,
                       .scheduleCache = services.scheduleCache,
                       .sessionCache = services.sessionCache,
                       .clock = services.clock},
        .calendar = {.calendarSyncService = folder.calendar(),
                     .logStore = services.logStore,
                     .clock = services.clock,
                     .sleeper = services.sleeper,
                     .access = services.eventStoreAccess,
                     .rootPath = folder.rootPath(),
                     .preferences = services.confirmations,
                     .defaults = services.defaults,
                     .openFolder =
                         [](const QString &path) {
                             // Building the URL from a local path keeps characters such as "#" or
                             // "%" in a folder name from being read as URL syntax.
                             QDesktopServices::openUrl(QUrl::fromLocalFile(path));
                         }},
        .logs = {.logStore = services.logStore,
                 .calendar = folder.calendar(),
                 .reminders = folder.reminders(),
                 .clock = services.clock},
        .help = {.http = services.curl,
                 .documentation = services.documentation,
                 .logStore = services.logStore},
    };
}

// Returns 0 when another instance has taken over the launch, 1 when the claim is refused, and
// otherwise the event loop's status. Both early returns come before any icon or service exists.
int OndrelApp::run()
{
    const bool afterUpdate =
        QCoreApplication::arguments().contains(QLatin1String(SingleInstance::afterUpdateArgument));
    // A launch that follows an update waits up to afterUpdatePatience for the claim; an ordinary
    // launch passes zero and does not wait.
    const SingleInstance::Claim claim = m_instance->claim(
        afterUpdate ? SingleInstance::afterUpdatePatience : std::chrono::milliseconds(0));
    if (claim == SingleInstance::Claim::handedOver)
        return 0;
    if (claim == SingleInstance::Claim::refused) {
        DebugLogService::shared().log(DebugLogService::Level::error, QStringLiteral("app"),
                                      m_instance->refusal());
        // The box runs its own event loop, so it works although the application's loop has not
        // started.
        QMessageBox::warning(nullptr, QStringLiteral("Ondrel"), m_instance->refusal());
        return 1;
    }
    // The process lives on with no window open; without this, closing the last window could end
    // it.
    QApplication::setQuitOnLastWindowClosed(false);
    prepare();
    // The rest waits until the tray host shows the icon: loading the stores, opening the event
    // store and building the panel would keep it off the screen meanwhile.
    m_iconShown = std::make_unique<FirstPaint>(showIcon(), [this] { finishStartUp(); });
    const int status = QApplication::exec();
    // The stores write in the background; their last state reaches the disk before the exit.
    BackgroundFileWriter::shared().waitForAll();
    return status;
}

void OndrelApp::prepare()
{
    // Owner-only folders, and no temporary siblings left by a save that was killed.
    AppPaths::prepareFolders();
    CrashReporter::install(BugReportService::crashFolder());
    logLaunch();
}

// Returns the top-level widgets that appeared while the icon was being shown, for FirstPaint to
// watch. The list is empty when there is no tray or the host adds no widget.
QList<QWidget *> OndrelApp::showIcon()
{
    m_icon = std::make_unique<MenuBarIconView>();
    // Both connections are made before the services exist. That works because togglePanel and
    // showPanel each call finishStartUp first.
    connect(m_icon.get(), &MenuBarIconView::triggered, this, &OndrelApp::togglePanel);
    connect(m_instance.get(), &SingleInstance::showRequested, this, &OndrelApp::showPanel);
    m_hasTray = QSystemTrayIcon::isSystemTrayAvailable();
    if (!m_hasTray)
        return {};
    // An X11 tray embeds a widget of the icon's own; a StatusNotifierItem host adds none.
    const QWidgetList before = QApplication::topLevelWidgets();
    // The list taken before this call is compared with the one after it, so only widgets created
    // by showing the icon are returned.
    m_icon->show();
    QList<QWidget *> added;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (!before.contains(widget))
            added.append(widget);
    }
    return added;
}

// Can be called any number of times, but does its work once. Since startUp sets m_services first,
// a call nested inside the start-up also returns at the check, possibly before m_panel exists; the
// callers therefore test the panel themselves.
void OndrelApp::finishStartUp()
{
    if (m_services)
        return;
    startUp();
    buildShell();
    // Confirmed only after the stores and the shell have been built, so a start-up that dies
    // earlier never gets here.
    m_updaterViewModel->updater().confirmStarted();
}

void OndrelApp::startUp()
{
    // Comes first because buildServices and the store below dereference it.
    m_services = std::make_unique<AppServices>();
    buildServices();
    m_appState = std::make_unique<AppStore>(m_services->defaults, m_services->clock);
    UpdaterViewModel::recordUpdateIfNeeded(m_services->defaults, m_services->logStore,
                                           AppInfo::versionDescription(), m_services->clock);
}

// Uses only the shared log, since it runs before m_services is created. Each refused endpoint
// override gets an error line of its own.
void OndrelApp::logLaunch()
{
    DebugLogService &debugLog = DebugLogService::shared();
    debugLog.cleanUp();
    debugLog.log(DebugLogService::Level::info, QStringLiteral("app"),
                 QStringLiteral("Launched ") + AppInfo::versionDescription() +
                     QStringLiteral(" on ") + AppInfo::osDescription());
    for (const QString &line : Endpoints::refusedOverrides(Endpoints::checksOverrides()))
        debugLog.log(DebugLogService::Level::error, QStringLiteral("app"), line);
}

// Must run after startUp, which creates m_appState, and before the menu and icon models, which
// dereference m_updater.
void OndrelApp::buildUpdater()
{
    // The lambda below captures this reference, which binds to the service itself and not to the
    // local name, so it stays valid after the method returns for as long as m_services does.
    AppActivationService &activation = m_services->activation;
    const UpdaterViewModel::Shell shell{
        .hasVisibleTitledWindow =
            [] {
                return AppActivationService::hasVisibleTitledWindow(QApplication::topLevelWidgets(),
                                                                    nullptr);
            },
        .returnToMenuBarIfNoWindows =
            [&activation] { activation.returnToMenuBarIfNoWindows(nullptr, true); },
    };
    // "Install and Relaunch" leaves through the same quit path as the Quit command.
    m_updaterViewModel = std::make_unique<UpdaterViewModel>(
        m_appState.get(),
        Updater::standard(m_services->curl, m_services->defaults, m_services->clock, m_updatePrompt,
                          [this] { quit(); }),
        shell, m_services->notifications, DebugLogService::shared());
    // Wraps the view model created just above, which therefore has to outlive it.
    m_updater = std::make_unique<UpdaterViewModelStatus>(*m_updaterViewModel);
}

// Joins the services to what the member sees. The order follows the dependencies: updater and
// engine before the menu model, menu model before the panel, and the panel before its commands and
// window flags.
void OndrelApp::buildShell()
{
    AppServices &services = *m_services;
    UserDefaults &defaults = services.defaults;
    BotConfigStore &config = services.config;
    SettingsPages::registerAll(services.settingsPages, pageCollaborators());
    buildUpdater();
    SyncService &engine = *m_syncEngine;
    AppSettingsWindowService &settingsWindow = services.settingsWindow;
    const EventStoreAccess &access = services.eventStoreAccess;
    m_engine = std::make_unique<SyncMenuBarEngine>(*m_appState, config, engine, settingsWindow,
                                                   defaults, access);
    m_background = std::make_unique<BackgroundSyncService>(*m_appState, config, engine, defaults,
                                                           services.clock, access);
    m_rightClick = std::make_unique<MenuBarRightClickService>(*m_appState, config, engine,
                                                              settingsWindow, defaults, access);

    m_menuModel = std::make_unique<MenuBarViewModel>(*m_appState, config, *m_updater, defaults,
                                                     *m_engine, services.clock);
    AppActivationService &activation = services.activation;
    connect(m_menuModel.get(), &MenuBarViewModel::updateCheckRequested, this,
            [&activation] { activation.promote(); });
    m_panel = std::make_unique<MenuBarView>(*m_menuModel, defaults, services.clock);
    connect(m_panel.get(), &MenuBarView::quitRequested, this, &OndrelApp::quit);
    // Starts the clock that togglePanel reads to recognise the click that has just closed the
    // panel.
    connect(m_panel.get(), &MenuBarView::hidden, this, [this] { m_panelClosed.start(); });
    // Sends the panel's events through eventFilter, which reacts to presses and size changes.
    m_panel->installEventFilter(this);

    // One set of actions is shared by the panel, the settings window and the documentation.
    // Separate actions with the same application-wide keys would be ambiguous to Qt, and neither
    // would be triggered.
    m_commands = makeCommands(this, defaults, services.documentation);
    m_panel->addActions(m_commands);
    settingsWindow.setCommands(m_commands);
    services.documentation.setCommands(m_commands);

    m_iconModel = std::make_unique<MenuBarIconViewModel>(*m_appState, *m_updater);
    if (m_hasTray)
        preparePanelForTray();
    // Whatever needs the tray object itself is left to this callback, which receives it.
    m_icon->follow(*m_iconModel, [this](QSystemTrayIcon &tray) {
        m_rightClick->install(tray);
        m_background->install();
    });
    if (m_hasTray)
        return;
    // Without a tray the panel is an ordinary window; closing it only hides it.
    AppActivationService::excludeFromTitledWindows(*m_panel);
    // Installed directly in this branch, so background sync does not depend on a tray turning up.
    m_background->install();
    showPanel();
    // A tray host started after us (autostart races the desktop's panel) takes the icon then.
    m_trayWatcher = std::make_unique<TrayAvailabilityWatcher>(
        [] { return QSystemTrayIcon::isSystemTrayAvailable(); });
    connect(m_trayWatcher.get(), &TrayAvailabilityWatcher::appeared, this, [this] {
        // Set before the panel is next opened, because showPanel and eventFilter use it to decide
        // whether to position the panel.
        m_hasTray = true;
        // Changing the flags of a visible window hides it anyway. From here on the panel opens
        // from the icon.
        m_panel->hide();
        preparePanelForTray();
        m_icon->show();
    });
}

// Makes the panel a frameless popup, which closes on a click outside it. On Wayland it becomes a
// frameless tool window that closes itself when it loses activation.
void OndrelApp::preparePanelForTray()
{
    // A prefix test, since the platform can also be named "wayland-egl".
    const bool wayland = QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
    m_panel->setWindowFlags(wayland ? Qt::Tool | Qt::FramelessWindowHint
                                    : Qt::Popup | Qt::FramelessWindowHint);
    m_panel->setClosesWhenInactive(wayland);
}

// Creates the shared actions with `owner` as their parent, so they are deleted with it and the
// receivers of the returned list do not own them.
QList<QAction *> OndrelApp::makeCommands(QObject *owner, UserDefaults &defaults,
                                         DocumentationWindowService &documentation)
{
    const auto command = [owner](const QString &title, const QList<QKeySequence> &keys) {
        auto *action = new QAction(title, owner);
        action->setShortcuts(keys);
        // The keys work whichever of the application's windows is active, not just in the one
        // holding the action.
        action->setShortcutContext(Qt::ApplicationShortcut);
        return action;
    };
    QAction *close = command(QStringLiteral("Close Window"), {QKeySequence(Qt::CTRL | Qt::Key_W)});
    QObject::connect(close, &QAction::triggered, owner, [] {
        // No window of the application may be active, and then the shortcut does nothing.
        if (QWidget *window = QApplication::activeWindow())
            window->close();
    });
    QAction *minimize = command(QStringLiteral("Minimize"), {QKeySequence(Qt::CTRL | Qt::Key_M)});
    QObject::connect(minimize, &QAction::triggered, owner, [] {
        if (QWidget *window = QApplication::activeWindow())
            window->showMinimized();
    });
    QAction *help = command(QStringLiteral("Ondrel Documentation"),
                            {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_0)});
    // Naming the service as the connection's context ends the connection when that object is
    // destroyed, so the lambda cannot run with a dangling reference. The text size commands do the
    // same with `defaults`.
    QObject::connect(help, &QAction::triggered, &documentation,
                     [&documentation] { documentation.open(); });
    // Keyboard layouts differ on where "+" sits, so it works with or without Shift.
    QAction *larger =
        command(QStringLiteral("Larger Text"),
                {QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus),
                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Equal),
                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus)});
    QObject::connect(larger, &QAction::triggered, &defaults,
                     [&defaults] { TextSize::run(TextSize::Command::larger, defaults); });
    QAction *smaller =
        command(QStringLiteral("Smaller Text"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)});
    QObject::connect(smaller, &QAction::triggered, &defaults,
                     [&defaults] { TextSize::run(TextSize::Command::smaller, defaults); });
    QAction *reset =
        command(QStringLiteral("Default Text Size"), {QKeySequence(Qt::CTRL | Qt::Key_0)});
    QObject::connect(reset, &QAction::triggered, &defaults,
                     [&defaults] { TextSize::run(TextSize::Command::reset, defaults); });
    return {close, minimize, help, larger, smaller, reset};
}

// Opens or hides the panel on an icon click. The closing clock is not valid until the panel has
// been hidden once, so it cannot swallow the very first click. Every hide starts it again,
// including the one below, so a quick second click is ignored too.
void OndrelApp::togglePanel()
{
    // A click that beats the rest of the start-up waits for it rather than being lost.
    finishStartUp();
    // The panel is still null if the click arrives while the start-up is under way.
    if (!m_panel)
        return;
    if (m_panel->isVisible()) {
        m_panel->hide();
        return;
    }
    // The click that closed the popup comes back as a new Trigger.
    if (m_panelClosed.isValid() && m_panelClosed.elapsed() < closingClickMilliseconds)
        return;
    showPanel();
}

// Unlike togglePanel, this has no time check and never hides: a request from a second launch opens
// the panel or brings it forward.
void OndrelApp::showPanel()
{
    finishStartUp();
    if (!m_panel)
        return;
    // A conflict question waiting behind another window comes forward; the panel opens above it,
    // so its Stop stays in reach.
    m_conflictPicker->raiseWaiting();
    // Placed before it is shown, so the panel does not appear in one spot and then jump. Without a
    // tray, its position is left to the window system.
    if (m_hasTray)
        placePanel();
    m_panel->show();
    m_panel->raise();
    m_panel->activateWindow();
}

// Only observes: the base implementation returns false, so the panel still receives each event.
// Resizes matter only for a visible panel placed by the icon, since one that is hidden is placed
// afresh when it opens.
bool OndrelApp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_panel.get() && event->type() == QEvent::MouseButtonPress)
        m_conflictPicker->raiseWaiting();
    // The panel grows in place when it turns into the Book Missed picker.
    if (watched == m_panel.get() && event->type() == QEvent::Resize && m_hasTray &&
        m_panel->isVisible())
        keepPanelInside();
    return QObject::eventFilter(watched, event);
}

void OndrelApp::placePanel()
{
    // The panel takes its content's size first, so that it is placed by the size it will open
    // with.
    m_panel->adjustSize();
    const QRect icon = m_icon->tray().geometry();
    // Some tray hosts report no icon geometry. The pointer then stands in as a one-pixel
    // rectangle: at (500, 20) the anchor's centre is (500, 20) as well. The anchor is kept so that
    // later size changes use the same reference.
    m_panelAnchor = icon.isValid() ? icon : QRect(QCursor::pos(), QSize(1, 1));
    // The result is null when the point lies on no screen. The primary screen is tried next, and
    // with no screen at all the panel is left where it is.
    const QScreen *screen = QGuiApplication::screenAt(m_panelAnchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    m_panel->move(PanelPlacement::topLeft(m_panelAnchor, m_panelAnchor.topLeft(),
                                          m_panel->sizeHint(), screen->availableGeometry()));
}

// A panel that changes size stays by what it was placed by, as a freshly opened one of that size
// would: a panel above an icon at the bottom keeps its foot on the icon rather than its head
// where a passing size put it.
void OndrelApp::keepPanelInside()
{
    // Takes the panel's actual size, where placePanel uses the size hint, because the resize has
    // already happened.
    const QRect panel = m_panel->geometry();
    const QScreen *screen = QGuiApplication::screenAt(m_panelAnchor.center());
    if (!screen)
        screen = m_panel->screen();
    const QPoint kept = PanelPlacement::topLeft(m_panelAnchor, m_panelAnchor.topLeft(),
                                                panel.size(), screen->availableGeometry());
    // Moves only on a real difference. A move sends no resize event, so this does not call itself
    // again through eventFilter.
    if (kept != panel.topLeft())
        m_panel->move(kept);
}

// Reached from the panel's Quit command and from the updater's relaunch, both of which exist only
// once the shell is built; the pointers used here are set by then.
void OndrelApp::quit()
{
    // The settings window's close path first: the focused field's typed value, then the save.
    m_services->settingsWindow.closeForQuit();
    // Nothing may fire into services that go away after the event loop.
    m_background.reset();
    // Destroyed while the services it was built from still exist.
    m_rightClick.reset();
    m_menuModel->panelHidden();
    // Either task can be empty when no such run was started, hence the checks before cancelling.
    if (m_appState->syncTask)
        m_appState->syncTask->cancel();
    if (m_appState->bookNowTask)
        m_appState->bookNowTask->cancel();
    QCoreApplication::quit();
}
