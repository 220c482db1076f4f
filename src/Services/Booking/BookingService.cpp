#include "Services/Booking/BookingService.h"

#include "Platform/Clock.h"
#include "Services/Network/VCError.h"
#include "Services/Network/VelocourService.h"
#include "Services/Sync/SleepService.h"
#include "Stores/BotConfigStore.h"

BookingService::BookingService(VelocourService &velocourService, SessionStore &sessionCache,
                               ReminderSyncService &reminderSyncService, LogStore &logStore,
                               SleepService &sleeper, KeychainService &keychain,
                               UserDefaults &defaults, const Clock &clock)
    : m_velocourService(velocourService)
    , m_sessionCache(sessionCache)
    , m_reminderSyncService(reminderSyncService)
    , m_logStore(logStore)
    , m_sleeper(sleeper)
    , m_keychain(keychain)
    , m_defaults(defaults)
    , m_clock(clock)
{}

BookingService::Retry BookingService::retryFor(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const VCError &vcError) {
        if (vcError.kind() != VCError::Kind::httpError)
            return Retry::none;
        if (vcError.status() == 401)
            return Retry::signInAgain;
        return vcError.status() >= 500 ? Retry::afterPause : Retry::none;
    } catch (...) {
        return Retry::none;
    }
}

QCoro::Task<QList<Session>>
BookingService::fetchReservationsWithRetry(VelocourAuth auth, QPointer<BotConfigStore> config,
                                           QString gymTZ, QDateTime start, QDateTime end,
                                           RunContext context)
{
    std::exception_ptr failure;
    try {
        co_return co_await m_velocourService.fetchAndParseReservations(auth, gymTZ, start, end,
                                                                       context);
    } catch (...) {
        failure = std::current_exception();
    }
    switch (retryFor(failure)) {
    case Retry::none:
        std::rethrow_exception(failure);
    case Retry::signInAgain: {
        VelocourAuth::clear(m_keychain, m_defaults);
        if (!config)
            throw CancellationError();
        auth = co_await m_velocourService.login(config->velocourEmail(), config->velocourPassword(),
                                                context);
        break;
    }
    case Retry::afterPause:
        co_await m_sleeper.sleep(m_clock.now().addSecs(1), context.cancellation);
        break;
    }
    co_return co_await m_velocourService.fetchAndParseReservations(auth, gymTZ, start, end,
                                                                   context);
}
