/*
 * Asks the session bus to show the path, and opens a folder through Qt when the answer is an
 * error.
 */
#include "Platform/FileReveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

void FileReveal::reveal(const QString &path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // Blocks the caller for up to 3 seconds; a timeout also comes back as an ErrorMessage and so
    // leads to the fallback.
    const QDBusMessage answer = QDBusConnection::sessionBus().call(call, QDBus::Block, 3'000);
    if (answer.type() != QDBusMessage::ErrorMessage)
        return;
    const QFileInfo info(path);
    QDesktopServices::openUrl(QUrl::fromLocalFile(info.isDir() ? path : info.absolutePath()));
}
