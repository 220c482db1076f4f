#pragma once

#include "Platform/Clock.h"
#include "Platform/DebugLogService.h"
#include "Platform/KeychainService.h"
#include "Platform/Sleeper.h"
#include "Platform/UserDefaults.h"
#include "Stores/AppStore.h"
#include "Stores/BotConfigStore.h"
#include "Stores/LogStore.h"
#include "support/InMemorySecretStore.h"

#include <QString>

// What a sync needs besides its calendar folder: the member's settings, the activity log and the
// window's state, kept in `folder` as the program keeps them, with the home club grouped by place.
struct MemberSettings
{
    MemberSettings(const QString &folder, const QString &homeLocation, Clock &clock,
                   Sleeper &sleeper)
        : defaults(folder + QStringLiteral("/defaults.json"))
        , debugLog(folder + QStringLiteral("/logs"))
        , logStore(defaults, debugLog, clock)
        , config(folder + QStringLiteral("/config.json"), defaults, keychain, logStore, clock,
                 sleeper)
        , appState(defaults, clock)
    {
        config.setHomeLocation(homeLocation);
        config.setGroupCalendarsByLocation(true);
    }

    UserDefaults defaults;
    InMemorySecretStore secrets;
    KeychainService keychain{secrets};
    DebugLogService debugLog;
    LogStore logStore;
    BotConfigStore config;
    AppStore appState;
};
