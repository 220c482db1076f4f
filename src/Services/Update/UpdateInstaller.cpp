/*
 * Keeps builds side by side in numbered folders under one root and picks the running one through
 * the symlink `current`. stage() checks an archive and unpacks it into a build folder, activate()
 * moves the link there, and discard() or removeLeftovers() clear folders no longer needed. The
 * object holds just the root and the key; everything else is read from the disk on each call, so a
 * second process given the same root sees the same layout. stage() has to come before activate(),
 * which refuses a build without an executable program.
 */
#include "Services/Update/UpdateInstaller.h"

#include "Services/Update/TreeRemoval.h"
#include "Services/Update/UpdateArchive.h"
#include "Services/Update/UpdateError.h"
#include "Services/Update/UpdateSignature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>

namespace {

[[noreturn]] void fail(UpdateError::Code code, const QString &description)
{
    throw UpdateError(code, description);
}

bool isOwnedAndPrivate(const QString &path)
{
    struct stat status
    {};
    // lstat looks at the path itself, so a symlink in the folder's place fails the directory test.
    // With the right owner, mode 0755 passes and 0775 fails on its group write bit.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
           (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool hasControlCharacter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar character) {
        return character.category() == QChar::Other_Control;
    });
}

std::optional<qint64> buildNumber(const QString &name)
{
    bool isNumber = false;
    // Printing the number back and comparing admits one spelling per build: "007" parses as 7 but
    // prints as "7", so it is no build name.
    const qint64 build = name.toLongLong(&isNumber);
    if (!isNumber || build <= 0 || QString::number(build) != name)
        return std::nullopt;
    return build;
}

// The build whose folder holds the path, if the path lies in one directly under the root.
std::optional<qint64> buildHolding(const QString &path, const QString &root)
{
    if (!path.startsWith(root + QLatin1Char('/')))
        return std::nullopt;
    // With root "/r", "/r/12/bin/ondrel" leaves "12/bin/ondrel", whose first section gives 12. The
    // root itself lacks the slash and is turned away above.
    return buildNumber(path.mid(root.size() + 1).section(QLatin1Char('/'), 0, 0));
}

