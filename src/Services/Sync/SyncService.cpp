#include "Services/Sync/SyncService.h"

#include "Models/Club.h"
#include "Platform/Clock.h"
#include "Platform/DebugLogService.h"
#include "Platform/IcuDateTime.h"
#include "Platform/RandomSource.h"
#include "Services/EventStore/CalendarError.h"
#include "Services/EventStore/CalendarSyncService.h"
#include "Services/EventStore/ReminderError.h"
#include "Services/EventStore/ReminderSyncService.h"
#include "Services/Network/Cancellation.h"
#include "Services/Network/KorvelError.h"
#include "Services/Network/ParallelTaskService.h"
#include "Services/Network/URLError.h"
#include "Services/Network/VCError.h"
#include "Services/Sync/AlertService.h"
#include "Services/Sync/SessionFilterService.h"
#include "Services/Sync/SettingsWindowService.h"
#include "Services/Sync/SyncLogService.h"
#include "Services/System/SettingsTransferService.h"
#include "SessionClassifier/BookMissedSelector.h"
#include "SessionClassifier/LogSummary.h"
#include "SessionClassifier/SessionClassifier.h"
#include "Stores/AppStore.h"
#include "Stores/BotConfigStore.h"
#include "Stores/LogStore.h"
#include "Stores/SessionCatalogCacheStore.h"
#include "Stores/SessionStore.h"

#include <QCoroSignal>
#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 reservationsBackSeconds = 2'592'000;
constexpr qint64 reservationsAheadSeconds = 5'184'000;
constexpr qint64 reservationTargetLeadSeconds = 7'200;
constexpr quint32 runIdRange = 65'536;

const QString fetchingSchedule = QStringLiteral("Fetching schedule…");
const QString fetchingReservations = QStringLiteral("Fetching reservations…");
const QString fetchingOpenSpots = QStringLiteral("Fetching open spots…");

bool isBookingCall(const Session &session)
{
    return session.cta == QLatin1String("Register") || session.cta == QLatin1String("Reserve") ||
           session.cta == QLatin1String("Waitlist");
}

bool hasOpened(const Session &session, const QDateTime &now)
{
    const std::optional<QDateTime> opens = session.bookingOpensDate();
    return !opens || now >= *opens;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

template<typename T>
std::vector<T> slice(const QList<T> &items, qsizetype from, qsizetype count)
{
    const QList<T> part = items.mid(from, count);
    return std::vector<T>(part.cbegin(), part.cend());
}

} // namespace

// The timing list of the fetch: one "label Ns" per phase, measured on the injected clock.
class SyncService::PhaseTimer
{
public:
    explicit PhaseTimer(const Clock &clock)
        : m_clock(clock)
        , m_start(clock.now())
    {}

    void restart() { m_start = m_clock.now(); }

