#pragma once

#include "Models/ConflictCandidate.h"
#include "Models/Session.h"
#include "Models/VelocourAuth.h"
#include "Platform/OwnedTasks.h"
#include "Platform/RunContext.h"
#include "Services/Booking/BookingService.h"
#include "Services/Network/KorvelDUPRService.h"
#include "Services/Network/VelocourService.h"
#include "Services/Sync/SyncDetail.h"
#include "SessionClassifier/ConflictInput.h"
#include "SessionClassifier/SyncTrigger.h"
#include "Stores/CalendarEventSnapshot.h"
#include "Stores/LogUndoPayload.h"
#include "Stores/ReminderSnapshot.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AlertService;
class AppStore;
class BotConfigStore;
class CalendarSyncService;
class Clock;
class ConflictPickerService;
class DebugLogService;
class KeychainService;
class LogStore;
class RandomSource;
class ReminderSyncService;
class SessionCatalogCacheStore;
class SessionStore;
class SettingsWindowService;
class SleepService;
class UserDefaults;

// The engine of every run that talks to the club service: one sync from its start to its activity
// entry, and the club login, home club and fetching that the booking runs share. Main thread only;
// every awaited step comes back to the main thread before the stores are touched again. The
// engine keeps no run state of its own besides the run tasks it owns.
class SyncService : public QObject
{
    Q_OBJECT
public:
    struct Collaborators
    {
        VelocourService &velocourService;
        CalendarSyncService &calendarSyncService;
        ReminderSyncService &reminderSyncService;
        SessionStore &sessionCache;
        SessionCatalogCacheStore &scheduleCache;
        KorvelDUPRService korvelService;
        LogStore &logStore;
        SettingsWindowService &settingsWindow;
        AlertService &alertPresenter;
        ConflictPickerService &conflictPicker;
        SleepService &sleeper;
        DebugLogService &debugLog;
        // Where the engine reads the platform: the stored login, the preferences, time and chance.
        KeychainService &keychain;
        UserDefaults &defaults;
        const Clock &clock;
        RandomSource &random;
    };

    struct FetchedSessions
    {
        QList<Session> sessions;
        QList<Session> classifiedReservations;
        bool reservationsFetched = false;
        QString gymTZ;
        QStringList summaryLines;
        bool hasWarnings = false;
        QSet<QString> outOfRatingRangeIds;
    };

    using RegistrationDetail = VelocourService::RegistrationDetail;

    struct CapacityLookup
    {
        QMap<QString, RegistrationDetail> details;
        QSet<QString> failedIds;
        QSet<QString> skippedIds;
        std::optional<QString> firstError;
    };

    struct CalendarPhaseResult
    {
        QString summaryLine;
        QList<SyncDetail> detailLines;
        QList<CalendarEventSnapshot> deletedSnapshots;
        QStringList createdEventIds;
        QList<CalendarEventSnapshot> updatedSnapshots;
    };

    struct ReminderPhaseResult
    {
        QString summaryLine;
        QList<SyncDetail> detailLines;
        QList<ReminderSnapshot> deletedSnapshots;
        QStringList createdReminderIds;
        QList<ReminderSnapshot> updatedSnapshots;
        QStringList completedSessionIds;
    };

    // What a store phase changed before it failed, so the entry can still undo it.
    class PhaseFailure : public std::exception
    {
    public:
        PhaseFailure(std::exception_ptr failure, LogUndoPayload lists)
            : cause(std::move(failure))
            , gathered(std::move(lists))
        {}
        const char *what() const noexcept override { return "store phase failed"; }

        std::exception_ptr cause;
        LogUndoPayload gathered;
    };

    using StepReporter = std::function<void(const QString &)>;

    // What the Book Missed picker offers: sessions open now, earliest start first, and the
    // not-yet-open sessions that clash with them, earliest opening first.
    struct MissedCandidatesResult
    {
        QList<ConflictCandidate> candidates;
        QList<ConflictCandidate> upcomingConflicts;
    };

    static constexpr int lookupBatchSize = 6;
    static inline const QString runCategory = QStringLiteral("run");

    explicit SyncService(Collaborators collaborators, QObject *parent = nullptr);
    ~SyncService() override;

    static SyncService &shared();

    VelocourService &velocourService() const { return m_velocourService; }
    CalendarSyncService &calendarSyncService() const { return m_calendarSyncService; }
    ReminderSyncService &reminderSyncService() const { return m_reminderSyncService; }
    SessionStore &sessionCache() const { return m_sessionCache; }
    LogStore &logStore() const { return m_logStore; }
    SleepService &sleeper() const { return m_sleeper; }
    BookingService &bookingExecutor() { return m_bookingExecutor; }

