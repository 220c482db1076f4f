#include "Platform/AppPaths.h"

#include <QDir>

namespace {

QString xdgFolder(const char *variable, const QString &fallbackBelowHome)
{
    const QString fromEnvironment = qEnvironmentVariable(variable);
    // The XDG rules ignore relative paths.
    const QString base = QDir::isAbsolutePath(fromEnvironment)
                             ? fromEnvironment
                             : QDir::homePath() + QLatin1Char('/') + fallbackBelowHome;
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
