/*
 * Decides at start-up whether this copy may run. The claim takes the runtime lock first, then the
 * profile lock, and only with both held does it listen on the socket. If the runtime lock is held
 * elsewhere, the claim sends a show request to that socket instead, which the running copy turns
 * into a signal. Every refusal leaves its reason for the caller to show.
 */
#include "Platform/SingleInstance.h"

#include "Platform/AppPaths.h"
#include "Platform/PrivateFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>

#include <cstring>

namespace {

const QByteArray showRequest = QByteArrayLiteral("show\n");
constexpr int waitMilliseconds = 2000;

// QLockFile reports a lock it cannot read (a folder in its place, a file of another user) as held
// by someone: no copy could hold it, so there is no one to hand over to.
bool isReadableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isReadable();
}

} // namespace

// The lock path is built from m_folder, so that member must stay declared before m_lock.
SingleInstance::SingleInstance(QString folder, const QString &profileFolder, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(folder))
    , m_profileFolder(profileFolder)
    , m_lock(lockPath())
    , m_profileLock(QDir(profileFolder).filePath(QStringLiteral(".ondrel-instance.lock")))
{
    // Zero means that age alone never makes a lock stale, so a copy running for days keeps its
    // claim.
    m_lock.setStaleLockTime(0);
    // The access option takes effect when listening starts, so it is set ahead of any claim.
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

QString SingleInstance::lockPath() const
{
    return QDir(m_folder).filePath(QStringLiteral("ondrel.lock"));
}

QString SingleInstance::serverPath() const
{
    return QDir(m_folder).filePath(QStringLiteral("ondrel.socket"));
}

// Patience applies to each lock in turn: with 8000 ms, the two waits can add up to about 16
// seconds.
SingleInstance::Claim SingleInstance::claim(std::chrono::milliseconds patience)
{
    m_refusal.clear();
    QDir().mkpath(m_folder);
    if (!m_lock.tryLock(static_cast<int>(patience.count()))) {
        // Only a lock that is really held by someone leads on to the hand-over; other errors, such
        // as missing permission, are refused here.
        if (m_lock.error() != QLockFile::LockFailedError || !isReadableFile(lockPath()))
            return refuse(QStringLiteral("Ondrel could not take its lock file in %1, so it cannot "
                                         "tell whether another copy is running.")
                              .arg(QDir::toNativeSeparators(m_folder)));
        if (notifyRunningCopy())
            return Claim::handedOver;
        return refuse(QStringLiteral("Another copy of Ondrel is running but does not answer."));
    }
    return claimProfile(patience);
}

// Runs with the runtime lock held. The profile folder is made first because the lock file lives in
// it.
SingleInstance::Claim SingleInstance::claimProfile(std::chrono::milliseconds patience)
{
    // The copy of another session cannot be reached from here: its socket is in its own folder.
    PrivateFolder::make(m_profileFolder);
    if (!m_profileLock.acquire(patience)) {
        // This copy will not run, so it gives the runtime lock back before refusing.
        m_lock.unlock();
        // A recorded failure means the lock could not be tried properly; without one, another copy
        // holds it.
        if (const std::optional<int> failure = m_profileLock.failure())
            return refuse(QStringLiteral("Ondrel could not take its lock file %1 (%2), so it "
                                         "cannot tell whether another copy is running.")
                              .arg(QDir::toNativeSeparators(m_profileLock.path()),
                                   QString::fromLocal8Bit(std::strerror(*failure))));
        return refuse(QStringLiteral("Ondrel is already running for this profile, in another "
                                     "session or on another computer that shares this home "
                                     "folder. Quit it there first."));
    }
    // A socket left by a copy that crashed holds no one; the lock proves it.
    QLocalServer::removeServer(serverPath());
    // Listening comes after both locks, so a later copy can connect only to one that has won its
    // claim.
    m_server.listen(serverPath());
    return Claim::first;
}

// Appends the shared closing sentence, so callers pass only the specific reason.
SingleInstance::Claim SingleInstance::refuse(QString reason)
{
    m_refusal = reason + QStringLiteral(" Two copies would book twice and write the same "
                                        "calendars; this one stops.");
    return Claim::refused;
}

// True means that the connection was made, not that the panel was shown: no reply is read.
bool SingleInstance::notifyRunningCopy() const
{
    QLocalSocket socket;
    socket.connectToServer(serverPath());
    if (!socket.waitForConnected(waitMilliseconds))
        return false;
    socket.write(showRequest);
    socket.waitForBytesWritten(waitMilliseconds);
    socket.disconnectFromServer();
    return true;
}

void SingleInstance::readRequest()
{
    // One signal can stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->readAll().contains(showRequest))
                Q_EMIT showRequested();
        });
    }
}