    void timed(const QString &label)
    {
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

SyncService::SyncService(Collaborators collaborators, QObject *parent)
    : QObject(parent)
    , m_velocourService(collaborators.velocourService)
    , m_calendarSyncService(collaborators.calendarSyncService)
    , m_reminderSyncService(collaborators.reminderSyncService)
    , m_sessionCache(collaborators.sessionCache)
    , m_scheduleCache(collaborators.scheduleCache)
    , m_korvelService(collaborators.korvelService)
    , m_logStore(collaborators.logStore)
    , m_settingsWindow(collaborators.settingsWindow)
    , m_alertPresenter(collaborators.alertPresenter)
    , m_conflictPicker(collaborators.conflictPicker)
    , m_sleeper(collaborators.sleeper)
    , m_debugLog(collaborators.debugLog)
    , m_keychain(collaborators.keychain)
    , m_defaults(collaborators.defaults)
    , m_clock(collaborators.clock)
    , m_random(collaborators.random)
    , m_bookingExecutor(m_velocourService, m_sessionCache, m_reminderSyncService, m_logStore,
                        m_sleeper, m_keychain, m_defaults, m_clock, m_debugLog)
    , m_background([this](const QString &what, const QString &error) {
        m_debugLog.log(DebugLogService::Level::error, runCategory,
                       what + QStringLiteral(" ended with an error: ") + error);
    })
{}

SyncService::~SyncService() = default;

QString SyncService::makeRunId(const QString &kind) const
{
    return kind + QLatin1Char('#') + QString::asprintf("%04X", m_random.bounded(runIdRange));
}

void SyncService::logRunStart(const QString &title, const BotConfigStore &config,
                              const std::optional<QString> &runId) const
{
    m_debugLog.log(DebugLogService::Level::info, runCategory,
                   title + QStringLiteral(" started; settings:\n") +
                       SettingsTransferService::snapshot(config, m_defaults, m_clock.now()),
                   runId);
}

QString SyncService::syncTitle(SyncTrigger trigger, bool syncCalendar, bool syncReminders)
{
    QString kind;
    switch (trigger) {
    case SyncTrigger::syncNow:
        kind = QStringLiteral("Sync Now");
        break;
    case SyncTrigger::launch:
        kind = QStringLiteral("Launch sync");
        break;
    case SyncTrigger::background:
        kind = QStringLiteral("Background sync");
        break;
    }
    return kind + QStringLiteral(" (calendar ") + boolText(syncCalendar) +
           QStringLiteral(", reminders ") + boolText(syncReminders) + QLatin1Char(')');
}

void SyncService::startSync(AppStore &appState, BotConfigStore &config, bool syncCalendar,
                            bool syncReminders, SyncTrigger trigger)
{
    appState.hasLaunchSynced = true;
    appState.setIsSyncing(true);
    const CancellationToken token;
    appState.syncTask = token;
    own(ownedSyncRun(&appState, &config, syncCalendar, syncReminders, trigger, token));
}

void SyncService::own(QCoro::Task<> task)
{
    std::erase_if(m_runs, [](const QCoro::Task<> &run) { return run.isReady(); });
    m_runs.push_back(std::move(task));
}

QCoro::Task<> SyncService::ownedSyncRun(QPointer<AppStore> appState,
                                        QPointer<BotConfigStore> config, bool syncCalendar,
                                        bool syncReminders, SyncTrigger trigger,
                                        CancellationToken token)
{
    // A stopped run still finishes its entry; the next one waits so the two never share the
    // run flags or the stores.
    ++m_waitingRuns;
    while (m_activeRuns > 0)
        co_await qCoro(this, &SyncService::runEnded);
    --m_waitingRuns;
    if (token.isCancelled() || !appState || !config)
        co_return;

    ++m_activeRuns;
    const RunContext context{makeRunId(QStringLiteral("sync")), RequestLane::foreground, token};
    try {
        logRunStart(syncTitle(trigger, syncCalendar, syncReminders), *config, context.runId);
        co_await performSync(appState, config, syncCalendar, syncReminders, trigger, context);
    } catch (const std::exception &error) {
        m_debugLog.log(DebugLogService::Level::error, runCategory,
                       QStringLiteral("Sync run ended with an error: ") +
                           QString::fromUtf8(error.what()),
                       context.runId);
    }
    --m_activeRuns;
    Q_EMIT runEnded();
}

QCoro::Task<VelocourAuth> SyncService::validAuth(QPointer<BotConfigStore> config,
                                                 RunContext context)
{
    if (!config)
        throw CancellationError();
    co_return co_await m_velocourService.validAuth(config->velocourEmail(),
                                                   config->velocourPassword(), context);
}

QCoro::Task<bool> SyncService::resolveHomeClub(VelocourAuth auth, QPointer<BotConfigStore> config,
                                               RunContext context)
{
    std::optional<VelocourService::Profile> profile;
    try {
        profile = co_await m_velocourService.fetchProfile(auth, context);
    } catch (...) {
        // The profile only helps: a saved home club lets the run go on without it. A Stop still
        // ends the run as stopped.
        if (Cancellation::isCancellation(std::current_exception()))
            throw;
    }
    if (!config)
        co_return false;
    if (!profile)
        co_return config->homeClubId().has_value();

    config->setAvailableClubIds(
        QList<int>(profile->availableClubs.cbegin(), profile->availableClubs.cend()));
    if (!config->homeClubId() && profile->homeClubId) {
        if (const std::optional<Club> club = Club::known(*profile->homeClubId)) {
            config->setHomeClubId(club->id);
            config->setHomeLocation(club->location);
            config->setHomeTimezone(club->timezone);
            config->save(true);
        } else {
            m_logStore.add(
                LogEntry::make(m_clock.now(), LogCategory::settings, LogSummary::unresolvedClubIds,
                               QStringLiteral("Velocour reports your home club id as ") +
                                   QString::number(*profile->homeClubId) +
                                   QStringLiteral(", which isn't in the known club list yet. "
                                                  "Set Home Club manually in Settings."),
                               false),
                context.runId);
        }
    }
    co_return config->homeClubId().has_value();
}

void SyncService::gateOnMissingHomeClub(AppStore &appState, BotConfigStore &config,
                                        const std::optional<QString> &runId)
{
    appState.setSettingsHighlight(AppStore::SettingsHighlight::homeClub);
    m_logStore.add(LogEntry::make(m_clock.now(), LogCategory::sync, LogSummary::homeClubNotSet,
                                  QStringLiteral("Home Club is not set and couldn't be "
                                                 "auto-detected from Velocour (no existing "
                                                 "reservations to infer it from yet). Set it in "
                                                 "Settings → General."),
                                  false),
                   runId);
    m_settingsWindow.open(appState, config, SettingsTab::general);
}

QList<SyncService::OtherClub> SyncService::otherClubs(const BotConfigStore &config,
                                                      const QString &homeZone) const
{
    QList<OtherClub> clubs;
    for (const int id : config.syncedOtherClubIds()) {
        const std::optional<Club> club = Club::known(id);
        if (!club)
            continue;
        clubs.append({club->id, club->location,
                      IcuDateTime::isValidZone(club->timezone) ? club->timezone : homeZone});
    }
    return clubs;
}

QList<Session> SyncService::classify(QList<Session> reservations, double singles,
                                     double doubles) const
{
    for (Session &reservation : reservations) {
        if (const auto type = SessionClassifier::classify(reservation.name, singles, doubles))
            reservation.sessionType = rawValue(*type);
    }
    return reservations;
}

QCoro::Task<SyncService::ClubAnswer> SyncService::fetchClub(OtherClub club, VelocourAuth auth,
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

QCoro::Task<SyncService::FetchedSessions>
SyncService::fetchAndMergeSessions(VelocourAuth auth, QPointer<BotConfigStore> config,
                                   QPointer<AppStore> appState, StepReporter onStep,
                                   RunContext context)
{
    const auto ensureAlive = [&] {
        if (!config || !appState)
            throw CancellationError();
    };
    const auto announce = [&](const QString &text) {
        if (appState)
            appState->setSyncPhaseLabel(text);
        onStep(text);
    };
    ensureAlive();
    const QDateTime now = m_clock.now();
    announce(fetchingSchedule);
    PhaseTimer timer(m_clock);
    setProgress(*appState, 0.2);

    FetchedSessions result;
    const QDateTime end = now.addSecs(qint64(config->reminderLookAheadDays()) * 86'400);
    const QString homeZone = IcuDateTime::isValidZone(config->homeTimezone())
                                 ? config->homeTimezone()
                                 : SessionFilterService::fallbackTimezone;
    result.gymTZ = homeZone;
    const std::optional<int> homeClubId = config->homeClubId();
    const QString homeLocation = config->homeLocation();

    const QList<Session> homeSessions =
        co_await m_velocourService.fetchSchedule(auth, homeLocation, homeZone, now, end, context);
    ensureAlive();
    const QDateTime until = IcuDateTime::startOfDay(end);
    if (homeClubId)
        m_scheduleCache.saveHead(*homeClubId, homeSessions, until, m_clock.now());

    QList<Session> allSessions = homeSessions;
    QStringList warnings;
    const QList<OtherClub> clubs = otherClubs(*config, homeZone);
    if (!clubs.isEmpty()) {
        // Named, not temporaries of the awaited call: GCC 12 would destroy those twice.
        const auto fetch = [this, auth, now, end, context](OtherClub club) {
            return fetchClub(std::move(club), auth, now, end, context);
        };
        std::vector<OtherClub> list(clubs.cbegin(), clubs.cend());
        const std::vector<ClubAnswer> answers =
            co_await ParallelTaskService::map(std::move(list), fetch);
        ensureAlive();
        // One write for all clubs: the file holds every club, so a write per club costs the
        // square of their number.
        QMap<int, QList<Session>> heads;
        for (const ClubAnswer &answer : answers) {
            if (answer.error) {
                warnings.append(QStringLiteral("⚠️ Schedule fetch failed for ") +
                                answer.club.location + QStringLiteral(": ") +
                                shortError(answer.error));
                result.hasWarnings = true;
                continue;
            }
            allSessions += answer.sessions;
            heads.insert(answer.club.id, answer.sessions);
        }
        m_scheduleCache.saveHeads(heads, until, m_clock.now());
    }
    timer.timed(QStringLiteral("schedule"));
    context.cancellation.throwIfCancelled();

    announce(fetchingReservations);
    timer.restart();
    QList<Session> reservations;
    try {
        reservations = co_await m_bookingExecutor.fetchReservationsWithRetry(
            auth, config, homeZone, now.addSecs(-reservationsBackSeconds),
            now.addSecs(reservationsAheadSeconds), context);
        result.reservationsFetched = true;
    } catch (...) {
        context.cancellation.throwIfCancelled();
        warnings.append(QStringLiteral("⚠️ Reservation fetch failed: ") +
                        shortError(std::current_exception()));
        result.hasWarnings = true;
    }
    ensureAlive();

    const double doubles = SessionFilterService::rating(config->duprDoubles());
    const double singles = SessionFilterService::rating(config->duprSingles());
    result.classifiedReservations = classify(reservations, singles, doubles);
    const QList<Session> filtered = SessionFilterService::filterSessions(allSessions, *config, now);
    timer.timed(QStringLiteral("reservations"));
    context.cancellation.throwIfCancelled();

    announce(fetchingOpenSpots);
    timer.restart();
    QHash<QString, Session> cached;
    for (const Session &session : m_sessionCache.all()) {
        if (!cached.contains(session.id))
            cached.insert(session.id, session);
    }
    QList<Session> targets;
    QSet<QString> openIds;
    for (const Session &session : filtered) {
        if (hasOpened(session, now) && isBookingCall(session)) {
            targets.append(session);
            openIds.insert(session.id);
        }
    }
    for (const Session &reservation : result.classifiedReservations) {
        const auto cachedCopy = cached.constFind(reservation.id);
        if (hasOpened(reservation, now) &&
            reservation.startTimestamp >
                (now.toSecsSinceEpoch() + reservationTargetLeadSeconds) * 1000 &&
            !openIds.contains(reservation.id) &&
            (cachedCopy == cached.cend() || !cachedCopy->registrationTotalSpots))
            targets.append(reservation);
    }
    const CapacityLookup lookup = co_await fetchCapacityDetails(targets, auth, context);
    ensureAlive();
    timer.timed(QStringLiteral("open spots"));
    context.cancellation.throwIfCancelled();

    QMap<QString, RegistrationDetail> toDerive;
    for (auto detail = lookup.details.cbegin(); detail != lookup.details.cend(); ++detail) {
        const auto cachedCopy = cached.constFind(detail.key());
        if (!detail->totalSpots &&
            !(cachedCopy != cached.cend() && cachedCopy->registrationTotalSpots))
            toDerive.insert(detail.key(), *detail);
    }
    const QMap<QString, int> derived = co_await deriveSizes(toDerive, auth, context);
    ensureAlive();
    const auto size = [&](const QString &id) -> std::optional<int> {
        if (const auto detail = lookup.details.constFind(id);
            detail != lookup.details.cend() && detail->totalSpots)
            return detail->totalSpots;
        if (const auto cachedCopy = cached.constFind(id);
            cachedCopy != cached.cend() && cachedCopy->registrationTotalSpots)
            return cachedCopy->registrationTotalSpots;
        if (const auto found = derived.constFind(id); found != derived.cend())
            return *found;
        return std::nullopt;
    };

    QList<Session> enriched;
    enriched.reserve(filtered.size());
    for (Session session : filtered) {
        if (const auto detail = lookup.details.constFind(session.id);
            detail != lookup.details.cend()) {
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
            const Session &cachedCopy = cached[session.id];
            session.registrationRemainingSpots = cachedCopy.registrationRemainingSpots;
            session.registrationTotalWaitlisted = cachedCopy.registrationTotalWaitlisted;
            session.registrationTotalSpots = cachedCopy.registrationTotalSpots;
        }
        enriched.append(std::move(session));
    }
    QList<Session> enrichedReservations = result.classifiedReservations;
    for (Session &reservation : enrichedReservations)
        reservation.registrationTotalSpots = size(reservation.id);

    const QList<Session> merged = m_sessionCache.merge(enriched, enrichedReservations,
                                                       result.reservationsFetched, homeLocation);
    QList<Session> unbooked;
    for (const Session &session : merged) {
        if (session.booked)
            result.sessions.append(session);
        else
            unbooked.append(session);
    }
    result.sessions += SessionFilterService::filterSessions(unbooked, *config, m_clock.now());
    std::stable_sort(result.sessions.begin(), result.sessions.end(),
                     [](const Session &left, const Session &right) {
                         return left.startTimestamp / 1000 < right.startTimestamp / 1000;
                     });

    const qsizetype bookedCount = std::count_if(result.sessions.cbegin(), result.sessions.cend(),
                                                [](const Session &s) { return s.booked; });
    QString capacity;
    if (!targets.isEmpty()) {
        capacity = QStringLiteral(", ") + QString::number(lookup.details.size()) +
                   QLatin1Char('/') + QString::number(targets.size()) +
                   QStringLiteral(" capacity detail(s)");
        if (lookup.firstError)
            capacity += QStringLiteral(" (") + *lookup.firstError +
                        QStringLiteral("; kept the last numbers)");
    }
    result.summaryLines = warnings;
    result.summaryLines.append(QStringLiteral("📋 Fetched ") + QString::number(allSessions.size()) +
                               QStringLiteral(" session(s), ") + QString::number(filtered.size()) +
                               QStringLiteral(" after filter, ") +
                               QString::number(reservations.size()) +
                               QStringLiteral(" reservation(s), ") + QString::number(bookedCount) +
                               QStringLiteral(" booked") + capacity + QLatin1Char('.'));
    result.summaryLines.append(timer.line());

    for (const Session &session : merged) {
        if ((!session.booked || session.waitlistPosition) &&
            !SessionClassifier::classify(session.name, singles, doubles))
            result.outOfRatingRangeIds.insert(session.id);
    }
    co_return result;
}

QCoro::Task<SyncService::CapacityAnswer> SyncService::fetchDetail(QString id, VelocourAuth auth,
                                                                  RunContext context)
{
    CapacityAnswer answer{id, std::nullopt, nullptr};
    try {
        answer.detail = co_await m_velocourService.fetchRegistrationDetail(id, auth, context);
    } catch (...) {
        answer.error = std::current_exception();
    }
    co_return answer;
}

QCoro::Task<SyncService::CapacityLookup>
SyncService::fetchCapacityDetails(QList<Session> sessions, VelocourAuth auth, RunContext context)
{
    CapacityLookup lookup;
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
                    lookup.firstError = shortError(answer.error);
                continue;
            }
            allFailed = false;
            if (answer.detail->remainingSpots || answer.detail->totalWaitlisted)
                lookup.details.insert(answer.id, *answer.detail);
        }
        const qsizetype asked = from + qsizetype(answers.size());
        if (allFailed) {
            for (qsizetype index = asked; index < ids.size(); ++index)
                lookup.skippedIds.insert(ids[index]);
            break;
        }
        if (context.cancellation.isCancelled())
            break;
    }
    co_return lookup;
}

QCoro::Task<SyncService::CountAnswer> SyncService::fetchCount(QString id, VelocourAuth auth,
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

QCoro::Task<QMap<QString, int>> SyncService::deriveSizes(QMap<QString, RegistrationDetail> details,
                                                         VelocourAuth auth, RunContext context)
{
    QMap<QString, int> sizes;
    QStringList ids;
    for (auto detail = details.cbegin(); detail != details.cend(); ++detail) {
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
            const int size = *answer.count + *details.value(answer.id).remainingSpots;
            if (size > 0)
                sizes.insert(answer.id, size);
        }
        if (context.cancellation.isCancelled())
            break;
    }
    co_return sizes;
}

QString SyncService::step(const QString &context)
{
    static const QList<std::pair<QString, QString>> steps = {
        {QStringLiteral("login"), QStringLiteral("signing in")},
        {QStringLiteral("reservation"), QStringLiteral("reservations")},
        {QStringLiteral("schedule"), QStringLiteral("schedule")},
        {QStringLiteral("registration"), QStringLiteral("booking")},
        {QStringLiteral("profile"), QStringLiteral("profile")},
    };
    const QString lowered = context.toLower();
    for (const auto &[word, name] : steps) {
        if (lowered.contains(word))
            return name;
    }
    return context;
}

namespace {

QString description(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const LocalizedError &localized) {
        return localized.description();
    } catch (const std::exception &other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace

QString SyncService::describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const VCError &vcError) {
        if (vcError.kind() == VCError::Kind::httpError && vcError.status() >= 500)
            return QStringLiteral("Velocour's servers are having trouble right now (") +
                   step(vcError.context()) + QStringLiteral(", HTTP ") +
                   QString::number(vcError.status()) +
                   QStringLiteral("). Try again in a little while.");
    } catch (const URLError &urlError) {
        if (urlError.code() == URLError::Code::timedOut)
            return QStringLiteral("Velocour didn't answer in time. Try again in a little while.");
    } catch (...) {
    }
    return description(error);
}

QString SyncService::shortError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const VCError &vcError) {
        if (vcError.kind() == VCError::Kind::httpError)
            return (vcError.status() >= 500 ? QStringLiteral("Velocour server error, HTTP ")
                                            : QStringLiteral("HTTP ")) +
                   QString::number(vcError.status());
    } catch (const URLError &urlError) {
        if (urlError.code() == URLError::Code::timedOut)
            return QStringLiteral("timed out");
    } catch (...) {
    }
    return description(error);
}

