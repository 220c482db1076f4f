/*
 * Stands in for the updater and the panel's engine with objects that only keep values in memory.
 * Calls made through the interfaces raise counters or append to lists, which the test reads
 * straight from the public fields. Answers go the other way: the test sets them first, through a
 * setter or a field.
 */
#pragma once

#include "ViewModels/MenuBarEngine.h"
#include "ViewModels/UpdaterStatus.h"

#include <QCoroTimer>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// An updater whose state the test sets, counting the checks it is asked for.
class FakeUpdaterStatus final : public UpdaterStatus
{
public:
    bool canCheckForUpdates() const override { return canCheck; }
    bool updateAvailable() const override { return available; }
    void checkInBackgroundIfDue() override { ++backgroundChecks; }
    void checkForUpdates() override { ++userChecks; }

    // Stores the value before the signal, so a slot that asks updateAvailable() gets the new one.
    // It emits even when nothing changed.
    void setAvailable(bool value)
    {
        available = value;
        Q_EMIT updateAvailableChanged();
    }
    void setCanCheck(bool value)
    {
        canCheck = value;
        Q_EMIT canCheckForUpdatesChanged();
    }

    bool canCheck = true;
    bool available = false;
    int backgroundChecks = 0;
    int userChecks = 0;
};

// Notes what the panel starts instead of starting it.
class RecordingMenuBarEngine final : public MenuBarEngine
{
public:
    void startSyncNow() override { ++syncNowStarts; }
    void startLaunchSync(bool syncCalendar, bool syncReminders) override
    {
        launchSyncs.emplace_back(syncCalendar, syncReminders);
    }
    void startBookNow() override { ++bookNowStarts; }
    void refreshMissedState() override { ++missedRefreshes; }
    // Finishes without waiting, with a copy of `missed` as it stands at the call.
    QCoro::Task<MissedCandidates> computeMissedCandidates() override { co_return missed; }
    void startBookMissed(QStringList selectedIds, QStringList waitForIds) override
    {
        bookMissedRuns.emplace_back(std::move(selectedIds), std::move(waitForIds));
    }
    void openSettings(SettingsTab tab) override { openedTabs.push_back(tab); }

    MissedCandidates missed;
    int syncNowStarts = 0;
    std::vector<std::pair<bool, bool>> launchSyncs;
    int bookNowStarts = 0;
    int missedRefreshes = 0;
    std::vector<std::pair<QStringList, QStringList>> bookMissedRuns;
    std::vector<SettingsTab> openedTabs;
};
