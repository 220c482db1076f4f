/*
 * Makes the process-wide log once, with the state folder variable pointed at a temporary folder
 * just while the log is created.
 */
#include "support/SharedLogHome.h"

#include <QTemporaryDir>

DebugLogService &SharedLogHome::log()
{
    // Made before the log, so destroyed after it at exit.
    static QTemporaryDir folder;
    static DebugLogService &shared = []() -> DebugLogService & {
        // Kept as an optional so that a variable that was unset ends up unset again, not empty.
        const std::optional<QByteArray> saved =
            qEnvironmentVariableIsSet("XDG_STATE_HOME")
                ? std::optional<QByteArray>(qgetenv("XDG_STATE_HOME"))
                : std::nullopt;
        qputenv("XDG_STATE_HOME", folder.path().toUtf8());
        DebugLogService &instance = DebugLogService::shared();
        if (saved)
            qputenv("XDG_STATE_HOME", *saved);
        else
            qunsetenv("XDG_STATE_HOME");
        return instance;
    }();
    return shared;
}