bool SyncService::isNotConnected(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const URLError &urlError) {
        return urlError.code() == URLError::Code::notConnectedToInternet;
    } catch (...) {
        return false;
    }
}

bool SyncService::isStopped(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError &) {
        return true;
    } catch (const URLError &urlError) {
        return urlError.code() == URLError::Code::cancelled;
    } catch (...) {
        return false;
    }
}

void SyncService::setProgress(AppStore &appState, double value)
{
    // The store takes the value at once; the progress bar eases towards it over 0.3 s.
    appState.setSyncProgress(value);
}

// The state one sync keeps from its start to its entry.
struct SyncService::Run
{
    QPointer<AppStore> appState;
    QPointer<BotConfigStore> config;
    SyncTrigger trigger = SyncTrigger::syncNow;
    RunContext context;
    QUuid entryId;
    QStringList summaryLines;
    QList<SyncDetail> calendarDetails;
    QList<SyncDetail> reminderDetails;
    bool hasWarnings = false;
    LogUndoPayload undo;

    // Stores that went away end the run as stopped.
    void ensureAlive() const
    {
        if (!appState || !config)
            throw CancellationError();
    }

    // A stopped run ends after a newer one has begun: only the run whose cancellation the app
    // state still keeps may move the flags, the progress and the label.
    AppStore *ownedState() const
    {
        return appState && appState->syncTask == context.cancellation ? appState.data() : nullptr;
    }

