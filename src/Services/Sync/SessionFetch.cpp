/*
 * Gathers schedules, reservations and open spots in three awaited steps, then works out missing
 * sizes, merges with the session cache and writes the summary. One shared Fetch object carries the
 * state from step to step, and each step reads what earlier ones left there, so their order is
 * fixed. A failed home schedule ends the whole fetch, while a failed club, reservation or capacity
 * request becomes a warning or a note and the cached data fills in. After awaits the window state
 * is checked again, because it can go away while a request runs.
 */
#include "Services/Sync/SessionFetch.h"

#include "Models/Club.h"
#include "Platform/CancellationToken.h"
#include "Platform/Clock.h"
#include "Platform/IcuDateTime.h"
#include "Services/Booking/BookingService.h"
#include "Services/Network/Cancellation.h"
#include "Services/Network/ParallelTaskService.h"
#include "Services/Sync/RunErrorText.h"
#include "Services/Sync/SessionFilterService.h"
#include "SessionClassifier/SessionClassifier.h"
#include "Stores/AppStore.h"
#include "Stores/BotConfigValues.h"
#include "Stores/SessionCatalogCacheStore.h"
#include "Stores/SessionStore.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Thirty days back; the next three are sixty days, two hours and fourteen days.
constexpr qint64 reservationsBackSeconds = 2'592'000;
constexpr qint64 reservationsAheadSeconds = 5'184'000;
constexpr qint64 reservationTargetLeadSeconds = 7'200;
constexpr qint64 bookingWindowSeconds = 1'209'600;

const QString fetchingSchedule = QStringLiteral("Fetching schedule…");
const QString fetchingReservations = QStringLiteral("Fetching reservations…");
const QString fetchingOpenSpots = QStringLiteral("Fetching open spots…");

bool isBookingCall(const Session &session)
{
    return session.cta == QLatin1String("Register") || session.cta == QLatin1String("Reserve") ||
           session.cta == QLatin1String("Waitlist");
}

// A session without an opening date counts as open, and one that opens exactly now is open too.
bool hasOpened(const Session &session, const QDateTime &now)
{
    const std::optional<QDateTime> opens = session.bookingOpensDate();
    return !opens || now >= *opens;
}

// Inside a catch: a failed fetch may be worked around, a Stop may not.
void rethrowIfStopped(const RunContext &context)
{
    // The bare throw passes on the exception being handled, so outside a catch block it would end
    // the program. Once the run is cancelled, even an ordinary network error goes on up instead of
    // becoming a warning.
    if (Cancellation::isCancellation(std::current_exception()) ||
        context.cancellation.isCancelled())
        throw;
}

// QList::mid stops at the end of the list, so the last part may be short: 14 items in steps of 6
// give 6, 6 and 2.
template<typename T>
std::vector<T> slice(const QList<T> &items, qsizetype from, qsizetype count)
{
    const QList<T> part = items.mid(from, count);
    return std::vector<T>(part.cbegin(), part.cend());
}

} // namespace

// The timing list of the fetch: one "label Ns" per phase, measured on the injected clock.
class SessionFetch::PhaseTimer
{
public:
    explicit PhaseTimer(const Clock &clock)
        : m_clock(clock)
        , m_start(clock.now())
    {}

    void restart() { m_start = m_clock.now(); }

    void timed(const QString &label)
    {
        // Rounds to the nearest whole second: 1,499 ms shows as 1s and 1,500 ms as 2s.
        const double seconds = static_cast<double>(m_start.msecsTo(m_clock.now())) / 1000.0;
        m_entries.append(label + QLatin1Char(' ') + QString::number(std::llround(seconds)) +
                         QLatin1Char('s'));
    }

    QString line() const { return QStringLiteral("⏱ ") + m_entries.join(QStringLiteral(" · ")); }

private:
    const Clock &m_clock;
    QDateTime m_start;
    QStringList m_entries;
};

