#pragma once

#include "Platform/Clock.h"

#include <QString>

class LogStore;
class UserDefaults;

class UpdaterViewModel
{
public:
    static inline const QString lastRunVersionKey = QStringLiteral("lastRunVersion");

    // Stores the running version; a version that differs from the last launch's adds one
    // "App Updated" entry to the activity log. A first launch adds nothing.
    static void recordUpdateIfNeeded(UserDefaults &defaults, LogStore &logStore,
                                     const QString &current, const Clock &clock);
};
