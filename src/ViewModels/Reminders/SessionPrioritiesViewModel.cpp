/*
 * Loads club schedules and open spots and keeps them in memory for the page, which hears of
 * updates through changed(). A schedule load shows the cached copy first, then fetches either
 * everything or only the stale tail, adds prices, saves to the cache and publishes what the cache
 * now holds. An availability look-up narrows the sessions to those worth asking about, fills what
 * it can from the session store and requests the rest. Both kinds of work run as tasks on copies
 * of one background request context. After each wait for the network they check that the view
 * model still exists before touching its members.
 */
#include "ViewModels/Reminders/SessionPrioritiesViewModel.h"

#include "Platform/CancellationToken.h"
#include "Platform/Clock.h"
#include "Platform/DebugLogService.h"
#include "Platform/IcuDateTime.h"
#include "Platform/LocalizedError.h"
#include "Services/Network/Cancellation.h"
#include "Services/Network/ParallelTaskService.h"
#include "Services/Network/VelocourService.h"
#include "Stores/BotConfigStore.h"
#include "Stores/SessionCatalogCacheStore.h"
#include "Stores/SessionStore.h"

#include <QLocale>
#include <QPointer>

#include <exception>
#include <utility>

namespace {

// Compared as whole strings with a session's call to action, capitals included; any other label
// keeps the session out of the availability look-up.
const QStringList bookableCallsToAction = {QStringLiteral("Register"), QStringLiteral("Reserve"),
                                           QStringLiteral("Waitlist")};

// Positive when `to` is the later time, so callers pass the stored time first and get its age in
// seconds.
qint64 secondsBetween(const QDateTime &from, const QDateTime &to)
{
    return from.secsTo(to);
}

// Rethrows the stored exception to learn its type. LocalizedError is tried first so that its own
// description wins over a plain what().
QString describe(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const LocalizedError &failure) {
        return failure.description();
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// The price of one name, none when the request failed; a cancellation goes through.
QCoro::Task<std::optional<double>> priceOrNothing(VelocourService *service, QString eventId,
                                                  VelocourAuth auth, RunContext context)
{
    try {
        co_return co_await service->fetchEventCost(std::move(eventId), std::move(auth),
                                                   std::move(context));
    } catch (...) {
        // Passing a cancellation on keeps a stopped run from looking like one where the price was
        // merely unavailable.
        if (Cancellation::isCancellation(std::current_exception()))
            throw;
        co_return std::nullopt;
    }
}

using DetailOrNothing = std::optional<VelocourService::RegistrationDetail>;

// Turns a failed request into an empty value so one session cannot spoil the whole batch; only a
// cancellation still leaves as an exception.
QCoro::Task<DetailOrNothing> detailOrNothing(VelocourService *service, QString eventId,
                                             VelocourAuth auth, RunContext context)
{
    try {
        const VelocourService::RegistrationDetail detail =
            co_await service->fetchRegistrationDetail(std::move(eventId), std::move(auth),
                                                      std::move(context));
        co_return DetailOrNothing(detail);
    } catch (...) {
        if (Cancellation::isCancellation(std::current_exception()))
            throw;
        co_return std::nullopt;
    }
}

using Details = std::vector<DetailOrNothing>;

// None when the sign-in failed or the look-up was cancelled (the caller's token tells which);
// a single failed request gives no value for its session.
QCoro::Task<std::optional<Details>> fetchDetails(VelocourService *service, QString email,
                                                 QString password, std::vector<QString> ids,
                                                 RunContext context)
{
    std::optional<Details> result;
    // Signs in once and shares that authorisation between all the requests. Whatever is thrown,
    // cancellation included, ends as an empty result here.
    try {
        const VelocourAuth auth = co_await service->validAuth(email, password, context);
        // A lambda built inside the awaited expression is destroyed twice by the compiler.
        const auto ask = [service, auth, context](QString eventId) {
            return detailOrNothing(service, std::move(eventId), auth, context);
        };
        const Details details = co_await ParallelTaskService::map(std::move(ids), ask);
        result.emplace(details);
    } catch (...) {
        result.reset();
    }
    co_return result;
}

} // namespace

SessionPrioritiesViewModel::SessionPrioritiesViewModel(VelocourService &velocourService,
                                                       SessionCatalogCacheStore &cacheStore,
                                                       SessionStore &sessionStore,
                                                       const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_velocourService(velocourService)
    , m_cacheStore(cacheStore)
    , m_sessionStore(sessionStore)
    , m_clock(clock)
    , m_context(RunContext{}.withLane(RequestLane::background))
    , m_tasks([](const QString &what, const QString &error) {
        // Nobody awaits the started tasks, so a failure that escapes one is written to the debug
        // log.
        DebugLogService::shared().log(DebugLogService::Level::error, QStringLiteral("app"),
                                      what + QStringLiteral(" failed: ") + error);
    })
{}

SessionPrioritiesViewModel::~SessionPrioritiesViewModel()
{
    // Tells requests still in flight to stop. A coroutine that resumes later finds its guarded
    // pointer null and leaves without using the members.
    cancel();
}

std::optional<SessionCatalog> SessionPrioritiesViewModel::catalog(int clubId) const
{
    const auto found = m_catalogs.constFind(clubId);
    if (found == m_catalogs.cend())
        return std::nullopt;
    return *found;
}

void SessionPrioritiesViewModel::cancel()
{
    m_context.cancellation.cancel();
}

// Reads the clock once, so every age and the horizon of this load are measured from the same
// moment. The config is passed on as a pointer and read again after the requests, so it must
// outlive the load.
void SessionPrioritiesViewModel::startLoad(const Club &club, BotConfigStore &config, bool force)
{
    m_tasks.start(load(club, &config, force, m_clock.now()),
                  QStringLiteral("Loading the schedule of ") + club.name);
}

// Passes no look-up token of its own, so such a look-up is stopped through the view model's own
// cancellation.
void SessionPrioritiesViewModel::startAvailability(const QList<Session> &sessions,
                                                   BotConfigStore &config)
{
    m_tasks.start(loadAvailability(sessions, &config, m_clock.now()),
                  QStringLiteral("Looking up open spots"));
}

// A zone name that ICU does not know is replaced by the fallback before it reaches the schedule
// request or the catalogue.
QString SessionPrioritiesViewModel::timeZone(const Club &club)
{
    return IcuDateTime::isValidZone(club.timezone) ? club.timezone : fallbackTimeZone;
}

// Parses with the C locale, so the decimal sign does not depend on the user's region. Surrounding
// spaces are dropped: \" 3.75 \" gives 3.75, while empty or non-numeric text gives 0.
double SessionPrioritiesViewModel::rating(const QString &text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? value : 0;
}

// Takes the club and the time by value because the coroutine can outlast the caller's own objects.
QCoro::Task<> SessionPrioritiesViewModel::load(Club club, BotConfigStore *config, bool force,
                                               QDateTime now)
{
    co_await loadSchedule(std::move(club), config, force, std::move(now));
}

// Reads the player's settings at the time of the build; a later change to them is not in a
// catalogue already built.
SessionCatalog SessionPrioritiesViewModel::buildCatalog(const Club &club, const QString &zoneId,
                                                        const QList<Session> &sessions,
                                                        const BotConfigStore &config,
                                                        const QDateTime &now) const
{
    return SessionCatalog(club.id, club.name, zoneId, sessions, config.isWoman(),
                          rating(config.duprSingles()), rating(config.duprDoubles()), now);
}

void SessionPrioritiesViewModel::publishCatalog(const Club &club, SessionCatalog catalog,
                                                BotConfigStore &config)
{
    // The keys are taken out before the catalogue is moved into the map.
    const QStringList keys = catalog.locationKeys();
    m_catalogs.insert(club.id, std::move(catalog));
    Q_EMIT changed();
    // Registration comes before its signal, so a listener that brings its snapshot in line with
    // the live lists already sees the new rows.
    config.registerLocationKeys(keys);
    Q_EMIT locationKeysRegistered();
}

// Leaves any catalogue in place, so a cached schedule stays visible beside the error.
void SessionPrioritiesViewModel::fail(int clubId, const QString &message)
{
    m_errors.insert(clubId, message);
    m_loadingIds.remove(clubId);
    Q_EMIT changed();
}

// Decides which prices may be reused. While the last check is recent, the cached prices and their
// old check time are kept, so reuse does not extend their life. Otherwise the known table is
// empty, every paid name is asked again and the check time becomes now.
SessionPrioritiesViewModel::PriceStep
SessionPrioritiesViewModel::priceStep(const std::optional<QDateTime> &checkedAt,
                                      const QHash<QString, double> &cachedPrices,
                                      const QDateTime &now)
{
    const bool fresh = checkedAt && secondsBetween(*checkedAt, now) < priceRecheckSeconds;
    if (fresh)
        return {cachedPrices, checkedAt};
    return {{}, now};
}

QCoro::Task<> SessionPrioritiesViewModel::loadSchedule(Club club, BotConfigStore *config,
                                                       bool force, QDateTime now)
{
    const int clubId = club.id;
    // An unforced load does nothing when the club is already shown or being loaded; a forced one
    // goes ahead in both cases.
    if (!force && (m_catalogs.contains(clubId) || m_loadingIds.contains(clubId)))
        co_return;
    const QString zoneId = timeZone(club);
    const QDateTime horizon = now.addSecs(horizonSeconds);
    const std::optional<SessionCatalogCacheStore::Entry> entry = m_cacheStore.entry(clubId);

    // Shows the cached copy at once, however old, and notes its fetch time. This happens before
    // the login check, so cached sessions appear even without credentials.
    if (!m_catalogs.contains(clubId) && entry) {
        m_cachedAt.insert(clubId, entry->fetchedAt);
        publishCatalog(club, buildCatalog(club, zoneId, entry->sessions, *config, now), *config);
    }

    std::optional<QDateTime> freshCoverage;
    // Works out how far the cache can be relied on. With head and tail both recent it is
    // coversUntil; with a recent head and an old tail it is only headUntil. A forced load or an
    // old head leaves it unset, which leads to a full fetch.
    if (!force && entry && secondsBetween(entry->fetchedAt, now) < freshnessSeconds) {
        freshCoverage = secondsBetween(entry->tailFetchedAt, now) < freshnessSeconds
                            ? entry->coversUntil
                            : entry->headUntil;
    }
    // The horizon moves forward with the clock, so a cache filled earlier ends a little short of
    // it. If coverage ends 10 minutes before the new horizon, it is still enough when the slack is
    // at least 10 minutes.
    if (freshCoverage && *freshCoverage >= horizon.addSecs(-coverageSlackSeconds)) {
        // The cached copy counts as current, so its cached-at mark is dropped, with a signal only
        // if there was one.
        if (m_cachedAt.remove(clubId))
            Q_EMIT changed();
        co_return;
    }
    // Checked before the club is marked as loading, so this way out has no loading mark to clear.
    if (config->velocourEmail().isEmpty() || config->velocourPassword().isEmpty()) {
        m_errors.insert(clubId, loginMissingMessage);
        Q_EMIT changed();
        co_return;
    }

    m_loadingIds.insert(clubId);
    Q_EMIT changed();
    // Any fresh coverage that falls short means fetching again from headUntil; without it the
    // fetch starts at now.
    const std::optional<QDateTime> tailStart =
        freshCoverage ? std::optional<QDateTime>(entry->headUntil) : std::nullopt;
    const PriceStep prices =
        entry ? priceStep(entry->pricesCheckedAt, entry->pricesByName(), now) : PriceStep{{}, now};

    // The view model may be destroyed during the wait. The fetch therefore gets copies and a
    // service pointer, and this guarded pointer tells afterwards whether members may be used.
    QPointer<SessionPrioritiesViewModel> self = this;
    const RunContext context = m_context;
    const QString email = config->velocourEmail();
    const QString password = config->velocourPassword();
    const QDateTime from = tailStart.value_or(now);
    const Fetched result = co_await fetchPriced(&m_velocourService, email, password, club.location,
                                                zoneId, from, horizon, prices.known, context);
    const QList<Session> &fetched = result.sessions;
    const std::exception_ptr failure = result.failure;
    // The page went away: nothing to publish, and nobody to tell.
    if (!self)
        throw CancellationError();
    // Cancelled while the view model still exists: the loading mark is removed so a later unforced
    // load is not refused, and no error is recorded.
    if (context.cancellation.isCancelled()) {
        m_loadingIds.remove(clubId);
        throw CancellationError();
    }
    if (failure) {
        fail(clubId, loadFailedPrefix + describe(failure));
        co_return;
    }

    // The save must match the fetched range: a tail fetch holds nothing from before headUntil and
    // must not be stored as the whole schedule.
    if (tailStart) {
        m_cacheStore.saveTail(clubId, fetched, horizon, now, prices.checkedAtToStore);
    } else {
        m_cacheStore.saveAll(clubId, fetched, horizon, now, prices.checkedAtToStore);
    }
    // Reads the entry back because after a tail fetch the fetched list alone is only the later
    // part. The fetched list is the fallback when the cache has no entry.
    const std::optional<SessionCatalogCacheStore::Entry> saved = m_cacheStore.entry(clubId);
    const QList<Session> &shown = saved ? saved->sessions : fetched;
    // All three marks are cleared before publishing, so the changed() sent there shows the
    // finished state.
    m_cachedAt.remove(clubId);
    m_errors.remove(clubId);
    m_loadingIds.remove(clubId);
    publishCatalog(club, buildCatalog(club, zoneId, shown, *config, now), *config);
}

// Signs in, fetches the schedule and adds prices, in that order. An exception comes back as a
// value beside an empty list, so the caller can first check whether it still exists and was
// cancelled, and only then report the failure.
QCoro::Task<SessionPrioritiesViewModel::Fetched> SessionPrioritiesViewModel::fetchPriced(
    VelocourService *service, QString email, QString password, QString location, QString zoneId,
    QDateTime start, QDateTime end, QHash<QString, double> known, RunContext context)
{
    std::exception_ptr failure;
    try {
        const VelocourAuth auth = co_await service->validAuth(email, password, context);
        const QList<Session> sessions =
            co_await service->fetchSchedule(auth, location, zoneId, start, end, context);
        const QList<Session> priced = co_await withPrices(service, sessions, auth, known, context);
        co_return Fetched{priced, nullptr};
    } catch (...) {
        failure = std::current_exception();
    }
    co_return Fetched{{}, failure};
}

// Gives one name and event id pair for each paid name without a known price, using the first
// session of that name. Paid sessions A, A, B with B already known give a single pair for A, so
// one request prices both.
QList<std::pair<QString, QString>>
SessionPrioritiesViewModel::namesToPrice(const QList<Session> &sessions,
                                         const QHash<QString, double> &known)
{
    QList<std::pair<QString, QString>> names;
    QSet<QString> taken;
    for (const Session &session : sessions) {
        if (session.isPaid != true || known.contains(session.name) || taken.contains(session.name))
            continue;
        taken.insert(session.name);
        names.append({session.name, session.id});
    }
    return names;
}

QCoro::Task<QList<Session>> SessionPrioritiesViewModel::withPrices(VelocourService *service,
                                                                   QList<Session> sessions,
                                                                   VelocourAuth auth,
                                                                   QHash<QString, double> known,
                                                                   RunContext context)
{
    const QList<std::pair<QString, QString>> names = namesToPrice(sessions, known);
    std::vector<QString> eventIds;
    eventIds.reserve(static_cast<std::size_t>(names.size()));
    for (const auto &name : names)
        eventIds.push_back(name.second);
    const auto ask = [service, auth, context](QString eventId) {
        return priceOrNothing(service, std::move(eventId), auth, context);
    };
    // Costs are matched to names by index below, so the results have to come in the order of the
    // ids.
    const std::vector<std::optional<double>> costs =
        co_await ParallelTaskService::map(std::move(eventIds), ask);
    QHash<QString, double> table = std::move(known);
    for (std::size_t i = 0; i < costs.size(); ++i) {
        // A name whose request failed stays out of the table, and its sessions end up without a
        // price.
        if (costs[i])
            table.insert(names[static_cast<qsizetype>(i)].first, *costs[i]);
    }
    // Every session is set from the table by name, which replaces any price it arrived with, by
    // none if the name is absent.
    for (Session &session : sessions) {
        const auto price = table.constFind(session.name);
        session.price = price == table.cend() ? std::nullopt : std::optional<double>(*price);
    }
    co_return sessions;
}

bool SessionPrioritiesViewModel::isAvailabilityCandidate(const Session &session,
                                                         const std::optional<QDateTime> &checkedAt,
                                                         const QDateTime &now)
{
    // Before its booking opens a session is not asked about; at the exact opening time it already
    // qualifies.
    if (const std::optional<QDateTime> opens = session.bookingOpensDate(); opens && now < *opens)
        return false;
    if (!bookableCallsToAction.contains(session.cta))
        return false;
    // A session never checked qualifies, as does one whose last check is at least the recheck
    // interval old.
    return !checkedAt || secondsBetween(*checkedAt, now) >= availabilityRecheckSeconds;
}

QCoro::Task<> SessionPrioritiesViewModel::loadAvailability(QList<Session> sessions,
                                                           BotConfigStore *config, QDateTime now,
                                                           CancellationToken lookUp)
{
    co_await lookUpAvailability(std::move(sessions), config, std::move(now), std::move(lookUp));
}

QCoro::Task<> SessionPrioritiesViewModel::lookUpAvailability(QList<Session> sessions,
                                                             BotConfigStore *config, QDateTime now,
                                                             CancellationToken lookUp)
{
    // Stops before any state changes when the look-up was already cancelled as it began.
    lookUp.throwIfCancelled();
    // Looks in the live map at each call, so the second filtering below sees the check times
    // written in between.
    const auto checkedAt = [this](const QString &id) -> std::optional<QDateTime> {
        const auto found = m_availabilityCheckedAt.constFind(id);
        return found == m_availabilityCheckedAt.cend() ? std::nullopt
                                                       : std::optional<QDateTime>(*found);
    };
    QList<Session> candidates;
    for (const Session &session : sessions) {
        if (isAvailabilityCandidate(session, checkedAt(session.id), now))
            candidates.append(session);
    }
    if (candidates.isEmpty())
        co_return;

    // Recently saved sessions from the store can answer some candidates without a request.
    if (const std::optional<QDateTime> saved = m_sessionStore.lastSavedDate();
        saved && secondsBetween(*saved, now) < availabilityRecheckSeconds) {
        QHash<QString, Session> cached;
        for (const Session &session : m_sessionStore.inMemory())
            cached.insert(session.id, session);
        bool filled = false;
        for (const Session &candidate : std::as_const(candidates)) {
            const auto copy = cached.constFind(candidate.id);
            // A stored copy with neither remaining spots nor a waitlist count says nothing useful,
            // so its candidate stays for the network.
            if (copy == cached.cend() ||
                (!copy->registrationRemainingSpots && !copy->registrationTotalWaitlisted))
                continue;
            m_availability.insert(candidate.id, {copy->registrationRemainingSpots,
                                                 copy->registrationTotalWaitlisted,
                                                 copy->registrationTotalSpots});
            // Records when the data was saved, not now, so the recheck interval runs from the real
            // age of the numbers.
            m_availabilityCheckedAt.insert(candidate.id, *saved);
            filled = true;
        }
        if (filled)
            Q_EMIT changed();
        // Candidates just filled now have a recent check time and drop out; the others go on to
        // the requests.
        candidates.removeIf([&](const Session &session) {
            return !isAvailabilityCandidate(session, checkedAt(session.id), now);
        });
    }
    if (candidates.isEmpty())
        co_return;
    // Without a login the look-up ends quietly, keeping what the store supplied and setting no
    // error.
    if (config->velocourEmail().isEmpty() || config->velocourPassword().isEmpty())
        co_return;

    std::vector<QString> ids;
    for (const Session &candidate : std::as_const(candidates))
        ids.push_back(candidate.id);
    // Marks the sessions as being checked for the duration of the requests; every id added here is
    // taken out again after the wait.
    for (const QString &id : ids)
        m_checkingAvailability.insert(id);
    Q_EMIT changed();

    QPointer<SessionPrioritiesViewModel> self = this;
    // The requests stop when either the page or the look-up's own sheet goes away.
    RunContext context = m_context;
    // A token of its own lets the end of one look-up stop these requests without cancelling the
    // view model's other work.
    context.cancellation = CancellationToken();
    QObject link;
    for (const CancellationToken &source : {m_context.cancellation, lookUp}) {
        // A source cancelled earlier has already sent its signal, so its state is checked as well
        // as connecting to it. The connections end with `link`, when the coroutine finishes.
        if (source.isCancelled())
            context.cancellation.cancel();
        QObject::connect(source.signal(), &CancellationSignal::cancelled, &link,
                         [token = context.cancellation] { token.cancel(); });
    }
    const QString email = config->velocourEmail();
    const QString password = config->velocourPassword();
    const std::optional<Details> details =
        co_await fetchDetails(&m_velocourService, email, password, ids, context);
    if (!self)
        throw CancellationError();
    // Removed before the cancellation test, so a cancelled look-up leaves no session marked as
    // being checked.
    for (const QString &id : ids)
        m_checkingAvailability.remove(id);
    if (context.cancellation.isCancelled()) {
        // If only the look-up was cancelled, the page is still there and must learn that the marks
        // are gone; if the view model itself was cancelled, no signal is sent.
        if (!isCancelled())
            Q_EMIT changed();
        throw CancellationError();
    }
    if (details) {
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const DetailOrNothing &detail = (*details)[i];
            // A session without an answer keeps its earlier value and check time, so it can
            // qualify again at the next look-up.
            if (!detail)
                continue;
            m_availability.insert(
                ids[i], {detail->remainingSpots, detail->totalWaitlisted, detail->totalSpots});
            m_availabilityCheckedAt.insert(ids[i], now);
        }
    }
    // Sent even when the sign-in failed and nothing was stored, because the checking marks have
    // changed.
    Q_EMIT changed();
}
