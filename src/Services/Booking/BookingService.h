#pragma once

#include "Models/Session.h"
#include "Models/VelocourAuth.h"
#include "Platform/OwnedTasks.h"
#include "Platform/RunContext.h"
#include "Services/Booking/BookingMoments.h"
#include "Services/Network/VelocourService.h"
#include "Stores/BotConfigValues.h"

#include <QSet>

#include <functional>
#include <optional>
#include <utility>

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>

class AppStore;
class Clock;
class DebugLogService;
class KeychainService;
class LogStore;
class ReminderSyncService;
class SessionStore;
class SleepService;
class UserDefaults;

// Books sessions for Book Now and Book Missed and reads the member's reservations for every run
// that needs them. It shares the engine's club client, session cache, reminder sync, activity log
// and sleeper; the stored login lives in the keychain and the user defaults.
class BookingService
{
public:
    using BookingResult = VelocourService::BookingResult;
    using Result = std::pair<Session, BookingResult>;

    // What one run hands over for its Booking entry.
    struct Finish
    {
        QList<Result> results = {};
        // The sessions the run considered.
        QList<Session> all = {};
        QSet<QString> completedIds = {};
        // Absent: `all`.
        std::optional<QList<Session>> contextPrevPool = std::nullopt;
        std::optional<QList<Session>> contextNextPool = std::nullopt;
        std::optional<QString> conflictContext = std::nullopt;
        // Both needed for the reminder sync after a booking.
        RunSettings settings = {};
        std::optional<QString> gymTZ = std::nullopt;
        std::function<QString(int)> successSummary = {};
        std::optional<QString> failureSummary = std::nullopt;
        std::optional<QString> runId = std::nullopt;
    };

    BookingService(VelocourService &velocourService, SessionStore &sessionCache,
                   ReminderSyncService &reminderSyncService, LogStore &logStore,
                   SleepService &sleeper, KeychainService &keychain, UserDefaults &defaults,
                   const Clock &clock, DebugLogService &debugLog);

    VelocourService &velocourService() const { return m_velocourService; }
    SessionStore &sessionCache() const { return m_sessionCache; }
    ReminderSyncService &reminderSyncService() const { return m_reminderSyncService; }
    LogStore &logStore() const { return m_logStore; }
    SleepService &sleeper() const { return m_sleeper; }
    // The moments the waiting bookings are due at; work that can wait stays clear of them.
    BookingMoments &moments() { return m_moments; }

    // Retries once: after a new sign-in when the login was refused (401), or after a pause of one
    // second when the server failed (500 and above). Every other error reaches the caller.
    QCoro::Task<QList<Session>> fetchReservationsWithRetry(VelocourAuth auth, RunSettings settings,
                                                           QString gymTZ, QDateTime start,
                                                           QDateTime end, RunContext context);

    // One attempt, with one new sign-in when the login was refused (401). After a transport
    // error the registration is not sent again: a session found among the reservations counts as
    // booked or waitlisted.
    QCoro::Task<BookingResult> bookSession(Session session, VelocourAuth auth, RunSettings settings,
                                           RunContext context);
    // Shows the countdown from the next second on, waits until `waitUntil` (opening the
    // connection to the club a few seconds before), books and marks a booking locally once no
    // other booking is due within a second. Throws CancellationError when the run is stopped
    // during the wait.
    QCoro::Task<Result> waitAndBook(Session session, VelocourAuth auth, QPointer<AppStore> appState,
                                    QDateTime waitUntil, RunSettings settings, RunContext context);
    // Marks the session booked in the cache, then completes its reminder when asked; both wait
    // until no booking is due within a second.
    QCoro::Task<> markBooked(QString sessionId, bool completeReminder = true);
    static QString countdownLabel(double remaining);
    // Writes the run's Booking entry; after a booking, syncs the reminders of the run's sessions
    // in the background.
    void finishBooking(const Finish &finish);
    // Background work still running (the reminder syncs after bookings).
    int backgroundTasks() const { return m_background.running(); }

private:
    // Sleeps until a few seconds before `moment` and opens the connection to the club then, so
    // that the registration finds it open.
    QCoro::Task<> sleepWarming(QDateTime moment, VelocourAuth auth, RunContext context);
    QCoro::Task<> warmConnection(VelocourAuth auth, RunContext context);
    QCoro::Task<> syncRemindersAfterBooking(QList<Session> sessions, RunSettings settings,
                                            QString gymTZ, RunContext context);
    QCoro::Task<BookingResult> registerOnce(Session session, VelocourAuth auth,
                                            RunSettings settings, RunContext context);
    static std::optional<BookingResult> heldReservation(const QList<Session> &reservations,
                                                        const QString &sessionId);
    static bool isRefusedLogin(std::exception_ptr error);

    enum class Retry
    {
        none,
        signInAgain,
        afterPause
    };
    static Retry retryFor(std::exception_ptr error);

    VelocourService &m_velocourService;
    SessionStore &m_sessionCache;
    ReminderSyncService &m_reminderSyncService;
    LogStore &m_logStore;
    SleepService &m_sleeper;
    KeychainService &m_keychain;
    UserDefaults &m_defaults;
    const Clock &m_clock;
    DebugLogService &m_debugLog;
    BookingMoments m_moments;
    OwnedTasks m_background;
};
