/*
 * Installs a release in two steps. Staging checks the bytes and the root, unpacks into a temporary
 * folder and renames it to the build number; activation then swings the `current` symlink to that
 * folder with another rename. The object remembers nothing between the two, so activation looks at
 * the root and the program file again. Failures in either step leave as UpdateError.
 */
#include "Platform/UpdateInstaller.h"

#include "Platform/UpdateArchive.h"
#include "Platform/UpdateError.h"
#include "Platform/UpdateSignature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

[[noreturn]] void fail(UpdateError::Code code, const QString &description)
{
    throw UpdateError(code, description);
}

// lstat does not follow links, so a root that is itself a symlink fails the folder test. Mode 0755
// passes; 0775 fails on the group write bit.
bool isOwnedAndPrivate(const QString &path)
{
    struct stat status
    {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
           (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The added slash keeps out siblings that share a prefix: /opt/app2/x is not inside /opt/app.
// Empty paths are refused because canonicalFilePath gives one for a file that does not exist.
bool isInside(const QString &path, const QString &folder)
{
    return !path.isEmpty() && !folder.isEmpty() && path.startsWith(folder + QLatin1Char('/'));
}

} // namespace

QString UpdateInstaller::defaultRoot()
{
    return QDir::homePath() + QStringLiteral("/.local/opt/Ondrel");
}

UpdateInstaller::UpdateInstaller(QString root, QByteArray publicKey)
    : m_root(std::move(root))
    , m_publicKey(std::move(publicKey))
{}

QString UpdateInstaller::currentLink() const
{
    return m_root + QStringLiteral("/current");
}

QString UpdateInstaller::launcherPath() const
{
    return currentLink() + QStringLiteral("/bin/ondrel");
}

QString UpdateInstaller::buildFolder(qint64 build) const
{
    return m_root + QLatin1Char('/') + QString::number(build);
}

bool UpdateInstaller::canInstall(const QString &runningExecutable) const
{
    if (m_publicKey.size() != UpdateSignature::publicKeySize || !isOwnedAndPrivate(m_root))
        return false;
    // Links are resolved on both sides, so a program started through `current` is compared by its
    // real build folder.
    const QString root = QFileInfo(m_root).canonicalFilePath();
    return isInside(QFileInfo(runningExecutable).canonicalFilePath(), root) &&
           isInside(QFileInfo(currentLink()).canonicalFilePath(), root);
}

void UpdateInstaller::requireOwnedRoot() const
{
    if (!isOwnedAndPrivate(m_root))
        fail(UpdateError::notInstallable,
             QStringLiteral("The install folder does not belong to you."));
}

void UpdateInstaller::stage(const QByteArray &archive, const QByteArray &signature,
                            qint64 build) const
{
    if (archive.size() > maximumArchiveSize)
        fail(UpdateError::archiveTooLarge, QStringLiteral("The update is too large."));
    if (!UpdateSignature::isValid(archive, signature, m_publicKey))
        fail(UpdateError::badSignature, QStringLiteral("The update's signature is not valid."));
    requireOwnedRoot();
    // Guards the live build from the removal further down. Both paths are resolved, so `current`
    // naming 42 matches folder 42; an empty path means the build has no folder yet.
    const QString existing = QFileInfo(buildFolder(build)).canonicalFilePath();
    if (!existing.isEmpty() && existing == QFileInfo(currentLink()).canonicalFilePath())
        fail(UpdateError::installFailed, QStringLiteral("This version is installed already."));

    // Lying inside the root keeps the rename below on one file system, and the destructor removes
    // the folder when a later step throws.
    QTemporaryDir staging(m_root + QStringLiteral("/.staging-XXXXXX"));
    if (!staging.isValid())
        fail(UpdateError::installFailed, QStringLiteral("The update could not be unpacked."));
    UpdateArchive::extract(archive, staging.path());
    if (!QFileInfo(staging.filePath(QStringLiteral("bin/ondrel"))).isExecutable())
        fail(UpdateError::badArchive, QStringLiteral("The update archive holds no program."));

    // A folder left by an earlier, never activated staging of the same build is replaced.
    QDir(buildFolder(build)).removeRecursively();
    // rename cannot replace a folder that still has entries, hence the removal first.
    if (std::rename(QFile::encodeName(staging.path()).constData(),
                    QFile::encodeName(buildFolder(build)).constData()) != 0)
        fail(UpdateError::installFailed, QStringLiteral("The update could not be unpacked."));
    staging.setAutoRemove(false);
}

void UpdateInstaller::activate(qint64 build) const
{
    requireOwnedRoot();
    if (!QFileInfo(buildFolder(build) + QStringLiteral("/bin/ondrel")).isExecutable())
        fail(UpdateError::installFailed, QStringLiteral("The update is not ready to install."));
    const QByteArray fresh =
        QFile::encodeName(m_root + QStringLiteral("/.current-") + QString::number(build));
    ::unlink(fresh.constData());
    // The link's target is the bare number, resolved against the root: `current` -> 42. symlink
    // fails on an existing name, so the link is made under a spare name and renamed over the old
    // one in a single step.
    if (::symlink(QByteArray::number(build).constData(), fresh.constData()) != 0 ||
        std::rename(fresh.constData(), QFile::encodeName(currentLink()).constData()) != 0) {
        ::unlink(fresh.constData());
        fail(UpdateError::installFailed, QStringLiteral("The update could not be installed."));
    }
}
