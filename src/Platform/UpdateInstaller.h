#pragma once

#include <QByteArray>
#include <QString>

// The install layout: every build unpacked into its own folder <root>/<build>/, and the symlink
// <root>/current naming the one that runs. Installing unpacks into a sibling folder first; only
// the rename of a fresh symlink over `current` switches versions, so the running copy stays whole
// until that moment. The root must belong to the member and be writable by no one else.
class UpdateInstaller
{
public:
    static constexpr qint64 maximumArchiveSize = 200LL * 1024 * 1024;

    // ~/.local/opt/Ondrel
    static QString defaultRoot();

    UpdateInstaller(QString root, QByteArray publicKey);

    const QString &root() const { return m_root; }
    QString currentLink() const;
    // current/bin/ondrel: what the relaunch starts, whichever build `current` names.
    QString launcherPath() const;

    // True when the program runs from this layout, the root is the member's own and a public key
    // exists to check downloads with.
    bool canInstall(const QString &runningExecutable) const;

    // Checks the signature over the exact bytes, then unpacks into <root>/<build>. Throws
    // UpdateError; nothing is left behind on failure.
    void stage(const QByteArray &archive, const QByteArray &signature, qint64 build) const;
    // Points `current` at a staged build. Throws UpdateError.
    void activate(qint64 build) const;

private:
    QString buildFolder(qint64 build) const;
    void requireOwnedRoot() const;

    QString m_root;
    QByteArray m_publicKey;
};