// What one fetch gathers from its first step to its result.
struct SessionFetch::Fetch
{
    explicit Fetch(const Clock &clock)
        : timer(clock)
    {}

    VelocourAuth auth;
    RunSettings settings;
    QPointer<AppStore> appState;
    StepReporter onStep;
    RunContext context;
    // Read once at the start, so the request windows and the first filter agree on the time
    // however long the requests take.
    QDateTime now;
    QDateTime end;
    QString homeLocation;
    PhaseTimer timer;
    FetchedSessions result;
    QList<Session> allSessions;
    QStringList warnings;
    QList<Session> reservations;
    double singles = 0;
    double doubles = 0;
    QList<Session> filtered;
    // The cache before this fetch, first copy of each id.
    QHash<QString, Session> cached;
    // The sessions whose open spots are asked for; the summary uses their number as the total.
    QList<Session> targets;
    CapacityLookup lookup;
    // Sizes worked out from registered plus remaining, by session id.
    QMap<QString, int> derived;
    QList<Session> merged;

    // A window's state that went away ends the fetch as stopped.
    void ensureAlive() const
    {
        if (!appState)
            throw CancellationError();
    }

    void beginStep(const QString &text)
    {
        if (appState)
            appState->setSyncPhaseLabel(text);
        onStep(text);
        // Restarted last, so the time spent on the label and the reporter is not counted in the
        // phase.
        timer.restart();
    }

    void endStep(const QString &label)
    {
        timer.timed(label);
        // Some steps turn a cancelled request into a failed answer and carry on. This check is
        // where such a Stop ends the run, before the next step begins.
        context.cancellation.throwIfCancelled();
    }

    void warn(const QString &line)
    {
        warnings.append(line);
        result.hasWarnings = true;
    }

    // The club's number first, then the cached one, then the derived one.
    std::optional<int> size(const QString &id) const
    {
        // An entry in the lookup may still lack a total, so finding the id is not enough and the
        // search goes on to the cache.
        if (const auto detail = lookup.details.constFind(id);
            detail != lookup.details.cend() && detail->totalSpots)
            return detail->totalSpots;
        if (const auto cachedCopy = cached.constFind(id);
            cachedCopy != cached.cend() && cachedCopy->registrationTotalSpots)
            return cachedCopy->registrationTotalSpots;
        if (const auto found = derived.constFind(id); found != derived.cend())
            return *found;
        return std::nullopt;
    }

    // The lookup's numbers where it has them, the cached ones where it failed or stopped early.
    Session enriched(Session session) const
    {
        // Three cases: an id with details takes them, an id that failed or was skipped takes the
        // cached numbers, and an id that was never asked or answered without numbers keeps what
        // the schedule gave.
        if (const auto detail = lookup.details.constFind(session.id);
            detail != lookup.details.cend()) {
            // Each number is replaced only when the lookup has it. With 3 remaining and no
            // waitlist count, the session gets 3 and keeps its earlier waitlist number.
            session.registrationRemainingSpots = detail->remainingSpots
                                                     ? detail->remainingSpots
                                                     : session.registrationRemainingSpots;
            session.registrationTotalWaitlisted = detail->totalWaitlisted
                                                      ? detail->totalWaitlisted
                                                      : session.registrationTotalWaitlisted;
            const std::optional<int> total = size(session.id);
            session.registrationTotalSpots = total ? total : session.registrationTotalSpots;
        } else if ((lookup.failedIds.contains(session.id) ||
                    lookup.skippedIds.contains(session.id)) &&
                   cached.contains(session.id)) {
            // In a const method QHash's operator[] returns a copy and inserts nothing; the
            // reference keeps that copy alive to the end of the block.
            const Session &cachedCopy = cached[session.id];
            session.registrationRemainingSpots = cachedCopy.registrationRemainingSpots;
            session.registrationTotalWaitlisted = cachedCopy.registrationTotalWaitlisted;
            session.registrationTotalSpots = cachedCopy.registrationTotalSpots;
        }
        return session;
    }
};

