/*
 * Assembles the settings stores over a temporary home, in-memory secrets and a manual clock, so a
 * test can drive them together and read the config file from disk. The stores share one set of
 * defaults and one clock, which the sleeper moves instead of waiting.
 */
#pragma once

#include "Platform/DebugLogService.h"
#include "Platform/KeychainService.h"
#include "Platform/OwnedTasks.h"
#include "Platform/UserDefaults.h"
#include "Stores/AppStore.h"
#include "Stores/BotConfigStore.h"
#include "Stores/LogStore.h"
#include "support/InMemorySecretStore.h"
#include "support/InstantSleeper.h"
#include "support/ManualClock.h"
#include "support/TemporaryHome.h"
#include "support/TestFiles.h"

// The member's settings in a temporary home, with config.json read back as written.
class SettingsHome
{
public:
    QJsonObject configFile() const { return TestFiles::readObject(config.configPath()); }

    // Order matters here: members are built from the top down and destroyed in reverse. The home
    // comes first because later ones take their paths from it, and each object stands above those
    // that are handed it.
    TemporaryHome home;
    ManualClock clock;
    InstantSleeper sleeper{&clock};
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    InMemorySecretStore secrets;
    KeychainService keychain{secrets};
    DebugLogService debugLog{home.filePath(QStringLiteral("logs"))};
    LogStore logStore{defaults, debugLog, clock};
    // The owner of the work pages start, as the app has one.
    OwnedTasks tasks{[this](const QString &what, const QString &error) {
        debugLog.log(DebugLogService::Level::error, QStringLiteral("settings"),
                     what + QStringLiteral(" failed: ") + error);
    }};
    BotConfigStore config{
        home.filePath(QStringLiteral("config.json")), defaults, keychain, logStore, clock, sleeper};
    AppStore appState{defaults, clock};
};
