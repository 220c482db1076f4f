/*
 * Works out the program's folders from the XDG variables, with fallbacks below the home folder,
 * and gets them ready at start.
 */
#include "Platform/AppPaths.h"

#include "Platform/AtomicFile.h"
#include "Platform/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

QString xdgFolder(const char *variable, const QString &fallbackBelowHome)
{
    // An unset variable reads as empty, which is not an absolute path, so the fallback applies.
    const QString fromEnvironment = qEnvironmentVariable(variable);
    // The XDG rules ignore relative paths.
    const QString base = QDir::isAbsolutePath(fromEnvironment)
                             ? fromEnvironment
                             : QDir::homePath() + QLatin1Char('/') + fallbackBelowHome;
    // With a base of "/tmp/c/" the doubled slash is cleaned away, giving "/tmp/c/Ondrel".
    return QDir::cleanPath(base + QStringLiteral("/Ondrel"));
}

} // namespace

QString AppPaths::configDirectory()
{
    return xdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
}

QString AppPaths::cacheDirectory()
{
    return xdgFolder("XDG_CACHE_HOME", QStringLiteral(".cache"));
}

QString AppPaths::stateDirectory()
{
    return xdgFolder("XDG_STATE_HOME", QStringLiteral(".local/state"));
}

QString AppPaths::dataDirectory()
{
    return xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

// Has to run before any save begins, since a temporary file still being written would be removed
// as well.
void AppPaths::prepareFolders()
{
    for (const QString &folder :
         {configDirectory(), cacheDirectory(), stateDirectory(), dataDirectory()}) {
        if (PrivateFolder::make(folder))
            ::chmod(QFile::encodeName(folder).constData(), S_IRWXU);
    }
    // The log folder is listed separately because entryList does not descend into subfolders.
    for (const QString &folder :
         {configDirectory(), cacheDirectory(), stateDirectory(), logDirectory(), dataDirectory()}) {
        const QDir dir(folder);
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
            // Goes by the name alone: "a.json.x1Y2z3" is removed, and so would "a.json.backup" be.
            if (AtomicFile::isLeftover(name))
                QFile::remove(dir.filePath(name));
        }
    }
}