    void setProgress(double value) const
    {
        if (AppStore *state = ownedState())
            SyncService::setProgress(*state, value);
    }

    void setPhaseLabel(const std::optional<QString> &label) const
    {
        if (AppStore *state = ownedState())
            state->setSyncPhaseLabel(label);
    }

    void resetFlags(double progress) const
    {
        if (AppStore *state = ownedState()) {
            state->setSyncPhaseLabel(std::nullopt);
            state->setIsSyncing(false);
            state->setSyncProgress(progress);
        }
    }

    void takeCalendar(const CalendarPhaseResult &result)
    {
        summaryLines.append(result.summaryLine);
        calendarDetails = result.detailLines;
        undo.calendarSnapshots = result.deletedSnapshots;
        undo.calendarItemIdsToDelete = result.createdEventIds;
        undo.calendarUpdateSnapshots = result.updatedSnapshots;
    }

    void takeReminders(const ReminderPhaseResult &result)
    {
        summaryLines.append(result.summaryLine);
        reminderDetails = result.detailLines;
        undo.reminderSnapshots = result.deletedSnapshots;
        undo.reminderItemIdsToDelete = result.createdReminderIds;
        undo.reminderUpdateSnapshots = result.updatedSnapshots;
        undo.completedSessionIds = result.completedSessionIds;
    }

