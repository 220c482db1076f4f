#pragma once

#include "Models/VelocourAuth.h"
#include "Platform/RunContext.h"
#include "Stores/BotConfigValues.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <optional>

class AppStore;
class BotConfigStore;
class Clock;
class LogStore;
class SettingsWindowService;
class VelocourService;

// The start every club run shares: the login, the home club the profile names, and the way a
// run ends when there is none.
class ClubSignIn
{
public:
    struct Collaborators
    {
        VelocourService &velocourService;
        LogStore &logStore;
        SettingsWindowService &settingsWindow;
        const Clock &clock;
    };

    explicit ClubSignIn(Collaborators collaborators);

    QCoro::Task<VelocourAuth> validAuth(RunSettings settings, RunContext context);
    // Saves the profile's clubs and, when none is set, its home club; gives the run's settings
    // with what it saved. Without a home club there, the run has none.
    QCoro::Task<RunSettings> resolveHomeClub(VelocourAuth auth, QPointer<BotConfigStore> config,
                                             RunSettings settings, RunContext context);
    // The entry that asks for a home club, with the settings open where it is chosen.
    void gateOnMissingHomeClub(AppStore &appState, BotConfigStore &config,
                               const std::optional<QString> &runId = std::nullopt);

private:
    VelocourService &m_velocourService;
    LogStore &m_logStore;
    SettingsWindowService &m_settingsWindow;
    const Clock &m_clock;
};
