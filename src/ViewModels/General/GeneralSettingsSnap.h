#pragma once

#include "Models/DUPRSource.h"
#include "SessionClassifier/TitleFormatConfig.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>

class BotConfigStore;

// The settings the General page edits, as they were when the page was shown; what its Cancel
// writes back. The look-up date and the player's name only follow other edits, so they are kept
// but never compared.
struct GeneralSettingsSnap
{
    std::optional<int> homeClubId;
    QSet<int> otherClubIds;
    bool groupCalendarsByLocation = true;
    TitleFormatConfig titleFormat;
    bool syncOnLaunch = false;
    int maxSyncsPerHour = 0;
    bool backgroundSyncEnabled = false;
    int backgroundSyncInterval = 0;
    QString duprDoubles;
    QString duprSingles;
    std::optional<QDateTime> duprRatingsLookedUpAt;
    DUPRSource duprSource = DUPRSource::duprId;
    QString duprPlayerInput;
    QString duprPlayerName;
    bool rememberDUPRId = true;
    QString velocourEmail;
    QString velocourPassword;

    static GeneralSettingsSnap capture(const BotConfigStore &config);
    bool isDirty(const BotConfigStore &config) const;
    // Through each setter in field order: the ratings before their date, the ID before the name,
    // since the earlier ones clear the later ones.
    void restore(BotConfigStore &config) const;
};
