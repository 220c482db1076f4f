#pragma once

#include "Models/ConflictCandidate.h"
#include "Models/Session.h"
#include "Platform/RunContext.h"
#include "Stores/BotConfigValues.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <memory>

class AppStore;
class BookingService;
class BotConfigStore;
class ClubSignIn;
class Clock;
class LogStore;
class RandomSource;
class ReminderSyncService;
class SessionFetch;
class SessionStore;
class SettingsWindowService;
class SleepService;

// Book Missed: whether the menu offers it, the picker's candidates, and the run that books the
// member's choice. Main thread only; the engine starts each run, owns its task and refreshes the
// missed state after it.
class BookMissedRun
{
public:
    struct Collaborators
    {
        ClubSignIn &signIn;
        SessionFetch &sessionFetch;
        BookingService &bookingExecutor;
        SessionStore &sessionCache;
        ReminderSyncService &reminderSyncService;
        LogStore &logStore;
        SettingsWindowService &settingsWindow;
        SleepService &sleeper;
        const Clock &clock;
        RandomSource &random;
    };

    // What the picker offers: sessions open now, earliest start first, and the not-yet-open
    // sessions that clash with them, earliest opening first.
    struct Candidates
    {
        QList<ConflictCandidate> candidates;
        QList<ConflictCandidate> upcomingConflicts;
    };

    explicit BookMissedRun(Collaborators collaborators);
    ~BookMissedRun();

    // From the cached sessions and the completed reminders, no request: whether missed sessions
    // wait, else when the next one opens.
    QCoro::Task<> updateMissedState(QPointer<AppStore> appState, RunSettings settings);
    // From the sessions in memory and the completed reminders; no request.
    QCoro::Task<Candidates> candidates(RunSettings settings);
    // Books the ticked open sessions, then waits for each ticked upcoming one; one entry. Reads
    // the settings the run took at its start; the store is only written and shown.
    QCoro::Task<> perform(QPointer<AppStore> appState, QPointer<BotConfigStore> config,
                          RunSettings settings, QStringList selectedIds, QStringList waitForIds,
                          RunContext context);

private:
    struct State;
    using StatePointer = std::shared_ptr<State>;

    QCoro::Task<> steps(StatePointer run);
    // The home club's missed pool, merged with the reservations and the cache.
    QCoro::Task<> gatherWorking(StatePointer run);
    QCoro::Task<> bookTicked(StatePointer run);
    QCoro::Task<> waitForTicked(StatePointer run);
    QCoro::Task<> bookAtOnce(StatePointer run, Session session);
    QCoro::Task<> bookWhenOpen(StatePointer run, Session session);
    // "Next: … opens in …" for the earliest opening still ahead, else nothing.
    static void setNextOpening(AppStore &appState, const QList<Session> &pool,
                               const QSet<QString> &completed, const QDateTime &now);

    ClubSignIn &m_signIn;
    SessionFetch &m_sessionFetch;
    BookingService &m_bookingExecutor;
    SessionStore &m_sessionCache;
    ReminderSyncService &m_reminderSyncService;
    LogStore &m_logStore;
    SettingsWindowService &m_settingsWindow;
    SleepService &m_sleeper;
    const Clock &m_clock;
    RandomSource &m_random;
};