    void takeGathered(const LogUndoPayload &gathered)
    {
        undo.calendarSnapshots += gathered.calendarSnapshots;
        undo.calendarItemIdsToDelete += gathered.calendarItemIdsToDelete;
        undo.calendarUpdateSnapshots += gathered.calendarUpdateSnapshots;
        undo.reminderSnapshots += gathered.reminderSnapshots;
        undo.reminderItemIdsToDelete += gathered.reminderItemIdsToDelete;
        undo.reminderUpdateSnapshots += gathered.reminderUpdateSnapshots;
        undo.completedSessionIds += gathered.completedSessionIds;
    }

    std::optional<LogUndoPayload> payload() const
    {
        return undo.isEmpty() ? std::nullopt : std::optional<LogUndoPayload>(undo);
    }
};

namespace {

std::optional<QString> homeClubLabel(const BotConfigStore &config)
{
    if (!config.homeClubId())
        return std::nullopt;
    const std::optional<Club> club = Club::known(*config.homeClubId());
    return club ? std::optional<QString>(club->shortLabel()) : std::nullopt;
}

QStringList otherClubLabels(const BotConfigStore &config)
{
    QStringList labels;
    for (const int id : config.otherClubIds()) {
        if (const std::optional<Club> club = Club::known(id))
            labels.append(club->shortLabel());
    }
    std::sort(labels.begin(), labels.end());
    return labels;
}

QStringList nonEmpty(QStringList sections)
{
    sections.removeIf([](const QString &section) { return section.isEmpty(); });
    return sections;
}

} // namespace

