/*
 * Sessions that were not booked when they opened are found here, offered for selection and then
 * booked in one run. Two read-only paths work from the session cache: one updates the missed flag
 * and the "Next:" text in the app state, the other builds the lists to choose from. The run itself
 * signs in, settles the home club, fetches fresh sessions, books the ticked ones, waits for those
 * not yet open and reports all results together. Its steps share one state object, and since the
 * stores can vanish during any wait, they are checked again after awaits before being used.
 */
#include "Services/Sync/BookMissedRun.h"

#include "Platform/CancellationToken.h"
#include "Platform/Clock.h"
#include "Platform/IcuDateTime.h"
#include "Platform/LocalizedError.h"
#include "Platform/RandomSource.h"
#include "Services/Booking/BookingConversions.h"
#include "Services/Booking/BookingResultText.h"
#include "Services/Booking/BookingService.h"
#include "Services/Booking/SleepService.h"
#include "Services/EventStore/ReminderSyncService.h"
#include "Services/Network/Cancellation.h"
#include "Services/Network/VelocourService.h"
#include "Services/Sync/ClubSignIn.h"
#include "Services/Sync/RunErrorText.h"
#include "Services/Sync/SessionFetch.h"
#include "Services/Sync/SessionFilterService.h"
#include "Services/Sync/SettingsWindowService.h"
#include "SessionClassifier/BookMissedSelector.h"
#include "SessionClassifier/LogSummary.h"
#include "Stores/AppStore.h"
#include "Stores/BotConfigStore.h"
#include "Stores/LogStore.h"
#include "Stores/SessionStore.h"

#include <algorithm>

namespace {

constexpr int upcomingWindowHours = 190;
const QString fallbackZone = QStringLiteral("America/New_York");

// The match is exact and case-sensitive; a session with any other call to action is not bookable
// for the missed state or the next opening.
bool isBookingCall(const Session &session)
{
    return session.cta == QLatin1String("Register") || session.cta == QLatin1String("Reserve") ||
           session.cta == QLatin1String("Waitlist");
}

// A session without an opening counts as the most distant one.
bool opensEarlier(const Session &a, const Session &b)
{
    // Two sessions without an opening compare as equal, as std::stable_sort requires of its
    // comparison, and so keep their relative order.
    const std::optional<QDateTime> first = a.bookingOpensDate();
    const std::optional<QDateTime> second = b.bookingOpensDate();
    return first && (!second || *first < *second);
}

QList<MissableSession> missables(const QList<Session> &sessions)
{
    QList<MissableSession> list;
    for (const Session &session : sessions)
        list.append(BookingConversions::missable(session));
    return list;
}

QSet<QString> idsOf(const QList<MissableSession> &sessions)
{
    QSet<QString> ids;
    for (const MissableSession &session : sessions)
        ids.insert(session.id);
    return ids;
}

} // namespace

// What one Book Missed run keeps from its start to its entry.
struct BookMissedRun::State
{
    // QPointers turn null when their object is destroyed, which can happen while a step is
    // suspended; call ensureAlive() after an await before dereferencing them.
    QPointer<AppStore> appState;
    QPointer<BotConfigStore> config;
    RunSettings settings;
    RunContext context;
    QStringList selectedIds;
    QStringList waitForIds;
    VelocourAuth auth;
    QString gymTZ = fallbackZone;
    QList<Session> working;
    QList<BookingService::Result> results;

    void ensureAlive() const
    {
        // Thrown as a cancellation, so perform() ends the run without a log entry and without
        // opening the settings.
        if (!appState || !config)
            throw CancellationError();
    }

    // A booking that threw is a failed result of the run; a cancellation ends the run instead.
    void recordOutcome(const Session &session, const std::exception_ptr &failure)
    {
        // Only failures are added here; the caller has already appended a successful result. The
        // stores are checked last, so the outcome is recorded even when the run then ends.
        if (failure) {
            if (Cancellation::isCancellation(failure))
                std::rethrow_exception(failure);
            results.append(
                {session, BookingService::BookingResult::failed(RunErrorText::ownText(failure))});
        }
        ensureAlive();
    }
};

