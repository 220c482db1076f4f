#include "Models/AppInfo.h"
#include "Platform/AppPaths.h"
#include "Platform/EventStore.h"
#include "Platform/FileEventStoreAccess.h"
#include "Platform/SystemClock.h"
#include "Platform/SystemRandomSource.h"
#include "Platform/SystemSleeper.h"
#include "Platform/UserDefaults.h"
#include "Services/EventStore/CalendarSyncService.h"
#include "Services/EventStore/ReminderSyncService.h"
#include "Services/Network/KorvelDUPRService.h"
#include "Services/Network/VelocourService.h"
#include "Services/Sync/AppSettingsWindowService.h"
#include "Services/Sync/BackgroundSyncService.h"
#include "Services/Sync/SyncService.h"
#include "Services/Sync/TaskSleepService.h"
#include "Services/System/DebugLogService.h"
#include "Services/System/KeychainService.h"
#include "Stores/AppStore.h"
#include "Stores/BotConfigStore.h"
#include "Stores/LogStore.h"
#include "Stores/SessionCatalogCacheStore.h"
#include "Stores/SessionStore.h"
#include "ViewModels/UpdaterViewModel.h"
#include "Views/BookingFlow/ConflictPickerAlertService.h"
#include "Views/MenuBarRightClickService.h"
#include "Views/MessageBoxAlertService.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace {

// A pickleball, for desktops whose icon theme has no "ondrel" icon.
QIcon drawnTrayIcon()
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x2e, 0x7d, 0x32), 4));
    painter.setBrush(QColor(0xc6, 0xe0, 0x3a));
    painter.drawEllipse(QRectF(4, 4, 56, 56));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2e, 0x7d, 0x32));
    for (const QPointF &hole :
         {QPointF(22, 22), QPointF(42, 22), QPointF(32, 32), QPointF(22, 42), QPointF(42, 42)})
        painter.drawEllipse(hole, 4, 4);
    return QIcon(pixmap);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ondrel"));
    QApplication::setApplicationVersion(AppInfo::versionDescription());
    // A tray program keeps running with no window open.
    QApplication::setQuitOnLastWindowClosed(false);

    AppPaths::prepareFolders();

    UserDefaults &defaults = UserDefaults::standard();
    SystemClock &clock = SystemClock::shared();
    UpdaterViewModel::recordUpdateIfNeeded(defaults, LogStore::shared(),
                                           AppInfo::versionDescription(), clock);
    DebugLogService &debugLog = DebugLogService::shared();
    debugLog.startCleanUp();
    debugLog.log(DebugLogService::Level::info, QStringLiteral("app"),
                 QStringLiteral("Launched ") + AppInfo::versionDescription() +
                     QStringLiteral(" on ") + AppInfo::osDescription());

    AppStore appState(defaults, clock);
    BotConfigStore &config = BotConfigStore::shared();
    TaskSleepService sleeper(clock, SystemSleeper::shared());
    MessageBoxAlertService alert;
    ConflictPickerAlertService conflictPicker;
    AppSettingsWindowService &settingsWindow = AppSettingsWindowService::shared();
    FileEventStoreAccess &access = FileEventStoreAccess::shared();
    // Each side keeps its own store object over the one calendar folder.
    EventStore calendarStore(EventStore::defaultRootPath(), access);
    EventStore reminderStore(EventStore::defaultRootPath(), access);
    CalendarSyncService calendar(calendarStore, defaults, clock);
    ReminderSyncService reminders(reminderStore, clock);
    SyncService engine({VelocourService::shared(), calendar, reminders, SessionStore::shared(),
                        SessionCatalogCacheStore::shared(), KorvelDUPRService::shared(),
                        LogStore::shared(), settingsWindow, alert, conflictPicker, sleeper,
                        debugLog, KeychainService::shared(), defaults, clock,
                        SystemRandomSource::shared()});

    // Until the panel exists, a left click offers Quit; the icon itself has no context menu.
    QMenu menu;
    QAction *quit = menu.addAction(QStringLiteral("Quit Ondrel"));
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    QObject::connect(quit, &QAction::triggered, &application, &QApplication::quit);

    QSystemTrayIcon tray(QIcon::fromTheme(QStringLiteral("ondrel"), drawnTrayIcon()));
    tray.setToolTip(QStringLiteral("Ondrel"));
    QObject::connect(&tray, &QSystemTrayIcon::activated, &menu,
                     [&menu](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger)
                             menu.popup(QCursor::pos());
                     });
    QObject::connect(&appState, &AppStore::syncPhaseLabelChanged, &tray, [&tray, &appState] {
        tray.setToolTip(appState.activityLabel().value_or(QStringLiteral("Ondrel")));
    });

    MenuBarRightClickService rightClick(appState, config, engine, settingsWindow, defaults, access);
    BackgroundSyncService background(appState, config, engine, defaults, clock, access);
    tray.show();
    rightClick.install(tray);
    background.install();

    return QApplication::exec();
}
