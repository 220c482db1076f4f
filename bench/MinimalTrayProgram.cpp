// The yardstick of bench/startup_idle.py: a Qt program that only puts an icon in the tray.
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setBrush(Qt::darkGreen);
    painter.drawEllipse(2, 2, 18, 18);
    painter.end();
    QSystemTrayIcon tray{QIcon(pixmap)};
    QMenu menu;
    menu.addAction(QStringLiteral("Quit"), &application, &QApplication::quit);
    tray.setContextMenu(&menu);
    tray.show();
    return QApplication::exec();
}