BookMissedRun::BookMissedRun(Collaborators collaborators)
    : m_signIn(collaborators.signIn)
    , m_sessionFetch(collaborators.sessionFetch)
    , m_bookingExecutor(collaborators.bookingExecutor)
    , m_sessionCache(collaborators.sessionCache)
    , m_reminderSyncService(collaborators.reminderSyncService)
    , m_logStore(collaborators.logStore)
    , m_settingsWindow(collaborators.settingsWindow)
    , m_sleeper(collaborators.sleeper)
    , m_clock(collaborators.clock)
    , m_random(collaborators.random)
{}

BookMissedRun::~BookMissedRun() = default;

// The cache is read before the await and the clock after it, so openings are judged by the time at
// which the completed ids are known.
QCoro::Task<> BookMissedRun::updateMissedState(QPointer<AppStore> appState, RunSettings settings)
{
    const QList<Session> cached = m_sessionCache.all();
    const QSet<QString> completed = co_await m_reminderSyncService.completedSessionIds();
    if (!appState || !settings)
        co_return;
    const QList<Session> pool = SessionFilterService::missedPool(cached, *settings);
    const QDateTime now = m_clock.now();
    QList<MissableSession> missables;
    QList<MissableSession> booked;
    for (const Session &session : pool) {
        // Session timestamps are in milliseconds and the division drops the fraction:
        // 1700000000999 becomes second 1700000000. An already booked session is never bookable
        // here, whatever its call to action says.
        MissableSession missable{
            session.id,
            session.bookingOpensDate(),
            QDateTime::fromSecsSinceEpoch(session.startTimestamp / 1000, Qt::UTC),
            QDateTime::fromSecsSinceEpoch(session.endTimestamp / 1000, Qt::UTC),
            isBookingCall(session) && !session.booked,
            session.booked};
        if (session.booked)
            booked.append(missable);
        missables.append(std::move(missable));
    }
    const QList<MissableSession> candidates = BookMissedSelector::candidates(
        missables, booked, completed, now, settings->bookMissedAllowBackToBack,
        settings->bookMissedMinBreakMinutes);
    appState->setHasMissedSessions(!candidates.isEmpty());
    // The next-opening text is shown only when nothing can be booked now, so a text left from an
    // earlier update has to be cleared here.
    if (!candidates.isEmpty()) {
        appState->setMissedSessionsNextETA(std::nullopt);
        co_return;
    }
    setNextOpening(*appState, pool, completed, now);
}

void BookMissedRun::setNextOpening(AppStore &appState, const QList<Session> &pool,
                                   const QSet<QString> &completed, const QDateTime &now)
{
    // Points into pool, which stays unchanged for the whole call; do not keep it beyond that.
    const Session *next = nullptr;
    std::optional<QDateTime> nextOpening;
    for (const Session &session : pool) {
        const std::optional<QDateTime> opens = session.bookingOpensDate();
        if (completed.contains(session.id) || !isBookingCall(session) || session.booked || !opens ||
            *opens <= now)
            continue;
        // The strict comparison lets the first session in pool order win when two open at the same
        // moment.
        if (!nextOpening || *opens < *nextOpening) {
            next = &session;
            nextOpening = opens;
        }
    }
    if (!next) {
        appState.setMissedSessionsNextETA(std::nullopt);
        return;
    }
    // Whole minutes, rounded down: 7500 seconds give "in 2h 5m", 3540 give "in 59m", and anything
    // under a minute gives "in 0m".
    const qint64 seconds = now.secsTo(*nextOpening);
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    const QString time = hours >= 1 ? QStringLiteral("in %1h %2m").arg(hours).arg(minutes)
                                    : QStringLiteral("in %1m").arg(minutes);
    static const QString prefix = QStringLiteral("Pickleball Open Play : ");
    const QString title =
        next->name.startsWith(prefix) ? next->name.mid(prefix.size()) : next->name;
    appState.setMissedSessionsNextETA(QStringLiteral("Next: ") + title + QStringLiteral(" opens ") +
                                      time);
}

