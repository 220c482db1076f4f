#pragma once

#include "Platform/DebugLogService.h"
#include "Platform/KeychainService.h"
#include "Platform/UserDefaults.h"
#include "Stores/AppStore.h"
#include "Stores/BotConfigStore.h"
#include "Stores/LogStore.h"
#include "support/InMemorySecretStore.h"
#include "support/InstantSleeper.h"
#include "support/ManualClock.h"
#include "support/ShellFakes.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

// One member's settings and app state in a temporary home, on a manual clock, with a fake updater.
class ShellFixture : public ::testing::Test
{
protected:
    void signIn()
    {
        config.setVelocourEmail(QStringLiteral("member@example.com"));
        config.setVelocourPassword(QStringLiteral("secret"));
    }

    TemporaryHome home;
    ManualClock clock;
    InstantSleeper sleeper{&clock};
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    InMemorySecretStore secrets;
    KeychainService keychain{secrets};
    DebugLogService debugLog{home.filePath(QStringLiteral("logs"))};
    LogStore logStore{defaults, debugLog, clock};
    BotConfigStore config{
        home.filePath(QStringLiteral("config.json")), defaults, keychain, logStore, clock, sleeper};
    AppStore appState{defaults, clock};
    FakeUpdaterStatus updater;
};
