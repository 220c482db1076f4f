/*
 * Runs one immediate booking as a chain of coroutines that share a single State. The steps sign in
 * and settle the home club, gather the bookable sessions, then let either the conflict picker or
 * the automatic selector choose what to book, and the chosen path hands its results to the booking
 * service's finishing call. Whatever the steps throw is caught in perform, turned into a log entry
 * by endFailed, and followed by the same flag clean-up as a normal end. The stores are held
 * weakly, so ensureAlive has to run after a wait and before they are used again.
 */
#include "Services/Sync/BookNowRun.h"

#include "Platform/CancellationToken.h"
#include "Platform/Clock.h"
#include "Platform/DebugLogService.h"
#include "Platform/IcuDateTime.h"
#include "Services/Booking/BookNowContextService.h"
#include "Services/Booking/BookingConversions.h"
#include "Services/Booking/BookingResultText.h"
#include "Services/Booking/BookingService.h"
#include "Services/Booking/ConflictLogText.h"
#include "Services/EventStore/ReminderSyncService.h"
#include "Services/Network/Cancellation.h"
#include "Services/Network/VelocourService.h"
#include "Services/Sync/ClubSignIn.h"
#include "Services/Sync/ConflictPickerService.h"
#include "Services/Sync/RunErrorText.h"
#include "Services/Sync/SessionFetch.h"
#include "Services/Sync/SessionFilterService.h"
#include "Services/Sync/SettingsWindowService.h"
#include "SessionClassifier/BookNowSelector.h"
#include "SessionClassifier/ConflictPlanner.h"
#include "SessionClassifier/LogSummary.h"
#include "Stores/AppStore.h"
#include "Stores/BotConfigStore.h"
#include "Stores/LogStore.h"
#include "Stores/SessionStore.h"

#include <algorithm>

namespace {

// One day in seconds, handed to the planner next to the threshold as its look-ahead.
constexpr double conflictLookAheadSeconds = 86'400;
const QString fallbackZone = QStringLiteral("America/New_York");

// Returns a copy, so the result doesn't depend on the list staying unchanged. The first match
// wins, and an unknown id gives an empty optional.
std::optional<Session> findById(const QList<Session> &sessions, const QString &id)
{
    const auto found = std::find_if(sessions.cbegin(), sessions.cend(),
                                    [&](const Session &session) { return session.id == id; });
    return found == sessions.cend() ? std::nullopt : std::optional<Session>(*found);
}

QList<Session> sessionsOf(const QList<ConflictCandidate> &candidates)
{
    QList<Session> sessions;
    for (const ConflictCandidate &candidate : candidates)
        sessions.append(candidate.session);
    return sessions;
}

} // namespace

// What one Book Now run keeps from its start to its entry.
struct BookNowRun::State
{
    // Both store pointers turn null when their store is destroyed, which can happen during any
    // wait.
    QPointer<AppStore> appState;
    QPointer<BotConfigStore> config;
    RunSettings settings;
    RunContext context;
    VelocourAuth auth;
    // Keeps the fallback unless the settings name a valid zone.
    QString gymTZ = fallbackZone;
    QList<Session> bookable;
    QSet<QString> completedIds;
    // Unset means that side follows the weekday schedule. A set but empty pool is different: the
    // schedule was ignored and still nothing was found.
    std::optional<QList<Session>> prevPool;
    std::optional<QList<Session>> nextPool;
    QStringList priorityOrder;
    // Taken once after gathering, so the planner, the selector and the context text judge opening
    // times against the same instant. A failure during booking renews it.
    QDateTime now;
    double thresholdSeconds = 0;
    // Booking results gathered before a failure, for its entry.
    QList<BookingService::Result> results;
    // From the first booking call on, a failure's entry ends with the context text.
    bool isBooking = false;

    // A vanished store is thrown as a cancellation, so endFailed treats it like a Stop and doesn't
    // try to open the settings window.
    void ensureAlive() const
    {
        if (!appState || !config)
            throw CancellationError();
    }
};

