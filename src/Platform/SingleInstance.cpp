#include "Platform/SingleInstance.h"

#include "Platform/AppPaths.h"
#include "Platform/PrivateFolder.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {

const QByteArray showRequest = QByteArrayLiteral("show\n");
constexpr int waitMilliseconds = 2000;

} // namespace

SingleInstance::SingleInstance(QString folder, const QString &profileFolder, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(folder))
    , m_profileFolder(profileFolder)
    , m_lock(QDir(m_folder).filePath(QStringLiteral("ondrel.lock")))
    , m_profileLock(QDir(profileFolder).filePath(QStringLiteral(".ondrel-instance.lock")))
{
    m_lock.setStaleLockTime(0);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::readRequest);
}

QString SingleInstance::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString SingleInstance::defaultProfileFolder()
{
    return AppPaths::dataDirectory();
}

QString SingleInstance::serverPath() const
{
    return QDir(m_folder).filePath(QStringLiteral("ondrel.socket"));
}

bool SingleInstance::claim()
{
    QDir().mkpath(m_folder);
    if (!m_lock.tryLock()) {
        notifyRunningCopy();
        return false;
    }
    // The copy of another session cannot be reached from here: its socket is in its own folder.
    PrivateFolder::make(m_profileFolder);
    if (!m_profileLock.acquire()) {
        m_lock.unlock();
        return false;
    }
    // A socket left by a copy that crashed holds no one; the lock proves it.
    QLocalServer::removeServer(serverPath());
    m_server.listen(serverPath());
    return true;
}

void SingleInstance::notifyRunningCopy() const
{
    QLocalSocket socket;
    socket.connectToServer(serverPath());
    if (!socket.waitForConnected(waitMilliseconds))
        return;
    socket.write(showRequest);
    socket.waitForBytesWritten(waitMilliseconds);
    socket.disconnectFromServer();
}

void SingleInstance::readRequest()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->readAll().contains(showRequest))
                Q_EMIT showRequested();
        });
    }
}
