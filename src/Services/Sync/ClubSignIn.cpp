/*
 * Gets a run signed in and settles which home club it works for. The auth from the first call is
 * used to fetch the member's profile, which updates the stored club list and may fill in a missing
 * home club; the caller gets back settings that include those changes. If there is still no home
 * club, the caller is expected to invoke the gate, which logs the reason and opens the settings.
 */
#include "Services/Sync/ClubSignIn.h"

#include "Models/Club.h"
#include "Platform/CancellationToken.h"
#include "Platform/Clock.h"
#include "Services/Network/Cancellation.h"
#include "Services/Network/VelocourService.h"
#include "Services/Sync/SettingsWindowService.h"
#include "SessionClassifier/LogSummary.h"
#include "Stores/AppStore.h"
#include "Stores/BotConfigStore.h"
#include "Stores/LogStore.h"

ClubSignIn::ClubSignIn(Collaborators collaborators)
    : m_velocourService(collaborators.velocourService)
    , m_logStore(collaborators.logStore)
    , m_settingsWindow(collaborators.settingsWindow)
    , m_clock(collaborators.clock)
{}

QCoro::Task<VelocourAuth> ClubSignIn::validAuth(RunSettings settings, RunContext context)
{
    const QString email = settings->velocourEmail;
    const QString password = settings->velocourPassword;
    co_return co_await m_velocourService.validAuth(email, password, context);
}

// Returns the settings to continue with, so the caller must replace its own copy. They come back
// unchanged when the profile couldn't be fetched or the store is gone.
QCoro::Task<RunSettings> ClubSignIn::resolveHomeClub(VelocourAuth auth,
                                                     QPointer<BotConfigStore> config,
                                                     RunSettings settings, RunContext context)
{
    std::optional<VelocourService::Profile> profile;
    try {
        profile = co_await m_velocourService.fetchProfile(auth, context);
    } catch (...) {
        // The profile only helps: a saved home club lets the run go on without it. A Stop still
        // ends the run as stopped.
        if (Cancellation::isCancellation(std::current_exception()))
            throw;
    }
    // The store may have been destroyed during the fetch, so it is checked before the first write.
    if (!config || !profile)
        co_return settings;

    // Names each field changed below, so that the returned settings can take over exactly these
    // from the store.
    QStringList written{QStringLiteral("availableClubIds")};
    config->setAvailableClubIds(
        QList<int>(profile->availableClubs.cbegin(), profile->availableClubs.cend()));
    // A home club the member chose meanwhile stays.
    if (!settings->homeClubId && !config->homeClubId() && profile->homeClubId) {
        // Id, location and time zone are set together from one known club. For an unknown id none
        // of them is written, so the home club stays unset and the caller's check for it still
        // fails.
        if (const std::optional<Club> club = Club::known(*profile->homeClubId)) {
            config->setHomeClubId(club->id);
            config->setHomeLocation(club->location);
            config->setHomeTimezone(club->timezone);
            config->save(true);
            written << QStringLiteral("homeClubId") << QStringLiteral("homeLocation")
                    << QStringLiteral("homeTimezone");
        } else {
            m_logStore.add(
                LogEntry::make(m_clock.now(), LogCategory::settings, LogSummary::unresolvedClubIds,
                               QStringLiteral("Velocour reports your home club id as ") +
                                   QString::number(*profile->homeClubId) +
                                   QStringLiteral(", which isn't in the known club list yet. "
                                                  "Set Home Club manually in Settings."),
                               false),
                context.runId);
        }
    }
    co_return BotConfigValues::withWritten(*config, settings, written);
}

// Only reports the problem and neither throws nor stops anything; the caller has to end the run
// itself.
void ClubSignIn::gateOnMissingHomeClub(AppStore &appState, BotConfigStore &config,
                                       const std::optional<QString> &runId)
{
    appState.setSettingsHighlight(AppStore::SettingsHighlight::homeClub);
    m_logStore.add(LogEntry::make(m_clock.now(), LogCategory::sync, LogSummary::homeClubNotSet,
                                  QStringLiteral("Home Club is not set and couldn't be "
                                                 "auto-detected from Velocour (no existing "
                                                 "reservations to infer it from yet). Set it in "
                                                 "Settings → General."),
                                  false),
                   runId);
    m_settingsWindow.open(appState, config, SettingsTab::general);
}
