#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ondrel"));
    QApplication::setQuitOnLastWindowClosed(false);

    QMenu menu;
    QAction *quit = menu.addAction(QStringLiteral("Quit Ondrel"));
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    QObject::connect(quit, &QAction::triggered, &application, &QApplication::quit);

    QSystemTrayIcon tray(QIcon::fromTheme(QStringLiteral("appointment-new")));
    tray.setToolTip(QStringLiteral("Ondrel"));
    tray.setContextMenu(&menu);
    tray.show();

    return QApplication::exec();
}
