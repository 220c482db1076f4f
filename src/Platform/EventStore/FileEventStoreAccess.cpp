/*
 * Answers for access from two facts: whether the root folder can be written or created, looked up
 * on each call, and whether the type's raw value is in a list kept in the user defaults. Reading
 * the status changes neither. A request makes the folder first, then records the grant, so a
 * folder that fails leaves no grant behind.
 */
#include "Platform/EventStore/FileEventStoreAccess.h"

#include "Platform/EventStore/EventStore.h"
#include "Platform/PrivateFolder.h"
#include "Platform/UserDefaults.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace {

bool isWritableFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // Adding or renaming entries in a folder takes search permission as well as write.
    return QFileInfo(path).isDir() && ::access(native.constData(), W_OK | X_OK) == 0;
}

// The folder itself, or the nearest existing folder above it that could make it.
bool canWriteOrCreate(const QString &path)
{
    QFileInfo info(path);
    if (info.exists())
        return isWritableFolder(path);
    QString parent = info.absolutePath();
    while (!QFileInfo::exists(parent)) {
        // With only /a existing, /a/b/c climbs from /a/b to /a; "/" is its own parent, which ends
        // the climb.
        const QString up = QFileInfo(parent).absolutePath();
        if (up == parent)
            return false;
        parent = up;
    }
    return isWritableFolder(parent);
}

} // namespace

FileEventStoreAccess::FileEventStoreAccess(UserDefaults &defaults, QString rootPath)
    : m_defaults(defaults)
    , m_rootPath(std::move(rootPath))
{}

AuthorizationStatus FileEventStoreAccess::status(EntityType type) const
{
    // Comes before the grant, which stays recorded and counts again once the folder is usable.
    if (!rootUsable())
        return AuthorizationStatus::denied;
    return isGranted(type) ? AuthorizationStatus::fullAccess : AuthorizationStatus::notDetermined;
}

AuthorizationStatus FileEventStoreAccess::request(EntityType type)
{
    if (!PrivateFolder::make(m_rootPath) || !rootUsable())
        return AuthorizationStatus::denied;
    if (!isGranted(type)) {
        // The list is stored whole, so the other type's grant must be carried over.
        QStringList granted = m_defaults.stringList(defaultsKey).value_or(QStringList());
        granted.append(rawValue(type));
        m_defaults.setStringList(defaultsKey, granted);
    }
    return status(type);
}

bool FileEventStoreAccess::isGranted(EntityType type) const
{
    return m_defaults.stringList(defaultsKey).value_or(QStringList()).contains(rawValue(type));
}

bool FileEventStoreAccess::rootUsable() const
{
    return canWriteOrCreate(m_rootPath);
}
