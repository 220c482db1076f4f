#pragma once

#include "Platform/Clock.h"
#include "Services/Update/Updater.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppStore;
class DebugLogService;
class LogStore;
class NotificationCenter;
class UserDefaults;

// How often the updater checks, and how often a waiting install looks for an idle moment.
struct UpdaterTiming
{
    std::chrono::milliseconds hourlyCheck = std::chrono::hours(1);
    std::chrono::milliseconds idleRetry = std::chrono::minutes(1);
};

// The program's one observable wrapper around the updater: the flags the panel and the icon show,
// the background checks at launch and hourly, the beta channel, and installing a downloaded
// update only while the program is idle.
class UpdaterViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY updateAvailableChanged)
public:
    static inline const QString lastRunVersionKey = QStringLiteral("lastRunVersion");
    static inline const QString betaUpdatesKey = QStringLiteral("betaUpdates");
    static inline const QString betaUpdatesChanged = QStringLiteral("VCBetaUpdatesChanged");
    static inline const QString autoInstallChanged = QStringLiteral("VCAutoInstallUpdatesChanged");
    static inline const QString logCategory = QStringLiteral("UpdaterViewModel");
    static inline const QString updaterName = QStringLiteral("Updater");
    static constexpr qint64 checkIntervalSeconds = 3'600;
    // What a log line quotes of a text from outside.
    static constexpr qsizetype maximumQuotedLength = 300;

    // What the shell supplies: whether a visible titled window is open (the panel never counts),
    // and the return to menu-bar-only mode once no window is left.
    struct Shell
    {
        std::function<bool()> hasVisibleTitledWindow;
        std::function<void()> returnToMenuBarIfNoWindows;
    };

    using Timing = UpdaterTiming;

    UpdaterViewModel(AppStore *appState, Updater::Setup setup, Shell shell,
                     NotificationCenter &notifications, DebugLogService &debugLog,
                     Timing timing = {}, QObject *parent = nullptr);
    ~UpdaterViewModel() override;

    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    bool updateAvailable() const { return m_updateAvailable; }
    Updater &updater() { return *m_updater; }

    void checkInBackgroundIfDue();

    // Stores the running version; a version that differs from the last launch's adds one
    // "App Updated" entry to the activity log. A first launch adds nothing.
    static void recordUpdateIfNeeded(UserDefaults &defaults, LogStore &logStore,
                                     const QString &current, const Clock &clock);

Q_SIGNALS:
    void canCheckForUpdatesChanged();
    void updateAvailableChanged();

private:
    class Delegate;
    class UserDriverDelegate;

    void setCanCheckForUpdates(bool value);
    void setUpdateAvailable(bool value);
    void observe(const QString &name);
    void installWhenIdle(std::function<void()> handler);
    bool installPendingIfIdle();
    // A sync, a booking or its countdown runs.
    bool isBusy() const;
    bool isIdle() const;
    void didAbort(const UpdateError &error);
    void queueReturnToMenuBar();
    void debugLine(const QString &text) const;

    std::unique_ptr<Delegate> m_delegate;
    std::unique_ptr<UserDriverDelegate> m_userDriverDelegate;
    QPointer<AppStore> m_appState;
    Shell m_shell;
    DebugLogService &m_debugLog;
    UserDefaults &m_defaults;
    const Clock &m_clock;
    Timing m_timing;
    std::optional<std::function<void()>> m_pendingInstall;
    QTimer m_hourlyCheck;
    QTimer m_idleRetry;
    std::unique_ptr<Updater> m_updater;
    bool m_canCheckForUpdates = false;
    bool m_updateAvailable = false;
};