// Unlike updateMissedState(), this reads only what the cache holds in memory. Null settings after
// the await yield two empty lists.
QCoro::Task<BookMissedRun::Candidates> BookMissedRun::candidates(RunSettings settings)
{
    const QList<Session> inMemory = m_sessionCache.inMemory();
    const QSet<QString> completed = co_await m_reminderSyncService.completedSessionIds();
    if (!settings)
        co_return Candidates{};
    const QList<Session> pool = SessionFilterService::missedPool(inMemory, *settings);
    const QDateTime now = m_clock.now();
    const QStringList order = BookingConversions::priorityOrder(settings->priorityItems);
    const bool backToBack = settings->bookMissedAllowBackToBack;
    const int minBreak = settings->bookMissedMinBreakMinutes;

    QList<Session> bookedSessions;
    std::copy_if(pool.cbegin(), pool.cend(), std::back_inserter(bookedSessions),
                 [](const Session &session) { return session.booked; });
    const QList<MissableSession> open = BookMissedSelector::candidates(
        missables(pool), missables(bookedSessions), completed, now, backToBack, minBreak);
    // The selector works on reduced records, so its choice is carried back by id to pick the full
    // sessions out of the pool.
    const QSet<QString> openIds = idsOf(open);

    QList<Session> openSessions;
    QList<Session> waiting;
    for (const Session &session : pool) {
        if (openIds.contains(session.id))
            openSessions.append(session);
        // Only openings strictly in the future count as waiting; a session opening exactly now is
        // left to the open list.
        const std::optional<QDateTime> opens = session.bookingOpensDate();
        if (opens && *opens > now && BookingConversions::canBook(session) &&
            !completed.contains(session.id))
            waiting.append(session);
    }
    std::stable_sort(
        openSessions.begin(), openSessions.end(),
        [](const Session &a, const Session &b) { return a.startTimestamp < b.startTimestamp; });
    // The open candidates are passed along with the waiting sessions, so this has to come after
    // the open list is built. The result is a set without order, which is why the sessions are
    // collected from the pool again and sorted by opening.
    const QSet<QString> upcomingIds = idsOf(BookMissedSelector::upcomingConflicts(
        missables(waiting), open, now, upcomingWindowHours, completed, backToBack, minBreak));
    QList<Session> upcoming;
    std::copy_if(pool.cbegin(), pool.cend(), std::back_inserter(upcoming),
                 [&](const Session &session) { return upcomingIds.contains(session.id); });
    std::stable_sort(upcoming.begin(), upcoming.end(), opensEarlier);

    Candidates result;
    // The rank travels with each session as information only; the lists stay ordered by start time
    // and by opening.
    for (const Session &session : openSessions)
        result.candidates.append({session, BookingConversions::priorityRank(session, order)});
    for (const Session &session : upcoming)
        result.upcomingConflicts.append(
            {session, BookingConversions::priorityRank(session, order)});
    co_return result;
}

