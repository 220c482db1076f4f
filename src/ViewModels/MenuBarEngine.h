#pragma once

#include "Models/ConflictCandidate.h"
#include "Models/SettingsTab.h"

#include <QCoroTask>
#include <QList>
#include <QStringList>

// The runs and windows the panel starts, so that the panel's rules can be tried without a club.
class MenuBarEngine
{
public:
    struct MissedCandidates
    {
        QList<ConflictCandidate> candidates;
        QList<ConflictCandidate> upcomingConflicts;
    };

    virtual ~MenuBarEngine() = default;

    virtual void startSyncNow() = 0;
    virtual void startLaunchSync(bool syncCalendar, bool syncReminders) = 0;
    virtual void startBookNow() = 0;
    virtual void refreshMissedState() = 0;
    virtual QCoro::Task<MissedCandidates> computeMissedCandidates() = 0;
    virtual void startBookMissed(QStringList selectedIds, QStringList waitForIds) = 0;
    virtual void openSettings(SettingsTab tab) = 0;
};
