#pragma once

#include "Models/Session.h"
#include "Models/VelocourAuth.h"
#include "Platform/RunContext.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>

class BotConfigStore;
class Clock;
class KeychainService;
class LogStore;
class ReminderSyncService;
class SessionStore;
class SleepService;
class UserDefaults;
class VelocourService;

// Books sessions for Book Now and Book Missed and reads the member's reservations for every run
// that needs them. It shares the engine's club client, session cache, reminder sync, activity log
// and sleeper; the stored login lives in the keychain and the user defaults.
class BookingService
{
public:
    BookingService(VelocourService &velocourService, SessionStore &sessionCache,
                   ReminderSyncService &reminderSyncService, LogStore &logStore,
                   SleepService &sleeper, KeychainService &keychain, UserDefaults &defaults,
                   const Clock &clock);

    VelocourService &velocourService() const { return m_velocourService; }
    SessionStore &sessionCache() const { return m_sessionCache; }
    ReminderSyncService &reminderSyncService() const { return m_reminderSyncService; }
    LogStore &logStore() const { return m_logStore; }
    SleepService &sleeper() const { return m_sleeper; }

    // Retries once: after a new sign-in when the login was refused (401), or after a pause of one
    // second when the server failed (500 and above). Every other error reaches the caller.
    QCoro::Task<QList<Session>> fetchReservationsWithRetry(VelocourAuth auth,
                                                           QPointer<BotConfigStore> config,
                                                           QString gymTZ, QDateTime start,
                                                           QDateTime end, RunContext context);

private:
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
};
