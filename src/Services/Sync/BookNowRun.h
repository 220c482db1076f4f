#pragma once

#include "Models/ConflictCandidate.h"
#include "Models/Session.h"
#include "Platform/RunContext.h"
#include "SessionClassifier/ConflictInput.h"
#include "Stores/BotConfigValues.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class AppStore;
class BookingService;
class BotConfigStore;
class ClubSignIn;
class Clock;
class ConflictPickerService;
class LogStore;
class ReminderSyncService;
class SessionFetch;
class SessionStore;
class SettingsWindowService;

// Book Now: the run from the menu's click to its Booking entry. Main thread only; the engine
// starts each run, owns its task and refreshes the missed state after it.
class BookNowRun
{
public:
    struct Collaborators
    {
        ClubSignIn &signIn;
        SessionFetch &sessionFetch;
        BookingService &bookingExecutor;
        SessionStore &sessionCache;
        ReminderSyncService &reminderSyncService;
        ConflictPickerService &conflictPicker;
        LogStore &logStore;
        SettingsWindowService &settingsWindow;
        const Clock &clock;
    };

    explicit BookNowRun(Collaborators collaborators);
    ~BookNowRun();

    // Sets the booking flag, runs Book Now to its entry and clears the flags while the run still
    // holds them. Reads the settings the run took at its start; the store is only written and
    // shown.
    QCoro::Task<> perform(QPointer<AppStore> appState, QPointer<BotConfigStore> config,
                          RunSettings settings, RunContext context);

private:
    struct State;
    using StatePointer = std::shared_ptr<State>;

    QCoro::Task<> steps(StatePointer run);
    // The home club's bookable sessions, merged with the reservations and the cache.
    QCoro::Task<> gatherBookable(StatePointer run);
    // The pools a side that ignores the weekday schedule picks from.
    void takeIgnoringSchedulePools(State &run, const QList<Session> &schedule,
                                   const QList<Session> &reservations) const;
    // True when the conflict step ended the run itself.
    QCoro::Task<bool> conflictStep(StatePointer run);
    QCoro::Task<> bookConflictPicks(StatePointer run, std::optional<Session> pickedPrev,
                                    std::optional<Session> pickedNext, QString conflictText);
    QCoro::Task<> selectorStep(StatePointer run);
    void endFailed(const StatePointer &run, std::exception_ptr failure);
    static void end(const StatePointer &run);
    static QString contextText(const State &run);
    ConflictInput conflictInput(const Session &session, const QStringList &priorityOrder) const;

    ClubSignIn &m_signIn;
    SessionFetch &m_sessionFetch;
    BookingService &m_bookingExecutor;
    SessionStore &m_sessionCache;
    ReminderSyncService &m_reminderSyncService;
    ConflictPickerService &m_conflictPicker;
    LogStore &m_logStore;
    SettingsWindowService &m_settingsWindow;
    const Clock &m_clock;
};
