#pragma once

#include <QHash>
#include <QSet>
#include <QString>

// Hears through inotify of whatever happens in watched folders, a file edited in place included,
// so that a folder nothing happened in since its last check needs no stat of each of its files.
// Only folders on local file systems are watched: on a network one another machine's changes go
// unheard. A folder that cannot be watched never counts as quiet.
class FolderChanges
{
public:
    FolderChanges();
    ~FolderChanges();
    FolderChanges(const FolderChanges &) = delete;
    FolderChanges &operator=(const FolderChanges &) = delete;

    // Takes in what happened since the last call.
    void collect();
    // Nothing happened in the folder since the check that began with beginCheck().
    bool isQuiet(const QString &path) const;
    // Called before a check of the folder, so that a change during the check is heard; a folder
    // whose check finds a file that may be a link should not be watched and is forgotten.
    void beginCheck(const QString &path);
    void forget(const QString &path);

private:
    void forgetWatch(int watch);

    int m_descriptor = -1;
    QHash<int, QString> m_pathsByWatch;
    QHash<QString, int> m_watchesByPath;
    QSet<QString> m_quiet;
};
