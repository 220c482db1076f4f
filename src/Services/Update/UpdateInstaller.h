#pragma once

#include "Services/Update/UpdateItem.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The install layout: every build unpacked into its own folder <root>/<build>/, and the symlink
// <root>/current naming the one that runs. Installing unpacks into a sibling folder first; only
// the rename of a fresh symlink over `current` switches versions, so the running copy stays whole
// until that moment. The root must belong to the member and be writable by no one else.
class UpdateInstaller
{
public:
    static constexpr qint64 maximumArchiveSize = 200LL * 1024 * 1024;
    // `ondrel --self-check` only loads the program and its libraries and exits 0.
    static constexpr char startCheckArgument[] = "--self-check";
    // `ondrel --watch-start <build>`, run by the build being replaced from its own folder: waits
    // for the new build to confirm its start and puts the old one back otherwise.
    static constexpr char watchArgument[] = "--watch-start";
    // <root>/.download-XXXXXX: a private folder a download is written into; it goes once the
    // download is unpacked or refused, and at the next start after a kill.
    static constexpr char downloadPrefix[] = ".download-";

    // ~/.local/opt/Ondrel
    static QString defaultRoot();

    UpdateInstaller(QString root, QByteArray publicKey);

    const QString &root() const { return m_root; }
    QString currentLink() const;
    // current/bin/ondrel: what the relaunch starts, whichever build `current` names.
    QString launcherPath() const;
    // The pattern a private download folder is made from (QTemporaryDir).
    QString downloadFolderPattern() const;

    // True when the program runs from this layout, the root is the member's own and a public key
    // exists to check downloads with.
    bool canInstall(const QString &runningExecutable) const;

    // Checks that the signature covers the item's version and build and the archive's exact
    // bytes (archiveDigest: their SHA-256, as UpdateSignature::fileDigest reads the file) and
    // that this build is newer than the running one, then unpacks the file into <root>/<build>,
    // named from the signed build. Throws UpdateError; nothing is left behind on failure. Safe
    // to run off the main thread.
    void stage(const QString &archivePath, const QByteArray &archiveDigest, const UpdateItem &item,
               qint64 runningBuild) const;
    // Points `current` at a staged build. Throws UpdateError.
    void activate(qint64 build) const;
    // Removes a staged build that will not be installed; never the one `current` names.
    void discard(qint64 build) const;
    // <root>/<build>/bin/ondrel
    QString programPath(qint64 build) const;
    // The build `current` names, if it names one in the root.
    std::optional<qint64> currentBuild() const;
    // <root>/.started-<build>: written by a build that reached its event loop while `current`
    // named it.
    QString startConfirmation(qint64 build) const;
    void confirmStart(qint64 build) const;
    void clearStartConfirmation(qint64 build) const;
    // Removes what a killed install left (staging folders, fresh links) and every build but the
    // running one, the one `current` names and the newest one before the running one.
    void removeLeftovers(const QString &runningExecutable) const;

private:
    QString buildFolder(qint64 build) const;
    void requireOwnedRoot() const;

    QString m_root;
    QByteArray m_publicKey;
};
