#include "Models/AppInfo.h"
#include "Platform/AppPaths.h"
#include "Platform/SystemClock.h"
#include "Platform/UserDefaults.h"
#include "Services/System/DebugLogService.h"
#include "Stores/LogStore.h"
#include "ViewModels/UpdaterViewModel.h"

#include <QAction>
#include <QApplication>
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

    UpdaterViewModel::recordUpdateIfNeeded(UserDefaults::standard(), LogStore::shared(),
                                           AppInfo::versionDescription(), SystemClock::shared());
    DebugLogService &debugLog = DebugLogService::shared();
    debugLog.startCleanUp();
    debugLog.log(DebugLogService::Level::info, QStringLiteral("app"),
                 QStringLiteral("Launched ") + AppInfo::versionDescription() +
                     QStringLiteral(" on ") + AppInfo::osDescription());

    QMenu menu;
    QAction *quit = menu.addAction(QStringLiteral("Quit Ondrel"));
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    QObject::connect(quit, &QAction::triggered, &application, &QApplication::quit);

    QSystemTrayIcon tray(QIcon::fromTheme(QStringLiteral("ondrel"), drawnTrayIcon()));
    tray.setToolTip(QStringLiteral("Ondrel"));
    tray.setContextMenu(&menu);
    tray.show();

    return QApplication::exec();
}
