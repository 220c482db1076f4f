/*
 * Deletes depth first with plain POSIX calls: a folder's children go by recursion, then the folder
 * itself by rmdir.
 */
#include "Services/Update/TreeRemoval.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

struct DirectoryCloser
{
    void operator()(DIR *directory) const { ::closedir(directory); }
};

std::vector<QByteArray> childrenOf(const QByteArray &folder)
{
    std::vector<QByteArray> names;
    const std::unique_ptr<DIR, DirectoryCloser> directory(::opendir(folder.constData()));
    if (!directory)
        return names;
    // The whole list is gathered and the folder closed before any child is removed, so deep trees
    // hold no descriptors open.
    while (const dirent *entry = ::readdir(directory.get())) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(folder + '/' + name);
    }
    return names;
}

bool removePath(const QByteArray &path)
{
    struct stat status
    {};
    // lstat describes a link itself, so a link to a folder is unlinked below, not entered. A path
    // already gone counts as removed.
    if (::lstat(path.constData(), &status) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(status.st_mode))
        return ::unlink(path.constData()) == 0;
    if ((status.st_mode & S_IRWXU) != S_IRWXU)
        ::chmod(path.constData(), (status.st_mode & 07777) | S_IRWXU);
    // A child's failure needs no record: rmdir then fails on the folder still holding it.
    for (const QByteArray &child : childrenOf(path))
        removePath(child);
    return ::rmdir(path.constData()) == 0;
}

} // namespace

bool TreeRemoval::remove(const QString &path)
{
    return removePath(QFile::encodeName(path));
}
