#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

// One running copy per user: two copies would book twice and race on the files. The first copy
// holds a lock file in the runtime folder and listens on an owner-only local socket; a later copy
// asks it to show its panel and leaves.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // `folder`: the user's runtime folder ($XDG_RUNTIME_DIR).
    explicit SingleInstance(QString folder, QObject *parent = nullptr);

    static QString defaultFolder();

    // True for the first copy, which then listens; false after asking the running copy.
    bool claim();
    QString serverPath() const;

Q_SIGNALS:
    void showRequested();

private:
    void notifyRunningCopy() const;
    void readRequest();

    QString m_folder;
    QLockFile m_lock;
    QLocalServer m_server;
};