BookNowRun::BookNowRun(Collaborators collaborators)
    : m_signIn(collaborators.signIn)
    , m_sessionFetch(collaborators.sessionFetch)
    , m_bookingExecutor(collaborators.bookingExecutor)
    , m_sessionCache(collaborators.sessionCache)
    , m_reminderSyncService(collaborators.reminderSyncService)
    , m_conflictPicker(collaborators.conflictPicker)
    , m_logStore(collaborators.logStore)
    , m_settingsWindow(collaborators.settingsWindow)
    , m_clock(collaborators.clock)
{}

BookNowRun::~BookNowRun() = default;

QCoro::Task<> BookNowRun::perform(QPointer<AppStore> appState, QPointer<BotConfigStore> config,
                                  RunSettings settings, RunContext context)
{
    auto run = std::make_shared<State>();
    run->appState = appState;
    run->config = config;
    run->settings = settings;
    run->context = context;
    if (appState) {
        appState->setIsBooking(true);
        appState->recordBookNowRan();
    }
    // The exception is carried out of the handler so that the clean-up below runs after success
    // and failure alike.
    std::exception_ptr failure;
    try {
        co_await steps(run);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        endFailed(run, failure);
    end(run);
}

QCoro::Task<> BookNowRun::steps(StatePointer run)
{
    run->ensureAlive();
    run->auth = co_await m_signIn.validAuth(run->settings, run->context);
    // The snapshot is replaced here, so every later step sees a home club that was only just
    // detected.
    run->settings =
        co_await m_signIn.resolveHomeClub(run->auth, run->config, run->settings, run->context);
    run->ensureAlive();
    // This is a normal return, not a failure: the gate writes its own entry, and perform still
    // clears the flags.
    if (!run->settings->homeClubId) {
        m_signIn.gateOnMissingHomeClub(*run->appState, *run->config, run->context.runId);
        co_return;
    }
    co_await gatherBookable(run);
    // The reference stays valid because the run's settings aren't replaced after this point.
    const BotConfigValues &settings = *run->settings;
    run->priorityOrder = BookingConversions::priorityOrder(settings.priorityItems);
    run->now = m_clock.now();
    // Minutes to seconds, widened to 64 bits before the multiplication: a threshold of 15 gives
    // 900.0.
    run->thresholdSeconds = static_cast<double>(qint64{settings.bookNowThreshold} * 60);

    // With automatic resolving on, the conflict step is never started. When it returns true it has
    // already finished the run, so going on to the selector would book a second time.
    if (!settings.autoResolveConflicts && co_await conflictStep(run))
        co_return;
    co_await selectorStep(run);
}

QCoro::Task<> BookNowRun::gatherBookable(StatePointer run)
{
    const BotConfigValues &settings = *run->settings;
    if (IcuDateTime::isValidZone(settings.homeTimezone))
        run->gymTZ = settings.homeTimezone;
    const QString homeLocation = settings.homeLocation;
    const SessionFetch::HomeClubSessions fetched = co_await m_sessionFetch.fetchHomeClubSessions(
        run->auth, run->settings, run->gymTZ, run->context);
    run->ensureAlive();

    // Only the schedule goes through the filter; the reservations reach the merge unfiltered, so a
    // reserved session isn't dropped here for missing the member's filters.
    const QList<Session> filtered =
        SessionFilterService::filterSessions(fetched.schedule, *run->settings, m_clock.now());
    const QList<Session> merged = m_sessionCache.merge(filtered, fetched.reservations,
                                                       fetched.reservationsFetched, homeLocation);
    run->bookable = SessionFilterService::bookable(merged);
    run->completedIds = co_await m_reminderSyncService.completedSessionIds();
    run->ensureAlive();
    // Takes the raw schedule, because the filtered list has already lost the sessions that a side
    // ignoring the weekdays needs.
    takeIgnoringSchedulePools(*run, fetched.schedule, fetched.reservations);
}

// Fills a pool only for a side that ignores the weekday schedule and leaves the other unset. When
// both sides respect it, no work is done.
void BookNowRun::takeIgnoringSchedulePools(State &run, const QList<Session> &schedule,
                                           const QList<Session> &reservations) const
{
    const bool prevRespects = run.settings->bookNowPrevRespectSchedule;
    const bool nextRespects = run.settings->bookNowNextRespectSchedule;
    if (prevRespects && nextRespects)
        return;
    // These pools bypass the cache merge, so the reservations have to be marked as booked by hand.
    // A flag that is already set is kept.
    QSet<QString> reservedIds;
    for (const Session &session : reservations)
        reservedIds.insert(session.id);
    QList<Session> pool =
        SessionFilterService::bookable(SessionFilterService::filterSessionsIgnoringSchedule(
            schedule, *run.settings, m_clock.now()));
    for (Session &session : pool)
        session.booked = session.booked || reservedIds.contains(session.id);
    if (!prevRespects)
        run.prevPool = pool;
    if (!nextRespects)
        run.nextPool = pool;
}

ConflictInput BookNowRun::conflictInput(const Session &session,
                                        const QStringList &priorityOrder) const
{
    return BookingConversions::conflictInput(session, priorityOrder, m_clock.now());
}

// Needs the run's time to be set, which happens only after gathering. Callers reach it from the
// two choosing steps or, on failure, once booking has begun.
QString BookNowRun::contextText(const State &run)
{
    return BookNowContextService::message({.from = run.bookable,
                                           .completedIds = run.completedIds,
                                           .now = run.now,
                                           .prevPool = run.prevPool,
                                           .nextPool = run.nextPool});
}

// Asks the planner whether the member has to choose between clashing sessions. If not, it returns
// false with nothing logged and the selector takes over. Otherwise it shows the picker and ends
// the run itself, either with a cancelled entry or by booking the picks.
QCoro::Task<bool> BookNowRun::conflictStep(StatePointer run)
{
    QList<ConflictInput> inputs;
    QList<ConflictInput> bookedInputs;
    // A booked session goes into both lists: three bookable sessions of which one is booked give
    // three inputs and one booked input.
    for (const Session &session : std::as_const(run->bookable)) {
        inputs.append(conflictInput(session, run->priorityOrder));
        if (session.booked)
            bookedInputs.append(inputs.last());
    }
    const ConflictPlan plan =
        ConflictPlanner::plan(inputs, bookedInputs, run->completedIds, run->now,
                              run->thresholdSeconds, conflictLookAheadSeconds);
    if (!plan.needsPicker)
        co_return false;

    // Turns the planner's ids back into full sessions and keeps its ranks. An id that isn't among
    // the bookable sessions is left out.
    const auto candidates = [&](const QList<ConflictCandidateId> &ids) {
        QList<ConflictCandidate> list;
        for (const ConflictCandidateId &id : ids) {
            if (const std::optional<Session> session = findById(run->bookable, id.id))
                list.append({*session, id.priorityRank});
        }
        return list;
    };
    const QList<ConflictCandidate> prev = candidates(plan.prevCandidates);
    const QList<ConflictCandidate> next = candidates(plan.nextCandidates);
    const bool allowBackToBack = run->settings->bookNowConflictAllowBackToBack;
    // An empty result means the question was cancelled, while a choice with one side empty means
    // that nothing is booked for that side.
    const std::optional<ConflictPickerService::Choice> choice =
        co_await m_conflictPicker.show(prev, next, allowBackToBack, run->context.cancellation);
    run->ensureAlive();
    // Stop closes the question as a Cancel would; its entry says where the run ended.
    if (!choice) {
        m_logStore.add(
            LogEntry::make(
                m_clock.now(), LogCategory::booking, QStringLiteral("Book Now cancelled"),
                QStringLiteral("Cancelled at conflict picker.\n\n") + contextText(*run), true),
            run->context.runId);
        co_return true;
    }
    // A Stop can also arrive once a choice exists, so the token is checked again before the first
    // booking call.
    run->context.cancellation.throwIfCancelled();

    const std::optional<Session> pickedPrev =
        choice->previous ? findById(run->bookable, choice->previous->id()) : std::nullopt;
    const std::optional<Session> pickedNext =
        choice->next ? findById(run->bookable, choice->next->id()) : std::nullopt;
    // The conflict text gets every session offered on each side as well as the picks.
    const QList<Session> prevSessions = sessionsOf(prev);
    const QList<Session> nextSessions = sessionsOf(next);
    const QString conflictText =
        ConflictLogText::text(prevSessions, nextSessions, pickedPrev, pickedNext);
    co_await bookConflictPicks(run, pickedPrev, pickedNext, conflictText);
    co_return true;
}

// Books the previous pick first and only then waits for the next one. The wait can be long, and in
// this order a Stop during it still finds the earlier result in the run, where endFailed reports
// it.
QCoro::Task<> BookNowRun::bookConflictPicks(StatePointer run, std::optional<Session> pickedPrev,
                                            std::optional<Session> pickedNext, QString conflictText)
{
    run->isBooking = true;
    if (pickedPrev) {
        const BookingService::BookingResult result = co_await m_bookingExecutor.bookSession(
            *pickedPrev, run->auth, run->settings, run->context);
        if (BookingResultText::countsAsBooked(result)) {
            // Already registered: the reminder stays as it is.
            co_await m_bookingExecutor.markBooked(
                pickedPrev->id, result.kind == BookingService::BookingResult::Kind::booked);
        }
        // Stored before the liveness check, because that check may throw and the result would then
        // be missing from the failure entry.
        run->results.append({*pickedPrev, result});
        run->ensureAlive();
    }
    if (pickedNext) {
        if (const std::optional<QDateTime> opens = pickedNext->bookingOpensDate()) {
            // Two seconds past the opening: a session opening at 18:00:00 is tried at 18:00:02.
            const QDateTime bookAt = opens->addSecs(2);
            // Unlike bookSession, this call returns the session and its outcome together, so the
            // result is appended as it is.
            const BookingService::Result booked = co_await m_bookingExecutor.waitAndBook(
                *pickedNext, run->auth, run->appState, bookAt, run->settings, run->context);
            run->results.append(booked);
            run->ensureAlive();
        }
    }
    // Reached even when no side was picked, with an empty result list.
    m_bookingExecutor.finishBooking(
        {.results = run->results,
         .all = run->bookable,
         .completedIds = run->completedIds,
         .contextPrevPool = run->prevPool,
         .contextNextPool = run->nextPool,
         .conflictContext = conflictText,
         .settings = run->settings,
         .gymTZ = run->gymTZ,
         .successSummary = [](int) { return LogSummary::bookNowBooked; },
         .failureSummary = LogSummary::bookNowIssues,
         .runId = run->context.runId});
}

// Picks one session without asking. It narrows the bookable sessions, lets the selector decide,
// then books at once or waits for the opening. The picker's path never comes through here.
QCoro::Task<> BookNowRun::selectorStep(StatePointer run)
{
    QList<BookableSession> candidates;
    for (const Session &session : std::as_const(run->bookable)) {
        if (run->completedIds.contains(session.id))
            continue;
        const std::optional<QDateTime> opens = session.bookingOpensDate();
        // Drops sessions that opened longer ago than the threshold. With 900 seconds, one opened
        // exactly 900,000 ms ago stays and one opened 900,001 ms ago goes. Sessions that are still
        // to open, or that have no opening time, pass on to the selector.
        if (opens && *opens <= run->now &&
            opens->msecsTo(run->now) > static_cast<qint64>(run->thresholdSeconds * 1000))
            continue;
        candidates.append(BookingConversions::bookable(session, run->priorityOrder, m_clock.now()));
    }
    const BookNowDecision decision =
        BookNowSelector::select(candidates, run->now, run->thresholdSeconds);
    // The decision carries only an id, so the session is looked up again. A failed lookup is
    // handled like having nothing to book.
    const std::optional<Session> session = findById(run->bookable, decision.id());
    if (decision.kind() == BookNowDecision::Kind::nothingAvailable || !session) {
        m_logStore.add(LogEntry::make(m_clock.now(), LogCategory::booking,
                                      LogSummary::bookNowNothingToBook, contextText(*run), true),
                       run->context.runId);
        // No service has been awaited since the last liveness check, so both stores can be
        // dereferenced here.
        m_settingsWindow.open(*run->appState, *run->config, SettingsTab::logs);
        co_return;
    }

    run->isBooking = true;
    QString successSummary;
    // A session that is already open is booked right away; otherwise the decision supplies the
    // moment to wait for, and this step adds no delay of its own.
    if (decision.kind() == BookNowDecision::Kind::bookPast) {
        const BookingService::BookingResult result = co_await m_bookingExecutor.bookSession(
            *session, run->auth, run->settings, run->context);
        if (BookingResultText::countsAsBooked(result))
            co_await m_bookingExecutor.markBooked(session->id);
        run->results.append({*session, result});
        successSummary = LogSummary::bookNowBookedPrevious;
    } else {
        const QDateTime bookAt = decision.waitUntil();
        const BookingService::Result booked = co_await m_bookingExecutor.waitAndBook(
            *session, run->auth, run->appState, bookAt, run->settings, run->context);
        run->results.append(booked);
        successSummary = LogSummary::bookNowBookedNext;
    }
    // Covers both branches, and comes after their results are stored so that a throw here still
    // reports them.
    run->ensureAlive();
    // The callback ignores the count it is given and holds its own copy of the summary chosen by
    // the branch above.
    m_bookingExecutor.finishBooking(
        {.results = run->results,
         .all = run->bookable,
         .completedIds = run->completedIds,
         .contextPrevPool = run->prevPool,
         .contextNextPool = run->nextPool,
         .settings = run->settings,
         .gymTZ = run->gymTZ,
         .successSummary = [successSummary](int) { return successSummary; },
         .failureSummary = LogSummary::bookNowIssues,
         .runId = run->context.runId});
}

// Writes the single entry for a run that threw: outcomes gathered so far, a blank line, then the
// reason. With no outcomes the entry starts at the reason.
void BookNowRun::endFailed(const StatePointer &run, std::exception_ptr failure)
{
    // A request cut by Stop fails with its own error; the run's token tells it was a Stop.
    const bool cancelled =
        Cancellation::isCancellation(failure) || run->context.cancellation.isCancelled();
    // Sessions already booked at the club are reported rather than dropped.
    QStringList lines;
    for (const BookingService::Result &result : std::as_const(run->results))
        lines << BookingResultText::outcomeLines(result);
    if (!lines.isEmpty())
        lines << QString();
    QString own;
    if (cancelled) {
        own = QStringLiteral("Cancelled by user during countdown.");
    } else {
        own = RunErrorText::describe(failure);
        // Before booking begins, the sessions and the time may not be filled in yet, so the
        // context is added only from then on. The time is renewed because a countdown may have
        // passed since it was taken.
        if (run->isBooking) {
            run->now = m_clock.now();
            own += QStringLiteral("\n\n") + contextText(*run);
        }
    }
    lines << own;
    m_logStore.add(
        LogEntry::make(m_clock.now(), LogCategory::booking,
                       cancelled ? LogSummary::bookNowCancelled : LogSummary::bookNowFailed,
                       lines.join(QLatin1Char('\n')), cancelled),
        run->context.runId);
    // A Stop was the member's own act, so the logs open only for a real failure, and only while
    // both stores exist.
    if (!cancelled && run->appState && run->config)
        m_settingsWindow.open(*run->appState, *run->config, SettingsTab::logs);
}

void BookNowRun::end(const StatePointer &run)
{
    // Stop clears the flags at once; a newer run may hold them by the time this one ends.
    AppStore *state = run->appState;
    // Clears the flags when no task is recorded or the recorded token is this run's. If run A was
    // stopped and run B has started, the token is B's, and A leaves B's flag and countdown alone.
    if (state && (!state->bookNowTask || *state->bookNowTask == run->context.cancellation)) {
        state->setIsBooking(false);
        state->setBookNowCountdown(std::nullopt);
    }
}
