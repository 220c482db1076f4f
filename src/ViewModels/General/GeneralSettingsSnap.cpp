/*
 * Copies the General page's settings out of the config store, compares them with the store later
 * and writes them back. The three methods list the fields separately, so a new setting has to be
 * added to each of them.
 */
#include "ViewModels/General/GeneralSettingsSnap.h"

#include "Stores/BotConfigStore.h"

GeneralSettingsSnap GeneralSettingsSnap::capture(const BotConfigStore &config)
{
    // A field left out here would silently keep the default from its declaration, and restore()
    // would then write that default over the member's setting.
    return GeneralSettingsSnap{
        .homeClubId = config.homeClubId(),
        .otherClubIds = config.otherClubIds(),
        .groupCalendarsByLocation = config.groupCalendarsByLocation(),
        .titleFormat = config.titleFormat(),
        .syncOnLaunch = config.syncOnLaunch(),
        .maxSyncsPerHour = config.maxSyncsPerHour(),
        .backgroundSyncEnabled = config.backgroundSyncEnabled(),
        .backgroundSyncInterval = config.backgroundSyncInterval(),
        .duprDoubles = config.duprDoubles(),
        .duprSingles = config.duprSingles(),
        .duprRatingsLookedUpAt = config.duprRatingsLookedUpAt(),
        .duprSource = config.duprSource(),
        .duprPlayerInput = config.duprPlayerInput(),
        .duprPlayerName = config.duprPlayerName(),
        .rememberDUPRId = config.rememberDUPRId(),
        .velocourEmail = config.velocourEmail(),
        .velocourPassword = config.velocourPassword(),
    };
}

bool GeneralSettingsSnap::isDirty(const BotConfigStore &config) const
{
    // Compares values, not edits: changing 4 syncs per hour to 6 and back to 4 leaves the page
    // clean. A new look-up that returns the same ratings changes the date alone, so it doesn't
    // count either.
    return homeClubId != config.homeClubId() || otherClubIds != config.otherClubIds() ||
           groupCalendarsByLocation != config.groupCalendarsByLocation() ||
           titleFormat != config.titleFormat() || syncOnLaunch != config.syncOnLaunch() ||
           maxSyncsPerHour != config.maxSyncsPerHour() ||
           backgroundSyncEnabled != config.backgroundSyncEnabled() ||
           backgroundSyncInterval != config.backgroundSyncInterval() ||
           duprDoubles != config.duprDoubles() || duprSingles != config.duprSingles() ||
           duprSource != config.duprSource() || duprPlayerInput != config.duprPlayerInput() ||
           rememberDUPRId != config.rememberDUPRId() || velocourEmail != config.velocourEmail() ||
           velocourPassword != config.velocourPassword();
}

void GeneralSettingsSnap::restore(BotConfigStore &config) const
{
    // The home club goes before the other clubs because a watcher of the store may take the home
    // club out of that set. Writing the saved set afterwards makes it the one that stays.
    config.setHomeClubId(homeClubId);
    config.setOtherClubIds(otherClubIds);
    config.setGroupCalendarsByLocation(groupCalendarsByLocation);
    config.setTitleFormat(titleFormat);
    config.setSyncOnLaunch(syncOnLaunch);
    config.setMaxSyncsPerHour(maxSyncsPerHour);
    config.setBackgroundSyncEnabled(backgroundSyncEnabled);
    config.setBackgroundSyncInterval(backgroundSyncInterval);
    config.setDuprDoubles(duprDoubles);
    config.setDuprSingles(duprSingles);
    // Written in the other order, the date would be lost to the rating setters and the ratings
    // would come back without it.
    config.setDuprRatingsLookedUpAt(duprRatingsLookedUpAt);
    config.setDuprSource(duprSource);
    config.setDuprPlayerInput(duprPlayerInput);
    config.setDuprPlayerName(duprPlayerName);
    config.setRememberDUPRId(rememberDUPRId);
    config.setVelocourEmail(velocourEmail);
    config.setVelocourPassword(velocourPassword);
}
