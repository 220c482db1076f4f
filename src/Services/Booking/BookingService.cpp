/*
 * Books sessions at their opening and records what came of it. waitAndBook() runs a countdown,
 * sleeps until the moment, opening the connection shortly before, and books through bookSession(),
 * which renews a refused login once around registerOnce(). finishBooking() writes one log entry
 * for the results and may start a reminder sync. The bookings share m_moments: waitAndBook() holds
 * its moment there, and cache writes and the sync wait until no held moment is near. Work that is
 * not awaited runs in m_background.
 */
#include "Services/Booking/BookingService.h"

#include "Platform/Clock.h"
#include "Platform/DebugLogService.h"
#include "Services/Booking/BookNowContextService.h"
#include "Services/Booking/BookingCountdown.h"
#include "Services/Booking/BookingResultText.h"
#include "Services/Booking/SleepService.h"
#include "Services/EventStore/ReminderSyncService.h"
#include "Services/EventStore/ReminderSyncSettings.h"
#include "Services/Network/URLError.h"
#include "Services/Network/VCError.h"
#include "Services/Network/VelocourService.h"
#include "Stores/AppStore.h"
#include "Stores/LogStore.h"
#include "Stores/SessionStore.h"

#include <QCoroTimer>
#include <QTimer>

#include <memory>

namespace {

// Well inside the time curl keeps an idle connection, and long enough for a slow handshake to end
// before the moment.
constexpr qint64 warmLeadMs = 3000;

bool wantsWaitlist(const Session &session)
{
    return session.cta == QLatin1String("Waitlist") && !session.booked;
}

} // namespace

BookingService::BookingService(VelocourService &velocourService, SessionStore &sessionCache,
                               ReminderSyncService &reminderSyncService, LogStore &logStore,
                               SleepService &sleeper, KeychainService &keychain,
                               UserDefaults &defaults, const Clock &clock,
                               DebugLogService &debugLog)
    : m_velocourService(velocourService)
    , m_sessionCache(sessionCache)
    , m_reminderSyncService(reminderSyncService)
    , m_logStore(logStore)
    , m_sleeper(sleeper)
    , m_keychain(keychain)
    , m_defaults(defaults)
    , m_clock(clock)
    , m_debugLog(debugLog)
    , m_moments(clock)
    , m_background([&debugLog](const QString &what, const QString &error) {
        // Background tasks are not awaited by the code that starts them, so their errors are
        // reported here. The log is captured by reference and must outlive the tasks.
        debugLog.log(DebugLogService::Level::warning, QStringLiteral("booking"),
                     what + QStringLiteral(" ended with an error: ") + error);
    })
{}

// Rethrowing is how the type behind an exception_ptr is found. HTTP 401 asks for a new login and
// 503 for a pause, while 404, other kinds of VCError and other exceptions are not retried.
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

// Fetches at most twice: the first failure decides what is done before the second try, whose error
// goes to the caller. The arguments are taken by value because they must outlive the suspensions.
QCoro::Task<QList<Session>>
BookingService::fetchReservationsWithRetry(VelocourAuth auth, RunSettings settings, QString gymTZ,
                                           QDateTime start, QDateTime end, RunContext context)
{
    // C++ allows no co_await inside a catch handler, so the error is kept and dealt with after it.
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
        // The refused login is cleared before a new one is asked for, so it does not stay behind
        // when there are no settings or the login fails.
        VelocourAuth::clear(m_keychain, m_defaults);
        if (!settings)
            throw CancellationError();
        const QString email = settings->velocourEmail;
        const QString password = settings->velocourPassword;
        auth = co_await m_velocourService.login(email, password, context);
        break;
    }
    case Retry::afterPause:
        const QDateTime pauseEnds = m_clock.now().addSecs(1);
        co_await m_sleeper.sleep(pauseEnds, context.cancellation);
        break;
    }
    co_return co_await m_velocourService.fetchAndParseReservations(auth, gymTZ, start, end,
                                                                   context);
}

// Narrower than retryFor(): bookSession() registers again only after a 401. A 5xx is passed on, as
// it does not tell whether the registration was taken.
bool BookingService::isRefusedLogin(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const VCError &vcError) {
        return vcError.kind() == VCError::Kind::httpError && vcError.status() == 401;
    } catch (...) {
        return false;
    }
}