// Keeps references, so the collaborators must outlive this object and every task it has started.
SessionFetch::SessionFetch(Collaborators collaborators)
    : m_velocourService(collaborators.velocourService)
    , m_bookingExecutor(collaborators.bookingExecutor)
    , m_sessionCache(collaborators.sessionCache)
    , m_scheduleCache(collaborators.scheduleCache)
    , m_clock(collaborators.clock)
{}

SessionFetch::~SessionFetch() = default;

QCoro::Task<SessionFetch::FetchedSessions>
SessionFetch::fetchAndMergeSessions(VelocourAuth auth, RunSettings settings,
                                    QPointer<AppStore> appState, StepReporter onStep,
                                    RunContext context)
{
    // Shared ownership: each step's coroutine takes its own pointer, so the state lasts across
    // every await.
    const auto fetch = std::make_shared<Fetch>(m_clock);
    fetch->auth = auth;
    fetch->settings = settings;
    fetch->appState = appState;
    fetch->onStep = onStep;
    fetch->context = context;
    // Must come before the direct use of appState below, which has no null check of its own.
    fetch->ensureAlive();
    fetch->now = m_clock.now();
    fetch->beginStep(fetchingSchedule);
    appState->setSyncProgress(0.2);

    co_await fetchSchedules(fetch);
    fetch->endStep(QStringLiteral("schedule"));

    fetch->beginStep(fetchingReservations);
    co_await fetchReservations(fetch);
    fetch->endStep(QStringLiteral("reservations"));

    fetch->beginStep(fetchingOpenSpots);
    co_await fetchOpenSpots(fetch);
    fetch->endStep(QStringLiteral("open spots"));

    // Runs after the last phase was timed, so its duration is not in the timing line. It needs the
    // finished lookup, and the merge needs its sizes.
    co_await deriveMissingSizes(fetch);
    mergeWithCache(*fetch);
    summarize(*fetch);
    co_return fetch->result;
}

// A schedule failure goes to the caller, while a reservation failure leaves the flag false with
// the schedule intact. The zone is used as given, without the validity check and fallback of the
// full fetch.
QCoro::Task<SessionFetch::HomeClubSessions>
SessionFetch::fetchHomeClubSessions(VelocourAuth auth, RunSettings settings, QString gymTZ,
                                    RunContext context)
{
    const QString homeLocation = settings->homeLocation;
    const QDateTime start = m_clock.now();
    const QDateTime end = start.addSecs(bookingWindowSeconds);
    HomeClubSessions answer;
    answer.schedule =
        co_await m_velocourService.fetchSchedule(auth, homeLocation, gymTZ, start, end, context);
    try {
        // Reaches thirty days back from a fresh reading of the clock, and ahead to the same end as
        // the schedule.
        const QDateTime from = m_clock.now().addSecs(-reservationsBackSeconds);
        answer.reservations = co_await m_bookingExecutor.fetchReservationsWithRetry(
            auth, settings, gymTZ, from, end, context);
        answer.reservationsFetched = true;
    } catch (...) {
        rethrowIfStopped(context);
    }
    co_return answer;
}