    // kind + "#" + four upper-case hexadecimal digits of a random number below 65,536.
    QString makeRunId(const QString &kind) const;
    // One INFO line: the title, " started; settings:" and the masked settings snapshot.
    void logRunStart(const QString &title, const BotConfigStore &config,
                     const std::optional<QString> &runId) const;
    // "Sync Now (calendar true, reminders false)" and its launch and background forms.
    static QString syncTitle(SyncTrigger trigger, bool syncCalendar, bool syncReminders);

    // Sets the run flags, keeps the run's cancellation in AppStore::syncTask and starts the run
    // task, which the engine owns. A run stopped earlier is let finish before the new one begins.
    void startSync(AppStore &appState, BotConfigStore &config, bool syncCalendar,
                   bool syncReminders, SyncTrigger trigger);
    // True while a run task the engine started has not ended.
    bool hasActiveRuns() const { return m_activeRuns > 0 || m_waitingRuns > 0; }

    // One whole sync; every failure ends in its activity entry, the no-internet alert or the
    // missing-home-club path.
    QCoro::Task<> performSync(QPointer<AppStore> appState, QPointer<BotConfigStore> config,
                              bool syncCalendar, bool syncReminders, SyncTrigger trigger,
                              RunContext context);

    // The DUPR line of the entry; never fails.
    QCoro::Task<QString> runDUPRPhase(QPointer<BotConfigStore> config, QPointer<AppStore> appState,
                                      RunContext context);
    QCoro::Task<VelocourAuth> validAuth(QPointer<BotConfigStore> config, RunContext context);
    QCoro::Task<bool> resolveHomeClub(VelocourAuth auth, QPointer<BotConfigStore> config,
                                      RunContext context);
    void gateOnMissingHomeClub(AppStore &appState, BotConfigStore &config,
                               const std::optional<QString> &runId = std::nullopt);

    QCoro::Task<FetchedSessions> fetchAndMergeSessions(VelocourAuth auth,
                                                       QPointer<BotConfigStore> config,
                                                       QPointer<AppStore> appState,
                                                       StepReporter onStep, RunContext context);
    QCoro::Task<CapacityLookup> fetchCapacityDetails(QList<Session> sessions, VelocourAuth auth,
                                                     RunContext context);
    QCoro::Task<QMap<QString, int>> deriveSizes(QMap<QString, RegistrationDetail> details,
                                                VelocourAuth auth, RunContext context);

    QCoro::Task<CalendarPhaseResult>
    runCalendarPhase(QList<Session> sessions, QList<Session> classifiedReservations,
                     bool reservationsFetched, QString gymTZ, QPointer<BotConfigStore> config,
                     QPointer<AppStore> appState, RunContext context);
    QCoro::Task<ReminderPhaseResult>
    runReminderPhase(QList<Session> sessions, QSet<QString> outOfRatingRangeIds, QString gymTZ,
                     QPointer<BotConfigStore> config, QPointer<AppStore> appState,
                     RunContext context);

    QCoro::Task<> updateMissedState(QPointer<AppStore> appState, QPointer<BotConfigStore> config);

    // Book Now from the menu: sets the flag, keeps the run's cancellation in
    // AppStore::bookNowTask and starts the run, which the engine owns.
    void startBookNow(AppStore &appState, BotConfigStore &config);
    // Binds the run tag "booknow#XXXX", writes the run-start line and runs Book Now to its entry.
    QCoro::Task<> runBookNow(QPointer<AppStore> appState, QPointer<BotConfigStore> config,
                             CancellationToken token);
    // From the sessions in memory and the completed reminders; no request.
    QCoro::Task<MissedCandidatesResult> computeMissedCandidates(QPointer<BotConfigStore> config);
    // Book Missed from the picker: binds the run tag "bookmissed#XXXX", writes the run-start line
    // and starts the run, which the engine owns.
    void startBookMissed(AppStore &appState, BotConfigStore &config, QStringList selectedIds,
                         QStringList waitForIds);
    // Books the ticked open sessions, then waits for each ticked upcoming one; one entry.
    QCoro::Task<> performBookMissed(QPointer<AppStore> appState, QPointer<BotConfigStore> config,
                                    QStringList selectedIds, QStringList waitForIds,
                                    RunContext context);
    static QString conflictLog(const QList<Session> &prev, const QList<Session> &next,
                               const std::optional<Session> &pickedPrev,
                               const std::optional<Session> &pickedNext);
    // Fire-and-forget work still running (missed-state refreshes, Book Now runs).
    int backgroundTasks() const { return m_background.running(); }

