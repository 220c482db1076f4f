#pragma once

#include "Platform/EventStore/EventStoreAccess.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class AppStore;
class BotConfigStore;
class Clock;
class SyncService;
class UserDefaults;

// Starts a sync on its own once a minute when background sync is on, nothing else runs, a sync
// is due and everything a sync needs is in place. A skipped tick leaves no trace. The last
// attempt is kept in memory only.
class BackgroundSyncService : public QObject
{
    Q_OBJECT
public:
    using Start =
        std::function<void(AppStore &, BotConfigStore &, bool syncCalendar, bool syncReminders)>;

    static constexpr std::chrono::seconds tickInterval{60};

    BackgroundSyncService(AppStore &appState, BotConfigStore &config, SyncService &syncService,
                          const UserDefaults &defaults, const Clock &clock,
                          const EventStoreAccess &access, QObject *parent = nullptr);

    // Starts the repeating timer the first time; later calls do nothing. Nothing runs now.
    void install();
    bool isInstalled() const { return m_timer.isActive(); }

    // True when it started a sync.
    bool tick(const QDateTime &now, const Start &start);
    const std::optional<QDateTime> &lastAttempt() const { return m_lastAttempt; }

    // Starts a background run on the engine.
    static Start starter(SyncService &syncService);

private:
    bool isDue(const QDateTime &now) const;

    AppStore &m_appState;
    BotConfigStore &m_config;
    SyncService &m_syncService;
    const UserDefaults &m_defaults;
    const Clock &m_clock;
    const EventStoreAccess &m_access;
    QTimer m_timer;
    std::optional<QDateTime> m_lastAttempt;
};