// Calls registerOnce() at most twice, the second time with a renewed login. That second call is
// outside the try block, so another 401 goes to the caller instead of starting a new round.
QCoro::Task<BookingService::BookingResult> BookingService::bookSession(Session session,
                                                                       VelocourAuth auth,
                                                                       RunSettings settings,
                                                                       RunContext context)
{
    std::exception_ptr failure;
    try {
        co_return co_await registerOnce(session, auth, settings, context);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!isRefusedLogin(failure))
        std::rethrow_exception(failure);
    VelocourAuth::clear(m_keychain, m_defaults);
    if (!settings)
        throw CancellationError();
    const QString email = settings->velocourEmail;
    const QString password = settings->velocourPassword;
    const VelocourAuth renewed = co_await m_velocourService.login(email, password, context);
    co_return co_await registerOnce(session, renewed, settings, context);
}

// A registration whose answer was lost on the way may have been accepted all the same. Sending
// it again could book twice; the member's reservations tell what happened.
QCoro::Task<BookingService::BookingResult> BookingService::registerOnce(Session session,
                                                                        VelocourAuth auth,
                                                                        RunSettings settings,
                                                                        RunContext context)
{
    std::exception_ptr failure;
    // Only a transport error is looked into here; a VCError such as a 401 passes through to
    // bookSession(), which can renew the login.
    try {
        const bool waitlist = wantsWaitlist(session);
        co_return co_await m_velocourService.registerSession(auth, session, waitlist, context);
    } catch (const URLError &error) {
        if (error.code() == URLError::Code::cancelled)
            throw;
        failure = std::current_exception();
    }
    if (!settings)
        std::rethrow_exception(failure);
    std::optional<BookingResult> held;
    // Unless the run is cancelled, errors of this lookup are swallowed, so a 401 from it cannot
    // reach bookSession() and make it register a second time.
    try {
        const QString zone = settings->homeTimezone;
        const QDateTime from = session.startDate().addDays(-1);
        const QDateTime to = session.endDate().addDays(1);
        const QList<Session> reservations =
            co_await m_velocourService.fetchAndParseReservations(auth, zone, from, to, context);
        held = heldReservation(reservations, session.id);
    } catch (...) {
        // The registration's own error is the one to report.
        if (context.cancellation.isCancelled())
            throw;
    }
    if (!held)
        std::rethrow_exception(failure);
    co_return *held;
}

// No value means that the session is not among the reservations. A waitlist position of 1 or more
// is a waitlist place; a missing or zero position counts as booked.
std::optional<BookingService::BookingResult>
BookingService::heldReservation(const QList<Session> &reservations, const QString &sessionId)
{
    for (const Session &reservation : reservations) {
        if (reservation.id != sessionId)
            continue;
        return reservation.waitlistPosition.value_or(0) > 0 ? BookingResult::waitlisted(0)
                                                            : BookingResult::booked(0);
    }
    return std::nullopt;
}

QCoro::Task<BookingService::Result>
BookingService::waitAndBook(Session session, VelocourAuth auth, QPointer<AppStore> appState,
                            QDateTime waitUntil, RunSettings settings, RunContext context)
{
    // The countdown reaches zero at the opening; the booking goes 2 s later. Destroying the
    // timer stops it on every way out of this call.
    const QDateTime target = waitUntil.addSecs(-2);
    auto countdown = std::make_unique<QTimer>();
    countdown->setInterval(1000);
    countdown->setTimerType(Qt::PreciseTimer);
    const Clock &clock = m_clock;
    // The timer is also the context object, so the connection ends with it. appState is a guarded
    // pointer that turns null if the store is destroyed during the wait.
    QObject::connect(
        countdown.get(), &QTimer::timeout, countdown.get(), [appState, target, &clock] {
            if (appState) {
                // The division keeps the fraction: 1500 ms left gives 1.5, which the label cuts to
                // "Booking in 0:01…". From zero on it reads "Booking now…".
                appState->setBookNowCountdown(
                    countdownLabel(static_cast<double>(clock.now().msecsTo(target)) / 1000.0));
            }
        });
    countdown->start();
    // Held before the sleep, so that writes of other bookings see this moment coming. If the sleep
    // or the booking throws, the hold's destructor lets it go.
    BookingMoments::Hold due = m_moments.hold(waitUntil);
    co_await sleepWarming(waitUntil, auth, context);
    const BookingResult result = co_await bookSession(session, auth, settings, context);
    // Let go before clear() below: the moment would otherwise count for up to a second after the
    // opening, and this booking would wait for itself.
    due.release();
    // What the booking writes, here and in the run's entry after it, waits for the bookings due
    // next.
    co_await m_moments.clear(BookingMoments::writeMargin);
    if (BookingResultText::countsAsBooked(result))
        co_await markBooked(session.id);
    co_return Result{session, result};
}

