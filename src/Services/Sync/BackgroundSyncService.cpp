/*
 * A repeating timer asks on each tick whether a background sync may begin, and hands over to the
 * sync engine through a replaceable start function. The checks read live state from the stores and
 * user defaults, so a changed setting counts from the next tick. Only a tick that passes every
 * check moves the remembered attempt, which together with the last sync date decides when the next
 * one is due.
 */
#include "Services/Sync/BackgroundSyncService.h"

#include "Platform/Clock.h"
#include "Platform/UserDefaults.h"
#include "Services/Sync/SyncNowService.h"
#include "Services/Sync/SyncService.h"
#include "Stores/AppStore.h"
#include "Stores/BotConfigStore.h"

#include <algorithm>

BackgroundSyncService::BackgroundSyncService(AppStore &appState, BotConfigStore &config,
                                             SyncService &syncService,
                                             const UserDefaults &defaults, const Clock &clock,
                                             const EventStoreAccess &access, QObject *parent)
    : QObject(parent)
    , m_appState(appState)
    , m_config(config)
    , m_syncService(syncService)
    , m_defaults(defaults)
    , m_clock(clock)
    , m_access(access)
{
    m_timer.setInterval(tickInterval);
    connect(&m_timer, &QTimer::timeout, this,
            [this] { tick(m_clock.now(), starter(m_syncService)); });
}

void BackgroundSyncService::install()
{
    // Calling start() on a running QTimer would restart its interval, so repeated installs could
    // keep pushing the first tick away.
    if (!m_timer.isActive())
        m_timer.start();
}

bool BackgroundSyncService::tick(const QDateTime &now, const Start &start)
{
    if (!m_config.backgroundSyncEnabled() || m_appState.isSyncing() || m_appState.isBooking() ||
        m_appState.isBookingMissed() || m_appState.bookNowCountdown() || !isDue(now))
        return false;
    const bool syncCalendar = SyncNowService::sideEnabled(m_defaults, SyncNowService::syncCalendarKey);
    const bool syncReminders =
        SyncNowService::sideEnabled(m_defaults, SyncNowService::syncRemindersKey);
    if (m_config.velocourEmail().isEmpty() || m_config.velocourPassword().isEmpty())
        return false;
    // Access is demanded only for a side that is switched on: with reminders off, missing reminder
    // access does not hold back a calendar sync.
    if ((syncCalendar && !m_access.hasFullAccess(EntityType::event)) ||
        (syncReminders && !m_access.hasFullAccess(EntityType::reminder)))
        return false;
    // Noted before the start, so an attempt that leaves lastSyncDate unchanged still holds off the
    // next one for a full interval.
    m_lastAttempt = now;
    start(m_appState, m_config, syncCalendar, syncReminders);
    return true;
}

bool BackgroundSyncService::isDue(const QDateTime &now) const
{
    // An interval of zero or less counts as one minute, and widening to qint64 before multiplying
    // keeps a large setting from overflowing int.
    const qint64 interval = qint64(std::max(m_config.backgroundSyncInterval(), 1)) * 60;
    std::optional<QDateTime> reference = m_appState.lastSyncDate();
    // The later of last sync and last attempt is the reference. With a 15 minute interval, a sync
    // at 10:00 and an attempt at 10:15, the next is due at 10:30; with neither on record it is due
    // at once.
    if (m_lastAttempt && (!reference || *m_lastAttempt > *reference))
        reference = m_lastAttempt;
    return !reference || reference->msecsTo(now) >= interval * 1000;
}

BackgroundSyncService::Start BackgroundSyncService::starter(SyncService &syncService)
{
    return [&syncService](AppStore &appState, BotConfigStore &config, bool syncCalendar,
                          bool syncReminders) {
        syncService.startSync(appState, config, syncCalendar, syncReminders,
                              SyncTrigger::background);
    };
}