QCoro::Task<> SessionFetch::fetchSchedules(FetchPointer fetch)
{
    const BotConfigValues &config = *fetch->settings;
    // The cast makes the product 64-bit; in int it would overflow from 24,856 days on. Seven days
    // give 604,800 seconds.
    fetch->end = fetch->now.addSecs(qint64(config.reminderLookAheadDays) * 86'400);
    const QString homeZone = IcuDateTime::isValidZone(config.homeTimezone)
                                 ? config.homeTimezone
                                 : SessionFilterService::fallbackTimezone;
    fetch->result.gymTZ = homeZone;
    const std::optional<int> homeClubId = config.homeClubId;
    fetch->homeLocation = config.homeLocation;

    const QList<Session> homeSessions = co_await m_velocourService.fetchSchedule(
        fetch->auth, fetch->homeLocation, homeZone, fetch->now, fetch->end, fetch->context);
    fetch->ensureAlive();
    // The fetch stops partway through its last day, so the cache is told that the schedule reaches
    // only to the start of that day.
    const QDateTime until = IcuDateTime::startOfDay(fetch->end);
    // Without a home club id there is no key to save under, so the sessions are used for this run
    // but not cached.
    if (homeClubId)
        m_scheduleCache.saveHead(*homeClubId, homeSessions, until, m_clock.now());
    fetch->allSessions = homeSessions;
    co_await fetchOtherClubs(fetch, homeZone, until);
}

// Adds the other clubs' sessions after the home club's. The requests run together, and their
// answers are handled once all are in.
QCoro::Task<> SessionFetch::fetchOtherClubs(FetchPointer fetch, QString homeZone, QDateTime until)
{
    const QList<OtherClub> clubs = otherClubs(*fetch->settings, homeZone);
    if (clubs.isEmpty())
        co_return;
    // Named, not temporaries of the awaited call: GCC 12 would destroy those twice.
    const auto fetchOne = [this, auth = fetch->auth, now = fetch->now, end = fetch->end,
                           context = fetch->context](OtherClub club) {
        return fetchClub(std::move(club), auth, now, end, context);
    };
    std::vector<OtherClub> list(clubs.cbegin(), clubs.cend());
    const std::vector<ClubAnswer> answers =
        co_await ParallelTaskService::map(std::move(list), fetchOne);
    fetch->ensureAlive();
    // One write for all clubs: the file holds every club, so a write per club costs the square
    // of their number.
    QMap<int, QList<Session>> heads;
    for (const ClubAnswer &answer : answers) {
        if (answer.error) {
            // A failed club adds no sessions and no head, so the save below does not name it. A
            // cancelled request also lands here, and the end of the step then stops the run.
            fetch->warn(QStringLiteral("⚠️ Schedule fetch failed for ") + answer.club.location +
                        QStringLiteral(": ") + RunErrorText::shortError(answer.error));
            continue;
        }
        fetch->allSessions += answer.sessions;
        heads.insert(answer.club.id, answer.sessions);
    }
    m_scheduleCache.saveHeads(heads, until, m_clock.now());
}

// Needs the zone and the sessions the schedule step left. Besides the reservations it prepares the
// ratings and the filtered list that later steps read.
QCoro::Task<> SessionFetch::fetchReservations(FetchPointer fetch)
{
    const QDateTime now = fetch->now;
    try {
        const QDateTime from = now.addSecs(-reservationsBackSeconds);
        const QDateTime to = now.addSecs(reservationsAheadSeconds);
        fetch->reservations = co_await m_bookingExecutor.fetchReservationsWithRetry(
            fetch->auth, fetch->settings, fetch->result.gymTZ, from, to, fetch->context);
        fetch->result.reservationsFetched = true;
    } catch (...) {
        // Comes before the warning, so that a Stop is never reported as a failed reservation
        // fetch.
        rethrowIfStopped(fetch->context);
        fetch->warn(QStringLiteral("⚠️ Reservation fetch failed: ") +
                    RunErrorText::shortError(std::current_exception()));
    }
    fetch->ensureAlive();

    const BotConfigValues &config = *fetch->settings;
    fetch->doubles = SessionFilterService::rating(config.duprDoubles);
    fetch->singles = SessionFilterService::rating(config.duprSingles);
    fetch->result.classifiedReservations =
        classify(fetch->reservations, fetch->singles, fetch->doubles);
    // Runs whether or not the reservations arrived, since it depends only on the schedules and the
    // settings.
    fetch->filtered = SessionFilterService::filterSessions(fetch->allSessions, config, now);
}

QCoro::Task<> SessionFetch::fetchOpenSpots(FetchPointer fetch)
{
    const QDateTime now = fetch->now;
    for (const Session &session : m_sessionCache.all()) {
        // QHash::insert replaces an existing entry, so this check is what keeps the first copy of
        // a repeated id.
        if (!fetch->cached.contains(session.id))
            fetch->cached.insert(session.id, session);
    }
    QSet<QString> openIds;
    for (const Session &session : std::as_const(fetch->filtered)) {
        if (hasOpened(session, now) && isBookingCall(session)) {
            fetch->targets.append(session);
            openIds.insert(session.id);
        }
    }
    // Booked sessions far enough ahead whose size the cache does not know yet.
    for (const Session &reservation : std::as_const(fetch->result.classifiedReservations)) {
        const auto cachedCopy = fetch->cached.constFind(reservation.id);
        // Start times are in milliseconds and the clock in seconds, hence the factor: at second
        // 1,000,000 a reservation must start after 1,007,200,000 ms. The open ids keep a session
        // that is already a target from being asked twice.
        if (hasOpened(reservation, now) &&
            reservation.startTimestamp >
                (now.toSecsSinceEpoch() + reservationTargetLeadSeconds) * 1000 &&
            !openIds.contains(reservation.id) &&
            (cachedCopy == fetch->cached.cend() || !cachedCopy->registrationTotalSpots))
            fetch->targets.append(reservation);
    }
    fetch->lookup = co_await fetchCapacityDetails(fetch->targets, fetch->auth, fetch->context);
    fetch->ensureAlive();
}

// Asks for registered counts only where neither the lookup nor the cache knows the size, which
// saves a request for each known one.
QCoro::Task<> SessionFetch::deriveMissingSizes(FetchPointer fetch)
{
    QMap<QString, RegistrationDetail> toDerive;
    const CapacityLookup &lookup = fetch->lookup;
    for (auto detail = lookup.details.cbegin(); detail != lookup.details.cend(); ++detail) {
        const auto cachedCopy = fetch->cached.constFind(detail.key());
        if (!detail->totalSpots &&
            !(cachedCopy != fetch->cached.cend() && cachedCopy->registrationTotalSpots))
            toDerive.insert(detail.key(), *detail);
    }
    fetch->derived = co_await deriveSizes(toDerive, fetch->auth, fetch->context);
    fetch->ensureAlive();
}

void SessionFetch::mergeWithCache(Fetch &fetch) const
{
    QList<Session> enriched;
    enriched.reserve(fetch.filtered.size());
    for (const Session &session : std::as_const(fetch.filtered))
        enriched.append(fetch.enriched(session));
    QList<Session> enrichedReservations = fetch.result.classifiedReservations;
    // A reservation takes just its size from the lookup, cache or derived values; its remaining
    // and waitlist numbers are not touched here.
    for (Session &reservation : enrichedReservations)
        reservation.registrationTotalSpots = fetch.size(reservation.id);

    // The fetched flag goes along so that the merge can tell an empty reservation list from one
    // that could not be read.
    fetch.merged = m_sessionCache.merge(enriched, enrichedReservations,
                                        fetch.result.reservationsFetched, fetch.homeLocation);
    QList<Session> unbooked;
    for (const Session &session : std::as_const(fetch.merged)) {
        // Booked sessions skip the filter, so a change of settings cannot hide them. The others
        // are filtered again because the merge brings in the cache, and with a fresh time because
        // the requests took a while.
        if (session.booked)
            fetch.result.sessions.append(session);
        else
            unbooked.append(session);
    }
    fetch.result.sessions +=
        SessionFilterService::filterSessions(unbooked, *fetch.settings, m_clock.now());
    // Compares whole seconds: starts at 5,100 ms and 5,900 ms both count as 5 and tie. The stable
    // sort keeps tied sessions in their order, booked ones first.
    std::stable_sort(fetch.result.sessions.begin(), fetch.result.sessions.end(),
                     [](const Session &left, const Session &right) {
                         return left.startTimestamp / 1000 < right.startTimestamp / 1000;
                     });
}

// Runs last, as it counts the final sessions and reads the merged list. The lines are the
// warnings, then the counts, then the timings.
void SessionFetch::summarize(Fetch &fetch)
{
    FetchedSessions &result = fetch.result;
    const qsizetype bookedCount = std::count_if(result.sessions.cbegin(), result.sessions.cend(),
                                                [](const Session &s) { return s.booked; });
    QString capacity;
    if (!fetch.targets.isEmpty()) {
        // Five detailed answers for eight targets read "5/8 capacity detail(s)". An answer without
        // numbers is not counted, so the first figure can be lower though no request failed.
        capacity = QStringLiteral(", ") + QString::number(fetch.lookup.details.size()) +
                   QLatin1Char('/') + QString::number(fetch.targets.size()) +
                   QStringLiteral(" capacity detail(s)");
        if (fetch.lookup.firstError)
            capacity += QStringLiteral(" (") + *fetch.lookup.firstError +
                        QStringLiteral("; kept the last numbers)");
    }
    result.summaryLines = fetch.warnings;
    result.summaryLines.append(
        QStringLiteral("📋 Fetched ") + QString::number(fetch.allSessions.size()) +
        QStringLiteral(" session(s), ") + QString::number(fetch.filtered.size()) +
        QStringLiteral(" after filter, ") + QString::number(fetch.reservations.size()) +
        QStringLiteral(" reservation(s), ") + QString::number(bookedCount) +
        QStringLiteral(" booked") + capacity + QLatin1Char('.'));
    result.summaryLines.append(fetch.timer.line());

    for (const Session &session : std::as_const(fetch.merged)) {
        // A waitlisted session is checked like an unbooked one even when marked booked; a firmly
        // booked one is never listed as out of range.
        if ((!session.booked || session.waitlistPosition) &&
            !SessionClassifier::classify(session.name, fetch.singles, fetch.doubles))
            result.outOfRatingRangeIds.insert(session.id);
    }
}

QList<SessionFetch::OtherClub> SessionFetch::otherClubs(const BotConfigValues &config,
                                                        const QString &homeZone)
{
    QList<OtherClub> clubs;
    for (const int id : config.syncedOtherClubIds()) {
        // An id that is not a known club is left out silently; a known club with an invalid zone
        // uses the home zone.
        const std::optional<Club> club = Club::known(id);
        if (!club)
            continue;
        clubs.append({club->id, club->location,
                      IcuDateTime::isValidZone(club->timezone) ? club->timezone : homeZone});
    }
    return clubs;
}

QList<Session> SessionFetch::classify(QList<Session> reservations, double singles, double doubles)
{
    for (Session &reservation : reservations) {
        // A name that gives no type leaves the reservation's own type as it was.
        if (const auto type = SessionClassifier::classify(reservation.name, singles, doubles))
            reservation.sessionType = rawValue(*type);
    }
    return reservations;
}

// Parameters are taken by value because the coroutine's frame then holds them across the await; a
// reference could outlive its source.
QCoro::Task<SessionFetch::ClubAnswer> SessionFetch::fetchClub(OtherClub club, VelocourAuth auth,
                                                              QDateTime start, QDateTime end,
                                                              RunContext context)
{
    ClubAnswer answer{club, {}, nullptr};
    try {
        answer.sessions = co_await m_velocourService.fetchSchedule(
            auth, club.location, club.timezone, start, end, context);
    } catch (...) {
        // One club's failure is that club's answer; a cancellation is noticed by the caller.
        answer.error = std::current_exception();
    }
    co_return answer;
}

QCoro::Task<SessionFetch::CapacityAnswer> SessionFetch::fetchDetail(QString id, VelocourAuth auth,
                                                                    RunContext context)
{
    // An error is stored instead of thrown, so the lookup can still count the other answers of the
    // batch.
    CapacityAnswer answer{id, std::nullopt, nullptr};
    try {
        answer.detail = co_await m_velocourService.fetchRegistrationDetail(id, auth, context);
    } catch (...) {
        answer.error = std::current_exception();
    }
    co_return answer;
}

QCoro::Task<SessionFetch::CapacityLookup>
SessionFetch::fetchCapacityDetails(QList<Session> sessions, VelocourAuth auth, RunContext context)
{
    CapacityLookup lookup;
    // The empty result names no failed or skipped ids, so the merge keeps the schedule's numbers.
    if (sessions.isEmpty() || context.cancellation.isCancelled())
        co_return lookup;
    QStringList ids;
    for (const Session &session : sessions)
        ids.append(session.id);
    const auto askDetail = [this, auth, context](QString id) {
        return fetchDetail(std::move(id), auth, context);
    };

    for (qsizetype from = 0; from < ids.size(); from += lookupBatchSize) {
        std::vector<QString> batch = slice(ids, from, lookupBatchSize);
        const std::vector<CapacityAnswer> answers =
            co_await ParallelTaskService::map(std::move(batch), askDetail);
        bool allFailed = true;
        for (const CapacityAnswer &answer : answers) {
            if (answer.error) {
                lookup.failedIds.insert(answer.id);
                if (!lookup.firstError)
                    lookup.firstError = RunErrorText::shortError(answer.error);
                continue;
            }
            // Cleared before the numbers are looked at: an answer without any still shows that the
            // service responds, so the lookup goes on.
            allFailed = false;
            if (answer.detail->remainingSpots || answer.detail->totalWaitlisted)
                lookup.details.insert(answer.id, *answer.detail);
        }
        // With 14 ids and a second batch that fails whole, asked is 6 + 6 = 12, so the ids at
        // index 12 and 13 are skipped. Marking them lets the merge use their cached numbers.
        const qsizetype asked = from + qsizetype(answers.size());
        if (allFailed) {
            for (qsizetype index = asked; index < ids.size(); ++index)
                lookup.skippedIds.insert(ids[index]);
            break;
        }
        // Checked between batches, so a Stop lets the running batch finish and keeps its answers.
        if (context.cancellation.isCancelled())
            break;
    }
    co_return lookup;
}

QCoro::Task<SessionFetch::CountAnswer> SessionFetch::fetchCount(QString id, VelocourAuth auth,
                                                                RunContext context)
{
    CountAnswer answer{id, std::nullopt};
    try {
        answer.count = co_await m_velocourService.fetchRegisteredCount(id, auth, context);
    } catch (...) {
        // A count that cannot be read leaves the session without a derived size.
    }
    co_return answer;
}

QCoro::Task<QMap<QString, int>> SessionFetch::deriveSizes(QMap<QString, RegistrationDetail> details,
                                                          VelocourAuth auth, RunContext context)
{
    QMap<QString, int> sizes;
    QStringList ids;
    for (auto detail = details.cbegin(); detail != details.cend(); ++detail) {
        // Tests that the number is known, not that it is above zero: a full session with 0
        // remaining is still counted.
        if (detail->remainingSpots)
            ids.append(detail.key());
    }
    std::sort(ids.begin(), ids.end());
    if (ids.isEmpty() || context.cancellation.isCancelled())
        co_return sizes;
    const auto count = [this, auth, context](QString id) {
        return fetchCount(std::move(id), auth, context);
    };

    for (qsizetype from = 0; from < ids.size(); from += lookupBatchSize) {
        std::vector<QString> batch = slice(ids, from, lookupBatchSize);
        const std::vector<CountAnswer> answers =
            co_await ParallelTaskService::map(std::move(batch), count);
        for (const CountAnswer &answer : answers) {
            if (!answer.count)
                continue;
            // Every id here passed the check for a remaining number, so it can be read directly:
            // 14 registered and 2 remaining give 16.
            const int size = *answer.count + *details.value(answer.id).remainingSpots;
            // A zero is left out so that the size lookup reports it as unknown.
            if (size > 0)
                sizes.insert(answer.id, size);
        }
        if (context.cancellation.isCancelled())
            break;
    }
    co_return sizes;
}
