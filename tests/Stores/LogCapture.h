#pragma once

#include "Services/System/DebugLogService.h"

#include <QStringList>
#include <QTemporaryDir>

// Reads back what the shared diagnostic log received during a test. The shared log keeps the
// folder it was first made with, so it is made before main() in a folder that outlives every
// test's temporary home.
class LogCapture
{
public:
    LogCapture() { log().clear(); }

    // The WARN lines written since the capture began.
    QStringList warnings() const
    {
        QStringList lines;
        for (const QString &line : log().combinedLog().split(QLatin1Char('\n'))) {
            if (line.contains(QStringLiteral("[WARN]")))
                lines.append(line);
        }
        return lines;
    }

    static DebugLogService &log()
    {
        static QTemporaryDir folder;
        static DebugLogService &shared = []() -> DebugLogService & {
            const bool wasSet = qEnvironmentVariableIsSet("XDG_STATE_HOME");
            const QByteArray saved = qgetenv("XDG_STATE_HOME");
            qputenv("XDG_STATE_HOME", folder.path().toUtf8());
            DebugLogService &instance = DebugLogService::shared();
            if (wasSet)
                qputenv("XDG_STATE_HOME", saved);
            else
                qunsetenv("XDG_STATE_HOME");
            return instance;
        }();
        return shared;
    }
};

inline DebugLogService &pinnedSharedLog = LogCapture::log();
