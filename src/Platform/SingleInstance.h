#pragma once

#include "Platform/FileLock.h"

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <chrono>

// One running copy per user: two copies would book twice and race on the files. The first copy
// holds a lock file in the runtime folder and listens on an owner-only local socket; a later copy
// asks it to show its panel and leaves. A copy in another session, with a runtime folder of its
// own, meets the lock in the profile's folder and leaves too, telling the member why. A lock that
// cannot be taken at all counts as another copy that may be running.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Claim
    {
        // This copy runs, and listens for later ones.
        first,
        // The running copy was asked to show its panel.
        handedOver,
        // Another copy holds the profile but cannot be reached from here, or a lock could not be
        // taken: refusal() says which, for the member.
        refused,
    };

    // The argument the updater starts a new build with: the copy that starts it is still quitting,
    // so the new one waits for the locks a little instead of handing over to it.
    static constexpr char afterUpdateArgument[] = "--after-update";
    static constexpr std::chrono::milliseconds afterUpdatePatience{8000};

    // `folder`: the user's runtime folder ($XDG_RUNTIME_DIR); `profileFolder`: the program's
    // data folder, shared by every session that uses the same home.
    SingleInstance(QString folder, const QString &profileFolder, QObject *parent = nullptr);

    static QString defaultFolder();
    static QString defaultProfileFolder();

    // `patience`: how long a copy that another one is making way for waits for the locks.
    Claim claim(std::chrono::milliseconds patience = std::chrono::milliseconds(0));
    // Why the last claim was refused, in words for the member; empty otherwise.
    const QString &refusal() const { return m_refusal; }
    QString serverPath() const;

Q_SIGNALS:
    void showRequested();

private:
    QString lockPath() const;
    Claim refuse(QString reason);
    Claim claimProfile(std::chrono::milliseconds patience);
    bool notifyRunningCopy() const;
    void readRequest();

    QString m_folder;
    QString m_profileFolder;
    QLockFile m_lock;
    FileLock m_profileLock;
    QLocalServer m_server;
    QString m_refusal;
};
