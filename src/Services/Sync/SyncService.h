#pragma once

#include "Platform/OwnedTasks.h"
#include "Platform/RunContext.h"
#include "Services/EventStore/SyncDetail.h"
#include "Services/Network/KorvelDUPRService.h"
#include "Services/Sync/BookMissedRun.h"
#include "Services/Sync/BookNowRun.h"
#include "Services/Sync/ClubSignIn.h"
#include "Services/Sync/SessionFetch.h"
#include "Services/Sync/StorePhases.h"
#include "SessionClassifier/SyncTrigger.h"
#include "Stores/BotConfigValues.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

class AlertService;
class AppStore;
class BotConfigStore;
class Clock;
class DebugLogService;
class LogStore;
class RandomSource;
class SettingsWindowService;
class UserDefaults;

// The engine of every run that talks to the club service: it starts and owns the sync, Book Now
// and Book Missed runs, and takes one sync from its start through its phases to its activity
// entry. The booking runs, the sign-in, the fetch and the store phases are its parts, handed to it
// ready-made. Main thread only; every awaited step comes back to the main thread before the stores
// are touched again. The engine keeps no run state of its own besides the run tasks it owns.
class SyncService : public QObject
{
    Q_OBJECT
public:
    // The parts whose runs the engine starts. Whoever builds the engine owns and wires them, and
    // keeps them alive until the engine is gone.
    struct Parts
    {
        ClubSignIn &signIn;
        SessionFetch &sessionFetch;
        StorePhases &storePhases;
        BookNowRun &bookNow;
        BookMissedRun &bookMissed;
    };

    // What the engine reads and reports through itself.
    struct Collaborators
    {
        KorvelDUPRService korvelService;
        LogStore &logStore;
        SettingsWindowService &settingsWindow;
        AlertService &alertPresenter;
        DebugLogService &debugLog;
        UserDefaults &defaults;
        const Clock &clock;
        RandomSource &random;
    };

    static inline const QString runCategory = QStringLiteral("run");

    SyncService(Parts parts, Collaborators collaborators, QObject *parent = nullptr);
    ~SyncService() override;

    // kind + "#" + four upper-case hexadecimal digits of a random number below 65,536.
    QString makeRunId(const QString &kind) const;
    // One INFO line: the title, " started; settings:" and the masked settings the run took.
    void logRunStart(const QString &title, const BotConfigStore &config,
                     const BotConfigValues &settings, const std::optional<QString> &runId) const;
    // "Sync Now (calendar true, reminders false)" and its launch and background forms.
    static QString syncTitle(SyncTrigger trigger, bool syncCalendar, bool syncReminders);

    // Sets the run flags, keeps the run's cancellation in AppStore::syncTask and starts the run
    // task, which the engine owns. A run stopped earlier is let finish before the new one begins.
    void startSync(AppStore &appState, BotConfigStore &config, bool syncCalendar,
                   bool syncReminders, SyncTrigger trigger);
    // True while a run task the engine started has not ended.
    bool hasActiveRuns() const { return m_activeRuns > 0 || m_waitingRuns > 0; }

    // One whole sync; every failure ends in its activity entry, the no-internet alert or the
    // missing-home-club path. Its phases read `settings`, taken when the run started, never the
    // store.
    QCoro::Task<> performSync(QPointer<AppStore> appState, QPointer<BotConfigStore> config,
                              RunSettings settings, bool syncCalendar, bool syncReminders,
                              SyncTrigger trigger, RunContext context);

    // The DUPR line of the entry, and the run's settings with the ratings it looked up and saved.
    struct DUPRPhase
    {
        QString line;
        RunSettings settings;
    };
    // Never fails.
    QCoro::Task<DUPRPhase> runDUPRPhase(QPointer<BotConfigStore> config,
                                        QPointer<AppStore> appState, RunSettings settings,
                                        RunContext context);
    // Whether the menu offers Book Missed, else when the next session opens.
    QCoro::Task<> updateMissedState(QPointer<AppStore> appState, QPointer<BotConfigStore> config);

    // Book Now from the menu: sets the flag, keeps the run's cancellation in
    // AppStore::bookNowTask and starts the run, which the engine owns.
    void startBookNow(AppStore &appState, BotConfigStore &config);
    // Binds the run tag "booknow#XXXX", writes the run-start line and runs Book Now to its entry.
    QCoro::Task<> runBookNow(QPointer<AppStore> appState, QPointer<BotConfigStore> config,
                             CancellationToken token);
    // From the sessions in memory and the completed reminders; no request.
    QCoro::Task<BookMissedRun::Candidates> computeMissedCandidates(QPointer<BotConfigStore> config);
    // Book Missed from the picker: binds the run tag "bookmissed#XXXX", writes the run-start line
    // and starts the run, which the engine owns.
    void startBookMissed(AppStore &appState, BotConfigStore &config, QStringList selectedIds,
                         QStringList waitForIds);
    // Books the ticked open sessions, then waits for each ticked upcoming one; one entry. Nothing
    // ticked does nothing, not even the refresh of the missed state.
    QCoro::Task<> performBookMissed(QPointer<AppStore> appState, QPointer<BotConfigStore> config,
                                    RunSettings settings, QStringList selectedIds,
                                    QStringList waitForIds, RunContext context);
    // Fire-and-forget work still running (missed-state refreshes, Book Now runs).
    int backgroundTasks() const { return m_background.running(); }

    static void setProgress(AppStore &appState, double value);
    static bool isNotConnected(std::exception_ptr error);

Q_SIGNALS:
    void runEnded();

private:
    struct Run;
    using RunPointer = std::shared_ptr<Run>;

    QCoro::Task<> runSteps(RunPointer run, bool syncCalendar, bool syncReminders);
    QCoro::Task<> runStorePhases(RunPointer run, SessionFetch::FetchedSessions fetched,
                                 bool syncCalendar, bool syncReminders);
    QCoro::Task<> endFailed(RunPointer run, std::exception_ptr failure);
    void finishComplete(const RunPointer &run);
    void showProgress(const RunPointer &run, const QString &step);
    QStringList detailSections(const Run &run) const;

    void refreshMissedStateLater(QPointer<AppStore> appState, QPointer<BotConfigStore> config);

    QCoro::Task<> ownedSyncRun(QPointer<AppStore> appState, QPointer<BotConfigStore> config,
                               bool syncCalendar, bool syncReminders, SyncTrigger trigger,
                               CancellationToken token);
    void own(QCoro::Task<> task);

    KorvelDUPRService m_korvelService;
    LogStore &m_logStore;
    SettingsWindowService &m_settingsWindow;
    AlertService &m_alertPresenter;
    DebugLogService &m_debugLog;
    UserDefaults &m_defaults;
    const Clock &m_clock;
    RandomSource &m_random;
    ClubSignIn &m_signIn;
    SessionFetch &m_sessionFetch;
    StorePhases &m_storePhases;
    BookNowRun &m_bookNow;
    BookMissedRun &m_bookMissed;

    std::vector<QCoro::Task<>> m_runs;
    OwnedTasks m_background;
    int m_activeRuns = 0;
    int m_waitingRuns = 0;
};