QCoro::Task<> SyncService::performSync(QPointer<AppStore> appState, QPointer<BotConfigStore> config,
                                       bool syncCalendar, bool syncReminders, SyncTrigger trigger,
                                       RunContext context)
{
    if (!appState || !config)
        co_return;
    const auto run = std::make_shared<Run>();
    run->appState = appState;
    run->config = config;
    run->trigger = trigger;
    run->context = context;
    if (AppStore *state = run->ownedState()) {
        state->setIsSyncing(true);
        state->setSyncProgress(0);
    }
    const QStringList others = otherClubLabels(*config);
    run->entryId = m_logStore.begin(
        LogCategory::sync, LogSummary::syncRunning(trigger), QStringLiteral("⏳ Starting…"),
        homeClubLabel(*config),
        others.isEmpty() ? std::nullopt : std::optional<QStringList>(others), context.runId);

    std::exception_ptr failure;
    try {
        co_await runSteps(run, syncCalendar, syncReminders);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_await endFailed(run, failure);
}

QCoro::Task<> SyncService::runSteps(RunPointer run, bool syncCalendar, bool syncReminders)
{
    const RunContext &context = run->context;
    showProgress(run, QStringLiteral("Refreshing DUPR…"));
    run->summaryLines.append(co_await runDUPRPhase(run->config, run->appState, context));
    run->ensureAlive();
    if (!syncCalendar && !syncReminders) {
        finishComplete(run);
        co_return;
    }

    const QString signingIn = QStringLiteral("Signing in to Velocour…");
    showProgress(run, signingIn);
    run->setPhaseLabel(signingIn);
    run->setProgress(0.2);
    const VelocourAuth auth = co_await validAuth(run->config, context);
    run->ensureAlive();

    const bool hasHomeClub = co_await resolveHomeClub(auth, run->config, context);
    run->ensureAlive();
    if (!hasHomeClub) {
        m_logStore.discard(run->entryId);
        run->resetFlags(0);
        gateOnMissingHomeClub(*run->appState, *run->config, context.runId);
        co_return;
    }

    // A named reporter: a temporary inside the awaited call would be destroyed twice by GCC 12.
    const StepReporter reporter = [this, weak = std::weak_ptr<Run>(run)](const QString &step) {
        if (const RunPointer owner = weak.lock())
            showProgress(owner, step);
    };
    const FetchedSessions fetched =
        co_await fetchAndMergeSessions(auth, run->config, run->appState, reporter, context);
    run->ensureAlive();
    context.cancellation.throwIfCancelled();
    run->summaryLines += fetched.summaryLines;
    run->hasWarnings = fetched.hasWarnings;
    run->setProgress(0.45);

    if (syncCalendar) {
        showProgress(run, QStringLiteral("Updating Calendar…"));
        run->takeCalendar(co_await runCalendarPhase(
            fetched.sessions, fetched.classifiedReservations, fetched.reservationsFetched,
            fetched.gymTZ, run->config, run->appState, context));
        run->ensureAlive();
        run->setProgress(0.65);
        context.cancellation.throwIfCancelled();
    }
    if (syncReminders) {
        showProgress(run, QStringLiteral("Updating Reminders…"));
        run->takeReminders(co_await runReminderPhase(fetched.sessions, fetched.outOfRatingRangeIds,
                                                     fetched.gymTZ, run->config, run->appState,
                                                     context));
        run->ensureAlive();
        run->setProgress(0.85);
    }
    finishComplete(run);
    co_await updateMissedState(run->appState, run->config);
}

void SyncService::finishComplete(const RunPointer &run)
{
    run->setProgress(1.0);
    if (AppStore *state = run->ownedState()) {
        state->recordSync();
        state->setSyncPhaseLabel(std::nullopt);
        state->setIsSyncing(false);
    } else if (run->appState) {
        run->appState->recordSync();
    }
    m_logStore.finish(run->entryId, LogSummary::syncComplete(run->trigger, run->hasWarnings),
                      nonEmpty(detailSections(*run)).join(QStringLiteral("\n\n")),
                      !run->hasWarnings, run->payload(), run->context.runId);
}

QCoro::Task<> SyncService::endFailed(RunPointer run, std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const PhaseFailure &phase) {
        run->takeGathered(phase.gathered);
        failure = phase.cause;
    } catch (...) {
    }
    run->resetFlags(0);
    if (isNotConnected(failure)) {
        m_logStore.discard(run->entryId);
        co_await m_alertPresenter.showNoInternetAlert();
        co_return;
    }

    const bool stopped = run->context.cancellation.isCancelled() || isStopped(failure);
    run->summaryLines.append(stopped ? QStringLiteral("⏹ Stopped before finishing.")
                                     : describe(failure));
    QString output = run->summaryLines.join(QLatin1Char('\n'));
    const QStringList sections = nonEmpty(detailSections(*run).mid(1));
    if (!sections.isEmpty())
        output += QStringLiteral("\n\n") + sections.join(QStringLiteral("\n\n"));
    m_logStore.finish(run->entryId,
                      stopped ? LogSummary::syncStopped(run->trigger)
                              : LogSummary::syncFailed(run->trigger),
                      output, false, run->payload(), run->context.runId);
    if (!stopped && run->appState && run->config)
        m_settingsWindow.open(*run->appState, *run->config, SettingsTab::logs);
}

QStringList SyncService::detailSections(const Run &run) const
{
    QStringList sections{run.summaryLines.join(QLatin1Char('\n'))};
    if (run.config)
        sections += SyncLogService::detailSections(run.calendarDetails, run.reminderDetails,
                                                   SessionFilterService::homeClubName(*run.config));
    return sections;
}

void SyncService::showProgress(const RunPointer &run, const QString &step)
{
    QString output = nonEmpty(detailSections(*run)).join(QStringLiteral("\n\n"));
    if (!output.isEmpty())
        output += QStringLiteral("\n\n");
    m_logStore.update(run->entryId, output + QStringLiteral("⏳ ") + step, run->context.runId);
}

