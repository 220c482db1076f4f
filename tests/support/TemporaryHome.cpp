/*
 * Points each XDG variable at a subfolder of a temporary directory and restores the former values
 * on destruction. The environment belongs to the whole process, so overlapping homes must end in
 * reverse order of creation.
 */
#include "support/TemporaryHome.h"

namespace {

const char *const xdgVariables[] = {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                                    "XDG_DATA_HOME"};

} // namespace

TemporaryHome::TemporaryHome()
{
    for (const char *variable : xdgVariables) {
        m_saved[variable] = qEnvironmentVariableIsSet(variable)
                                ? std::optional<QByteArray>(qgetenv(variable))
                                : std::nullopt;
        // For example, XDG_CACHE_HOME gets the subfolder xdg_cache_home.
        const QString folder = m_directory.filePath(QString::fromLatin1(variable).toLower());
        qputenv(variable, folder.toUtf8());
    }
}

TemporaryHome::~TemporaryHome()
{
    for (const auto &[variable, value] : m_saved) {
        if (value)
            qputenv(variable.constData(), *value);
        else
            qunsetenv(variable.constData());
    }
}
