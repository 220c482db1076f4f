/*
 * Turns a message into either an argument list for a mail program or a mailto URL, and hands it
 * over through a callable that the caller can replace. Both ways check the size in encoded bytes
 * before the callable runs, so an oversized message starts nothing. The default callables start a
 * real process or ask the desktop.
 */
#include "Platform/MailComposer.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

QStringList MailComposer::arguments(const Message &message)
{
    QStringList result{QStringLiteral("--subject"), message.subject, QStringLiteral("--body"),
                       message.body};
    if (message.attachment)
        result << QStringLiteral("--attach") << *message.attachment;
    result << message.address;
    return result;
}

QByteArray MailComposer::percentEncoded(const QString &value)
{
    // toPercentEncoding keeps exactly the unreserved characters: letters, digits, "-._~".
    return value.toUtf8().toPercentEncoding();
}

QUrl MailComposer::mailtoUrl(const QString &address, const QString &subject,
                             const std::optional<QString> &body)
{
    QByteArray text = QByteArrayLiteral("mailto:") + address.toUtf8() +
                      QByteArrayLiteral("?subject=") + percentEncoded(subject);
    // An empty but present body still adds "&body=".
    if (body)
        text += QByteArrayLiteral("&body=") + percentEncoded(*body);
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

bool MailComposer::compose(const Message &message, const Runner &runner)
{
    const QStringList list = arguments(message);
    // The limit counts UTF-8 bytes, not characters: "é" takes two.
    const bool fits = std::all_of(list.begin(), list.end(), [](const QString &argument) {
        return argument.toUtf8().size() <= maximumArgumentLength;
    });
    return fits && runner(program, list);
}

bool MailComposer::open(const QUrl &url, const Opener &opener)
{
    if (!url.isValid() || url.toEncoded().size() > maximumArgumentLength)
        return false;
    return opener(url);
}

bool MailComposer::runProgram(const QString &name, const QStringList &list)
{
    const QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        return false;
    // Lives on when the program outlasts the wait: a mail program may stay open.
    auto *process = new QProcess(QCoreApplication::instance());
    // Deferred deletion needs the event loop, so the pointer stays valid through the waits below.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    // A process that never started emits no finished signal, so it needs its own clean-up.
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart)
                             process->deleteLater();
                     });
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(path, list);
    if (!process->waitForStarted(exitWaitMilliseconds))
        return false;
    // Still running after this second wait counts as success; the two waits together can block for
    // about four seconds.
    if (!process->waitForFinished(exitWaitMilliseconds))
        return process->state() == QProcess::Running;
    return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
}

bool MailComposer::openWithDesktop(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}
