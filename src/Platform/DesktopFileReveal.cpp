/*
 * Asks for a reveal with one blocking call on the session bus, and turns to the desktop's URL
 * handler when no normal reply comes back.
 */
#include "Platform/DesktopFileReveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

void DesktopFileReveal::reveal(const QString &path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    const QDBusMessage answer = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    // A missing service, an error reply and no reply within 3000 ms all give a type other than
    // ReplyMessage.
    if (answer.type() == QDBusMessage::ReplyMessage)
        return;
    const QFileInfo info(path);
    // For a file /a/b.txt this opens /a.
    QDesktopServices::openUrl(
        QUrl::fromLocalFile(info.isDir() ? info.absoluteFilePath() : info.absolutePath()));
}