QCoro::Task<QString> SyncService::runDUPRPhase(QPointer<BotConfigStore> config,
                                               QPointer<AppStore> appState, RunContext context)
{
    if (!config)
        co_return QString();
    const QString beforeDoubles = config->duprDoubles();
    const QString beforeSingles = config->duprSingles();
    const auto savedLine = [&](const std::optional<QString> &reason) {
        return SyncLogService::duprSavedRatingsLine(
            {beforeDoubles, beforeSingles, config->duprRatingsLookedUpAt(), reason},
            IcuDateTime::systemZoneId());
    };
    const std::optional<QString> duprId = config->syncedDUPRId();
    if (!duprId)
        co_return savedLine(std::nullopt);
    if (appState)
        appState->setSyncPhaseLabel(QStringLiteral("Refreshing DUPR…"));

    std::optional<KorvelDUPRService::Player> player;
    std::exception_ptr failure;
    try {
        player = co_await m_korvelService.player(*duprId, context);
    } catch (...) {
        // A stop here only shows in the line; the token ends the run at its next step.
        failure = std::current_exception();
    }
    if (!config)
        co_return QString();
    if (failure)
        co_return savedLine(description(failure));
    if (!player->doubles && !player->singles) {
        const QString name = player->name.isEmpty() ? QStringLiteral("the player") : player->name;
        co_return savedLine(
            KorvelError::unexpectedResponse(name + QStringLiteral(" has no DUPR rating yet"))
                .description());
    }
    config->setDuprPlayerName(player->name);
    config->applyLookedUpRatings(player->doubles, player->singles, m_clock.now());
    config->save(true);
    co_return SyncLogService::duprLine(beforeDoubles, beforeSingles, config->duprDoubles(),
                                       config->duprSingles());
}

QCoro::Task<SyncService::CalendarPhaseResult> SyncService::runCalendarPhase(
    QList<Session> sessions, QList<Session> classifiedReservations, bool reservationsFetched,
    QString gymTZ, QPointer<BotConfigStore> config, QPointer<AppStore> appState, RunContext context)
{
    if (!config || !appState)
        throw CancellationError();
    appState->setSyncPhaseLabel(QStringLiteral("Syncing Calendar…"));
    CalendarSyncService &service = m_calendarSyncService;
    service.setPreferredAccountId(config->calendarAccountId());

    const qint64 nowSeconds = m_clock.now().toSecsSinceEpoch();
    QList<Session> played;
    QSet<QString> playedIds;
    for (const Session &reservation : classifiedReservations) {
        if (reservation.booked && reservation.endTimestamp / 1000 < nowSeconds) {
            played.append(reservation);
            playedIds.insert(reservation.id);
        }
    }
    CalendarSyncService::SyncOptions options;
    options.gymTimezone = gymTZ;
    options.titleFormat = config->titleFormat();
    options.removePastEvents = config->removePastCalendarEvents();
    options.dryRun = false;
    options.homeLocation = config->homeLocation();
    options.groupByLocation = config->groupCalendarsByLocation();
    options.playedIds = playedIds;
    options.reservationsFetched = reservationsFetched;

    std::optional<CalendarSyncService::SyncResult> sync;
    try {
        sync = service.sync(sessions, options, context);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (isNoPermission(failure))
            throw;
        LogUndoPayload gathered;
        gathered.calendarSnapshots = service.recentlyDeletedPastEvents();
        gathered.calendarItemIdsToDelete = service.recentlyCreatedEventIds();
        gathered.calendarUpdateSnapshots = service.recentlyUpdatedEventSnapshots();
        throw PhaseFailure(failure, gathered);
    }

    int healed = 0;
    if (!played.isEmpty()) {
        CalendarSyncService::HealOptions heal;
        heal.gymTimezone = gymTZ;
        heal.titleFormat = config->titleFormat();
        heal.homeLocation = config->homeLocation();
        heal.groupByLocation = config->groupCalendarsByLocation();
        heal.removePastEvents = config->removePastCalendarEvents();
        healed = bestEffort([&] { return service.healPlayedSessions(played, heal, context); });
    }
    const int relocated = bestEffort([&] {
        return service.reconcileEventCalendars(config->groupCalendarsByLocation(), context);
    });

    CalendarPhaseResult result;
    result.deletedSnapshots = service.recentlyDeletedPastEvents();
    result.createdEventIds = service.recentlyCreatedEventIds();
    result.updatedSnapshots = service.recentlyUpdatedEventSnapshots();
    result.summaryLine = QStringLiteral("📅 Calendar: +") + QString::number(sync->created) +
                         QStringLiteral(" created, ✓") + QString::number(sync->updated) +
                         QStringLiteral(" updated, ✗") + QString::number(sync->deleted) +
                         QStringLiteral(" deleted");
    if (healed >= 1)
        result.summaryLine +=
            QStringLiteral(", +") + QString::number(healed) + QStringLiteral(" healed/relocated");
    if (relocated >= 1)
        result.summaryLine += QStringLiteral(", +") + QString::number(relocated) +
                              QStringLiteral(" relocated to correct folder");
    result.summaryLine += QLatin1Char('.');
    result.detailLines = clubDetails(sync->details, sync->detailClubs);
    if (healed >= 1)
        result.detailLines.append({QString(), QStringLiteral("+ Re-added or relocated ") +
                                                  QString::number(healed) +
                                                  QStringLiteral(" played session event(s) in "
                                                                 "Calendar")});
    if (relocated >= 1)
        result.detailLines.append(
            {QString(), QStringLiteral("+ Relocated ") + QString::number(relocated) +
                            QStringLiteral(" older event(s) into their correct location folder")});
    co_return result;
}