bool isInside(const QString &path, const QString &folder)
{
    // The added slash keeps "/r/120" from counting as inside "/r/12". Empty paths are what
    // canonicalFilePath() gives for a missing file, so those are inside nothing.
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

QString UpdateInstaller::downloadFolderPattern() const
{
    return m_root + QLatin1Char('/') + QString::fromLatin1(downloadPrefix) +
           QStringLiteral("XXXXXX");
}

QString UpdateInstaller::buildFolder(qint64 build) const
{
    return m_root + QLatin1Char('/') + QString::number(build);
}

bool UpdateInstaller::canInstall(const QString &runningExecutable) const
{
    if (m_publicKey.size() != UpdateSignature::publicKeySize || !isOwnedAndPrivate(m_root))
        return false;
    // Both sides are resolved, since a program started through `current` really lies in a build
    // folder. A missing or dangling `current` resolves to an empty path and the answer is false.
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

QString UpdateInstaller::programPath(qint64 build) const
{
    return buildFolder(build) + QStringLiteral("/bin/ondrel");
}

void UpdateInstaller::stage(const QString &archivePath, const QByteArray &archiveDigest,
                            const UpdateItem &item, qint64 runningBuild) const
{
    if (QFileInfo(archivePath).size() > maximumArchiveSize)
        fail(UpdateError::archiveTooLarge, QStringLiteral("The update is too large."));
    const qint64 build = item.build;
    // The manifest has one field per line, so a line break inside the version could pose as
    // another field. Such a version is refused before the manifest is built.
    if (hasControlCharacter(item.shortVersion) ||
        !UpdateSignature::isValid(
            UpdateSignature::releaseManifest(item.shortVersion, build, archiveDigest),
            item.signature, m_publicKey))
        fail(UpdateError::badSignature,
             QStringLiteral("The update's signature is not valid for version ") +
                 item.displayVersion() + QLatin1Char('.'));
    // Comes after the signature check, so the number compared is the signed one. An equal build is
    // refused too.
    if (build <= runningBuild)
        fail(UpdateError::notNewer,
             QStringLiteral("The update is not newer than the running version."));
    requireOwnedRoot();
    // The build folder is removed further down to make room, so the one `current` names has to be
    // ruled out first. A missing folder resolves to an empty path and passes.
    const QString existing = QFileInfo(buildFolder(build)).canonicalFilePath();
    if (!existing.isEmpty() && existing == QFileInfo(currentLink()).canonicalFilePath())
        fail(UpdateError::installFailed, QStringLiteral("This version is installed already."));

    // Removed here rather than by the temporary folder itself, which cannot enter a folder
    // that lost its owner's permissions.
    QTemporaryDir staging(m_root + QStringLiteral("/.staging-XXXXXX"));
    staging.setAutoRemove(false);
    if (!staging.isValid())
        fail(UpdateError::installFailed, QStringLiteral("The update could not be unpacked."));
    try {
        UpdateArchive::extract(archivePath, staging.path());
        if (!QFileInfo(staging.filePath(QStringLiteral("bin/ondrel"))).isExecutable())
            fail(UpdateError::badArchive, QStringLiteral("The update archive holds no program."));
        // A folder left by an earlier, never activated staging of the same build is replaced.
        TreeRemoval::remove(buildFolder(build));
        // The staging folder lies in the same root, so the rename stays within one file system and
        // the build folder appears complete in one step. A rename cannot replace a folder with
        // content, hence the removal before it.
        if (std::rename(QFile::encodeName(staging.path()).constData(),
                        QFile::encodeName(buildFolder(build)).constData()) != 0)
            fail(UpdateError::installFailed, QStringLiteral("The update could not be unpacked."));
    } catch (...) {
        TreeRemoval::remove(staging.path());
        throw;
    }
}

void UpdateInstaller::activate(qint64 build) const
{
    requireOwnedRoot();
    if (!QFileInfo(buildFolder(build) + QStringLiteral("/bin/ondrel")).isExecutable())
        fail(UpdateError::installFailed, QStringLiteral("The update is not ready to install."));
    // symlink() cannot overwrite an existing name, so the link is made under a name of its own,
    // and whatever an earlier attempt left there is unlinked first.
    const QByteArray fresh =
        QFile::encodeName(m_root + QStringLiteral("/.current-") + QString::number(build));
    ::unlink(fresh.constData());
    // The target is the bare number, such as "12", which resolves relative to the root. The rename
    // replaces the old link in one step, so `current` names either the old build or the new one at
    // every moment.
    if (::symlink(QByteArray::number(build).constData(), fresh.constData()) != 0 ||
        std::rename(fresh.constData(), QFile::encodeName(currentLink()).constData()) != 0) {
        ::unlink(fresh.constData());
        fail(UpdateError::installFailed, QStringLiteral("The update could not be installed."));
    }
}

void UpdateInstaller::discard(qint64 build) const
{
    const QString folder = buildFolder(build);
    // When `current` is missing, its path is empty and an existing folder is removed; when both
    // are missing, the two empty paths match and nothing is done.
    if (QFileInfo(folder).canonicalFilePath() != QFileInfo(currentLink()).canonicalFilePath())
        TreeRemoval::remove(folder);
}

std::optional<qint64> UpdateInstaller::currentBuild() const
{
    return buildHolding(QFileInfo(currentLink()).canonicalFilePath(),
                        QFileInfo(m_root).canonicalFilePath());
}

QString UpdateInstaller::startConfirmation(qint64 build) const
{
    return m_root + QStringLiteral("/.started-") + QString::number(build);
}

void UpdateInstaller::confirmStart(qint64 build) const
{
    // An absent current build equals no number, so a copy that `current` does not name leaves no
    // confirmation.
    if (currentBuild() != build)
        return;
    // The file stays empty: its presence is the whole message.
    QFile confirmation(startConfirmation(build));
    if (confirmation.open(QIODevice::WriteOnly))
        confirmation.close();
}

void UpdateInstaller::clearStartConfirmation(qint64 build) const
{
    QFile::remove(startConfirmation(build));
}

void UpdateInstaller::removeLeftovers(const QString &runningExecutable) const
{
    if (!isOwnedAndPrivate(m_root))
        return;
    const QString root = QFileInfo(m_root).canonicalFilePath();
    const std::optional<qint64> running =
        buildHolding(QFileInfo(runningExecutable).canonicalFilePath(), root);
    const std::optional<qint64> current =
        buildHolding(QFileInfo(currentLink()).canonicalFilePath(), root);
    // Without knowing both builds in use, nothing could be told apart from them, so nothing is
    // deleted.
    if (!running || !current)
        return;
    // Hidden is needed for the names with a leading dot, and System for symlinks whose target is
    // gone, such as a fresh link to a removed build.
    const QStringList names = QDir(m_root).entryList(QDir::AllEntries | QDir::Hidden |
                                                     QDir::System | QDir::NoDotAndDotDot);
    std::set<qint64> builds;
    for (const QString &name : names) {
        if (name.startsWith(QStringLiteral(".staging-")) ||
            name.startsWith(QString::fromLatin1(downloadPrefix)) ||
            name.startsWith(QStringLiteral(".current-")) ||
            name.startsWith(QStringLiteral(".started-")))
            TreeRemoval::remove(m_root + QLatin1Char('/') + name);
        else if (const std::optional<qint64> build = buildNumber(name))
            builds.insert(*build);
    }
    // The build before the running one stays; with none before it, the running one stands in.
    const auto previous = builds.lower_bound(*running);
    // lower_bound finds the first build not below the running one, and the entry before it is the
    // newest older one. With 8, 10, 11 and 12 on disk, 11 running and 12 current, 10 is kept and
    // only 8 goes.
    const qint64 kept = previous == builds.begin() ? *running : *std::prev(previous);
    for (const qint64 build : builds) {
        if (build != *running && build != *current && build != kept)
            TreeRemoval::remove(buildFolder(build));
    }
}