QCoro::Task<> BookMissedRun::perform(QPointer<AppStore> appState, QPointer<BotConfigStore> config,
                                     RunSettings settings, QStringList selectedIds,
                                     QStringList waitForIds, RunContext context)
{
    if (!appState || !config || !settings)
        co_return;
    // Every step takes the shared pointer by value, so the state outlives each suspension
    // whichever coroutine is still running.
    auto run = std::make_shared<State>();
    run->appState = appState;
    run->config = config;
    run->settings = settings;
    run->context = context;
    run->selectedIds = selectedIds;
    run->waitForIds = waitForIds;
    // Set before the first await. BackgroundSyncService::tick() refuses to start while this flag
    // is on, which keeps a background sync out of the run.
    appState->setIsBookingMissed(true);
    std::exception_ptr failure;
    try {
        co_await steps(run);
    } catch (...) {
        // Holding the exception instead of leaving lets every ending, good or bad, reach the reset
        // of the flags below.
        failure = std::current_exception();
    }
    // The entry is added before the logs page is opened, so it is already there to be seen. A
    // cancellation passes silently, and the entry is written even if the stores are gone.
    if (failure && !Cancellation::isCancellation(failure)) {
        m_logStore.add(LogEntry::make(m_clock.now(), LogCategory::booking,
                                      LogSummary::bookMissedFailed, RunErrorText::describe(failure),
                                      false),
                       context.runId);
        if (appState && config)
            m_settingsWindow.open(*appState, *config, SettingsTab::logs);
    }
    if (appState) {
        // Both are cleared on success, failure and cancellation alike; either one left set would
        // block every later background sync.
        appState->setIsBookingMissed(false);
        appState->setBookNowCountdown(std::nullopt);
    }
}

QCoro::Task<> BookMissedRun::steps(StatePointer run)
{
    run->auth = co_await m_signIn.validAuth(run->settings, run->context);
    // Needs the login from the line above, and its returned settings replace the run's own, so
    // later steps must read run->settings and not an earlier copy.
    run->settings =
        co_await m_signIn.resolveHomeClub(run->auth, run->config, run->settings, run->context);
    run->ensureAlive();
    // Without a home club there is nothing to fetch for; the run ends here with no results
    // reported and, as nothing was thrown, no failure entry from perform().
    if (!run->settings->homeClubId) {
        m_signIn.gateOnMissingHomeClub(*run->appState, *run->config, run->context.runId);
        co_return;
    }
    co_await gatherWorking(run);
    // Sessions that can be booked now go first, because waiting for an opening may hold the run
    // for a long time.
    co_await bookTicked(run);
    co_await waitForTicked(run);

    // Read again after the bookings, so reminders completed while the run was waiting are taken
    // into account.
    const QSet<QString> completed = co_await m_reminderSyncService.completedSessionIds();
    run->ensureAlive();
    // Reached also when nothing was ticked or every booking failed; results is then empty or holds
    // only failures.
    m_bookingExecutor.finishBooking(
        {.results = run->results,
         .all = run->working,
         .completedIds = completed,
         .settings = run->settings,
         .gymTZ = run->gymTZ,
         .successSummary = [](int count) { return LogSummary::bookMissedBooked(count); },
         .failureSummary = LogSummary::bookMissedIssues,
         .runId = run->context.runId});
}

QCoro::Task<> BookMissedRun::gatherWorking(StatePointer run)
{
    const BotConfigValues &settings = *run->settings;
    // An unknown zone name keeps the fallback zone set in the state, so the fetch is always given
    // a usable zone.
    if (IcuDateTime::isValidZone(settings.homeTimezone))
        run->gymTZ = settings.homeTimezone;
    const QString homeLocation = settings.homeLocation;
    const SessionFetch::HomeClubSessions fetched = co_await m_sessionFetch.fetchHomeClubSessions(
        run->auth, run->settings, run->gymTZ, run->context);
    run->ensureAlive();
    // The missed-pool filter applies to the schedule only; reservations go into the merge
    // unfiltered, along with whether they could be fetched at all.
    run->working =
        m_sessionCache.merge(SessionFilterService::missedPool(fetched.schedule, *run->settings),
                             fetched.reservations, fetched.reservationsFetched, homeLocation);
}

