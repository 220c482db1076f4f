/*
 * Makes owner-only folders in two ways: one checks who owns what is already there, the other fills
 * in a missing chain of parents.
 */
#include "Platform/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

std::optional<QString> PrivateFolder::prepare(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // An existing path is no error yet; the checks below judge it.
    if (::mkdir(native.constData(), S_IRWXU) != 0 && errno != EEXIST)
        return systemReason(errno);
    struct stat status
    {};
    // lstat looks at a link itself, so a link to a folder fails the folder test.
    if (::lstat(native.constData(), &status) != 0)
        return systemReason(errno);
    if (!S_ISDIR(status.st_mode))
        return QStringLiteral("“") + path + QStringLiteral("” is not a folder.");
    if (status.st_uid != ::geteuid())
        return QStringLiteral("“") + path + QStringLiteral("” belongs to another user.");
    if ((status.st_mode & 07777) != S_IRWXU && ::chmod(native.constData(), S_IRWXU) != 0)
        return systemReason(errno);
    return std::nullopt;
}

bool PrivateFolder::make(const QString &path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).path();
    // The recursion creates parents first and stops at the root, which is its own parent.
    if (parent != clean && !make(parent))
        return false;
    // The second test accepts a folder that another process made in between.
    return ::mkdir(QFile::encodeName(clean).constData(), S_IRWXU) == 0 || QFileInfo(clean).isDir();
}