int SyncService::bestEffort(const std::function<int()> &operation)
{
    try {
        return operation();
    } catch (const std::exception &) {
        // Healing and refiling are extras of the phase: a failure counts as nothing done.
        return 0;
    }
}

QList<SyncDetail> SyncService::clubDetails(const QStringList &details, const QStringList &clubs)
{
    QList<SyncDetail> lines;
    const qsizetype count = std::min(details.size(), clubs.size());
    for (qsizetype index = 0; index < count; ++index)
        lines.append({clubs[index], details[index]});
    return lines;
}

bool SyncService::isNoPermission(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CalendarError &calendarError) {
        return calendarError.kind() == CalendarError::Kind::noPermission;
    } catch (const ReminderError &reminderError) {
        return reminderError.kind() == ReminderError::Kind::noPermission;
    } catch (...) {
        return false;
    }
}

QCoro::Task<SyncService::ReminderPhaseResult>
SyncService::runReminderPhase(QList<Session> sessions, QSet<QString> outOfRatingRangeIds,
                              QString gymTZ, QPointer<BotConfigStore> config,
                              QPointer<AppStore> appState, RunContext context)
{
    if (!config || !appState)
        throw CancellationError();
    appState->setSyncPhaseLabel(QStringLiteral("Adding Reminders…"));
    ReminderSyncService::SyncOptions options;
    options.lookAheadDays = config->reminderLookAheadDays();
    options.offsetMinutes = config->reminderOffsetMinutes();
    options.bookedReminderAction = config->bookedReminderAction();
    options.conflictReminderAction = config->conflictReminderAction();
    options.titleFormat = config->titleFormat();
    options.gymTimezone = gymTZ;
    options.homeLocation = config->homeLocation();
    options.groupByLocation = config->groupCalendarsByLocation();
    options.outOfRatingRangeIds = outOfRatingRangeIds;
    options.dryRun = false;

    ReminderSyncService &service = m_reminderSyncService;
    std::optional<ReminderSyncService::SyncResult> sync;
    std::exception_ptr failure;
    try {
        sync = co_await service.sync(sessions, options, context);
    } catch (...) {
        failure = std::current_exception();
    }
    // The lists are read right after the answer, before anything else can run on the service.
    ReminderPhaseResult result;
    result.deletedSnapshots = service.recentlyDeletedReminders();
    result.createdReminderIds = service.recentlyCreatedReminderIds();
    result.updatedSnapshots = service.recentlyUpdatedReminderSnapshots();
    result.completedSessionIds = service.recentlyCompletedSessionIds();
    if (failure) {
        if (isNoPermission(failure))
            std::rethrow_exception(failure);
        LogUndoPayload gathered;
        gathered.reminderSnapshots = result.deletedSnapshots;
        gathered.reminderItemIdsToDelete = result.createdReminderIds;
        gathered.reminderUpdateSnapshots = result.updatedSnapshots;
        gathered.completedSessionIds = result.completedSessionIds;
        throw PhaseFailure(failure, gathered);
    }
    result.summaryLine = QStringLiteral("🔔 Reminders: +") + QString::number(sync->created) +
                         QStringLiteral(" created, ✓") + QString::number(sync->updated) +
                         QStringLiteral(" updated, ✗") + QString::number(sync->deleted) +
                         QStringLiteral(" deleted.");
    result.detailLines = clubDetails(sync->details, sync->detailClubs);
    co_return result;
}

QCoro::Task<> SyncService::updateMissedState(QPointer<AppStore> appState,
                                             QPointer<BotConfigStore> config)
{
    const QList<Session> cached = m_sessionCache.all();
    const QSet<QString> completed = co_await m_reminderSyncService.completedSessionIds();
    if (!appState || !config)
        co_return;
    const QList<Session> pool = SessionFilterService::missedPool(cached, *config);
    const QDateTime now = m_clock.now();
    QList<MissableSession> missables;
    QList<MissableSession> booked;
    for (const Session &session : pool) {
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
        missables, booked, completed, now, config->bookMissedAllowBackToBack(),
        config->bookMissedMinBreakMinutes());
    appState->setHasMissedSessions(!candidates.isEmpty());
    if (!candidates.isEmpty()) {
        appState->setMissedSessionsNextETA(std::nullopt);
        co_return;
    }

    const Session *next = nullptr;
    std::optional<QDateTime> nextOpening;
    for (const Session &session : pool) {
        const std::optional<QDateTime> opens = session.bookingOpensDate();
        if (completed.contains(session.id) || !isBookingCall(session) || session.booked || !opens ||
            *opens <= now)
            continue;
        if (!nextOpening || *opens < *nextOpening) {
            next = &session;
            nextOpening = opens;
        }
    }
    if (!next) {
        appState->setMissedSessionsNextETA(std::nullopt);
        co_return;
    }
    const qint64 seconds = now.secsTo(*nextOpening);
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    const QString time = hours >= 1 ? QStringLiteral("in %1h %2m").arg(hours).arg(minutes)
                                    : QStringLiteral("in %1m").arg(minutes);
    static const QString prefix = QStringLiteral("Pickleball Open Play : ");
    const QString title =
        next->name.startsWith(prefix) ? next->name.mid(prefix.size()) : next->name;
    appState->setMissedSessionsNextETA(QStringLiteral("Next: ") + title +
                                       QStringLiteral(" opens ") + time);
}