QCoro::Task<> BookMissedRun::bookTicked(StatePointer run)
{
    QList<Session> toBook;
    // The ids were ticked against older data. One that is missing from the fresh list drops out
    // without a result, and an id listed twice does not add a second booking.
    std::copy_if(run->working.cbegin(), run->working.cend(), std::back_inserter(toBook),
                 [&](const Session &session) { return run->selectedIds.contains(session.id); });
    // Sorting comes before the cut, so the limit keeps the earliest starts: with a maximum of 2
    // and starts at 18:00, 9:00 and 12:00, the 18:00 session is left out.
    std::stable_sort(toBook.begin(), toBook.end(), [](const Session &a, const Session &b) {
        return a.startTimestamp < b.startTimestamp;
    });
    // A negative maximum books nothing rather than cutting the list from its end.
    toBook = toBook.mid(0, std::max(run->settings->bookMissedMaxPerRun, 0));
    for (qsizetype index = 0; index < toBook.size(); ++index) {
        // Pauses fall between bookings only: three sessions mean two pauses, and a single one is
        // booked without delay.
        if (index > 0) {
            const double pause = m_random.uniform(3.0, 5.0);
            try {
                // The sleeper takes an end time, not a length; a pause of 3.5 seconds ends 3500 ms
                // from now.
                const QDateTime pauseEnds =
                    m_clock.now().addMSecs(static_cast<qint64>(pause * 1000));
                co_await m_sleeper.sleep(pauseEnds, run->context.cancellation);
            } catch (const CancellationError &) {
                // Book Missed has no Stop; a pause cut short only books sooner.
            }
        }
        const Session next = toBook.at(index);
        co_await bookAtOnce(run, next);
    }
}

QCoro::Task<> BookMissedRun::waitForTicked(StatePointer run)
{
    QList<Session> toWaitFor;
    for (const QString &id : std::as_const(run->waitForIds)) {
        const auto found = std::find_if(run->working.cbegin(), run->working.cend(),
                                        [&](const Session &session) { return session.id == id; });
        if (found != run->working.cend())
            toWaitFor.append(*found);
    }
    // Sessions are handled one after another, so the earliest opening must come first. If two open
    // at nearly the same time, the second may have opened during the first booking, and
    // bookWhenOpen() then books it at once.
    std::stable_sort(toWaitFor.begin(), toWaitFor.end(), opensEarlier);
    for (const Session &session : std::as_const(toWaitFor))
        co_await bookWhenOpen(run, session);
}

QCoro::Task<> BookMissedRun::bookAtOnce(StatePointer run, Session session)
{
    std::exception_ptr failure;
    try {
        const BookingService::BookingResult result =
            co_await m_bookingExecutor.bookSession(session, run->auth, run->settings, run->context);
        if (BookingResultText::countsAsBooked(result))
            co_await m_bookingExecutor.markBooked(session.id);
        // Appended after both awaits, so a throw from either leaves one entry for the session, the
        // failed one from recordOutcome().
        run->results.append({session, result});
    } catch (...) {
        failure = std::current_exception();
    }
    // Outside the try block on purpose: a cancellation rethrown here has to leave the coroutine
    // and end the whole run.
    run->recordOutcome(session, failure);
}

QCoro::Task<> BookMissedRun::bookWhenOpen(StatePointer run, Session session)
{
    const std::optional<QDateTime> opens = session.bookingOpensDate();
    // The clock is read when this session's turn comes, not when the run began, so an opening that
    // has passed meanwhile needs no wait.
    if (!opens || *opens <= m_clock.now()) {
        co_await bookAtOnce(run, session);
        co_return;
    }
    std::exception_ptr failure;
    try {
        // Two seconds after the opening: one at 12:00:00 is booked at 12:00:02.
        const QDateTime bookAt = opens->addSecs(2);
        const BookingService::Result result = co_await m_bookingExecutor.waitAndBook(
            session, run->auth, run->appState, bookAt, run->settings, run->context);
        run->results.append(result);
    } catch (...) {
        failure = std::current_exception();
    }
    // As in bookAtOnce(), an ordinary failure becomes a result and the next session still gets its
    // turn.
    run->recordOutcome(session, failure);
}