    static QString describe(std::exception_ptr error);
    static QString shortError(std::exception_ptr error);
    static QString step(const QString &context);
    static void setProgress(AppStore &appState, double value);

    // Each line paired with the club of the same index, as many as the shorter list.
    static QList<SyncDetail> clubDetails(const QStringList &details, const QStringList &clubs);
    static bool isNotConnected(std::exception_ptr error);
    // A missing store permission ends a phase before it touched its change lists.
    static bool isNoPermission(std::exception_ptr error);
    static bool isStopped(std::exception_ptr error);

Q_SIGNALS:
    void runEnded();

private:
    struct OtherClub
    {
        int id = 0;
        QString location;
        QString timezone;
    };
    struct ClubAnswer
    {
        OtherClub club;
        QList<Session> sessions;
        std::exception_ptr error;
    };
    struct CapacityAnswer
    {
        QString id;
        std::optional<RegistrationDetail> detail;
        std::exception_ptr error;
    };
    struct CountAnswer
    {
        QString id;
        std::optional<int> count;
    };
    class PhaseTimer;
    static int bestEffort(const std::function<int()> &operation);
    struct Run;
    using RunPointer = std::shared_ptr<Run>;

    QCoro::Task<> runSteps(RunPointer run, bool syncCalendar, bool syncReminders);
    QCoro::Task<> endFailed(RunPointer run, std::exception_ptr failure);
    void finishComplete(const RunPointer &run);
    void showProgress(const RunPointer &run, const QString &step);
    QStringList detailSections(const Run &run) const;

    struct BookNowRun;
    using BookNowPointer = std::shared_ptr<BookNowRun>;
    struct BookMissedRun;
    using BookMissedPointer = std::shared_ptr<BookMissedRun>;

    QCoro::Task<> performBookNow(QPointer<AppStore> appState, QPointer<BotConfigStore> config,
                                 RunContext context);
    QCoro::Task<> bookNowSteps(BookNowPointer run);
    // True when the conflict step ended the run itself.
    QCoro::Task<bool> bookNowConflictStep(BookNowPointer run);
    QCoro::Task<> bookNowSelectorStep(BookNowPointer run);
    void endBookNowFailed(const BookNowPointer &run, std::exception_ptr failure);
    void endBookNow(const BookNowPointer &run);
    QString bookNowContext(const BookNowRun &run) const;
    ConflictInput conflictInput(const Session &session, const QStringList &priorityOrder) const;
    QCoro::Task<> bookMissedSteps(BookMissedPointer run);
    QCoro::Task<> bookMissedNow(BookMissedPointer run, Session session);
    QCoro::Task<> bookMissedWaited(BookMissedPointer run, Session session);
    void refreshMissedStateLater(QPointer<AppStore> appState, QPointer<BotConfigStore> config);

    QCoro::Task<> ownedSyncRun(QPointer<AppStore> appState, QPointer<BotConfigStore> config,
                               bool syncCalendar, bool syncReminders, SyncTrigger trigger,
                               CancellationToken token);
    void own(QCoro::Task<> task);

    QCoro::Task<ClubAnswer> fetchClub(OtherClub club, VelocourAuth auth, QDateTime start,
                                      QDateTime end, RunContext context);
    QCoro::Task<CapacityAnswer> fetchDetail(QString id, VelocourAuth auth, RunContext context);
    QCoro::Task<CountAnswer> fetchCount(QString id, VelocourAuth auth, RunContext context);
    QList<OtherClub> otherClubs(const BotConfigStore &config, const QString &homeZone) const;
    QList<Session> classify(QList<Session> reservations, double singles, double doubles) const;

    VelocourService &m_velocourService;
    CalendarSyncService &m_calendarSyncService;
    ReminderSyncService &m_reminderSyncService;
    SessionStore &m_sessionCache;
    SessionCatalogCacheStore &m_scheduleCache;
    KorvelDUPRService m_korvelService;
    LogStore &m_logStore;
    SettingsWindowService &m_settingsWindow;
    AlertService &m_alertPresenter;
    ConflictPickerService &m_conflictPicker;
    SleepService &m_sleeper;
    DebugLogService &m_debugLog;
    KeychainService &m_keychain;
    UserDefaults &m_defaults;
    const Clock &m_clock;
    RandomSource &m_random;
    BookingService m_bookingExecutor;

    std::vector<QCoro::Task<>> m_runs;
    OwnedTasks m_background;
    int m_activeRuns = 0;
    int m_waitingRuns = 0;
};
