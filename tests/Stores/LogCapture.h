#pragma once

#include "support/SharedLogHome.h"

#include <QStringList>

// Reads back what the shared diagnostic log received during a test.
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

    static DebugLogService &log() { return SharedLogHome::log(); }
};