// With an opening at 12:00:00 the connection is opened at 11:59:57. A call at 11:59:58 skips that
// and only sleeps the remaining 2 s.
QCoro::Task<> BookingService::sleepWarming(QDateTime moment, VelocourAuth auth, RunContext context)
{
    // A booking that starts within the lead follows the run's own requests, which left the
    // connection open.
    const QDateTime warmAt = moment.addMSecs(-warmLeadMs);
    if (m_clock.now() < warmAt) {
        co_await m_sleeper.sleep(warmAt, context.cancellation);
        // Not awaited: a slow answer must not hold the booking past its moment.
        m_background.start(warmConnection(auth, context),
                           QStringLiteral("Opening the connection before a booking"));
    }
    co_await m_sleeper.sleep(moment, context.cancellation);
}

QCoro::Task<> BookingService::warmConnection(VelocourAuth auth, RunContext context)
{
    // The run may stop; the request is short and leaves the connection open either way.
    const RunContext warming{context.runId, RequestLane::foreground, CancellationToken()};
    co_await m_velocourService.openConnection(auth, warming);
}

// The cache is marked before the reminder is awaited, so the session is already marked as booked
// if that step is slow or fails.
QCoro::Task<> BookingService::markBooked(QString sessionId, bool completeReminder)
{
    co_await m_moments.clear(BookingMoments::writeMargin);
    m_sessionCache.markBooked(sessionId);
    if (completeReminder)
        co_await m_reminderSyncService.markCompleted(sessionId);
}

QString BookingService::countdownLabel(double remaining)
{
    return BookingCountdown::label(remaining);
}

void BookingService::finishBooking(const Finish &finish)
{
    const QDateTime now = m_clock.now();
    std::optional<QString> context;
    if (!finish.all.isEmpty()) {
        context = BookNowContextService::message({.from = finish.all,
                                                  .completedIds = finish.completedIds,
                                                  .now = now,
                                                  .prevPool = finish.contextPrevPool,
                                                  .nextPool = finish.contextNextPool});
    }
    const BookingResultText::Entry entry =
        BookingResultText::entry({.results = finish.results,
                                  .conflictContext = finish.conflictContext,
                                  .contextText = context,
                                  .successSummary = finish.successSummary,
                                  .failureSummary = finish.failureSummary});
    m_logStore.add(
        LogEntry::make(now, LogCategory::booking, entry.summary, entry.output, entry.success),
        finish.runId);

    // The sync needs the settings, the zone and at least one booked session; the log entry above
    // is written in any case.
    if (!finish.settings || !finish.gymTZ || !entry.success)
        return;
    QSet<QString> bookedIds;
    for (const Result &result : finish.results) {
        if (BookingResultText::countsAsBooked(result.second))
            bookedIds.insert(result.first.id);
    }
    QList<Session> sessions;
    for (Session session : finish.all) {
        // Unbooked sessions that have begun are dropped and booked ones stay: at 10:00 an unbooked
        // 9:30 session goes, a booked one is kept.
        if (!session.booked && session.startDate() <= now)
            continue;
        session.booked = session.booked || bookedIds.contains(session.id);
        sessions.append(session);
    }
    // The new token does not belong to the run, so cancelling the run does not cancel the sync;
    // the run id still ties the two together.
    m_background.start(syncRemindersAfterBooking(
                           sessions, finish.settings, *finish.gymTZ,
                           RunContext{finish.runId, RequestLane::foreground, CancellationToken()}),
                       QStringLiteral("The reminder sync after a booking"));
}

QCoro::Task<> BookingService::syncRemindersAfterBooking(QList<Session> sessions,
                                                        RunSettings settings, QString gymTZ,
                                                        RunContext context)
{
    // The task runs later, once no booking is near, with the settings of the run that booked.
    const std::chrono::milliseconds noTime(0);
    // A QCoro task starts running as soon as it is called. Even a zero wait goes through the event
    // loop, so finishBooking() can return before the sync does its work.
    co_await QCoro::sleepFor(noTime);
    // This margin is wider than the one for writes: a moment 1.5 s away holds back the sync but
    // not markBooked().
    co_await m_moments.clear(BookingMoments::deferrableMargin);
    // Only the run's sessions are given, so the sweep stays off: it would take every other
    // reminder of the program for a stale one, with no entry to undo it.
    ReminderSyncService::SyncOptions options = ReminderSyncSettings::options(*settings, gymTZ);
    options.sweep = false;
    co_await m_reminderSyncService.sync(sessions, options, context);
}
