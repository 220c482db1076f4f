#pragma once

#include "Platform/FileLock.h"

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

// One running copy per user: two copies would book twice and race on the files. The first copy
// holds a lock file in the runtime folder and listens on an owner-only local socket; a later copy
// asks it to show its panel and leaves. A copy in another session, with a runtime folder of its
// own, meets the lock in the profile's folder and leaves too.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // `folder`: the user's runtime folder ($XDG_RUNTIME_DIR); `profileFolder`: the program's
    // data folder, shared by every session that uses the same home.
    SingleInstance(QString folder, const QString &profileFolder, QObject *parent = nullptr);

    static QString defaultFolder();
    static QString defaultProfileFolder();

    // True for the first copy, which then listens; false after asking the running copy.
    bool claim();
    QString serverPath() const;

Q_SIGNALS:
    void showRequested();

private:
    void notifyRunningCopy() const;
    void readRequest();

    QString m_folder;
    QString m_profileFolder;
    QLockFile m_lock;
    FileLock m_profileLock;
    QLocalServer m_server;
};
