#include "DemoClubService.h"
#include "DemoProcess.h"
#include "DemoSchedule.h"
#include "Models/VelocourAuth.h"
#include "Platform/DebugLogService.h"
#include "Platform/EventStore/EventStore.h"
#include "Platform/EventStore/FileEventStoreAccess.h"
#include "Platform/IcuDateTime.h"
#include "Platform/KeychainService.h"
#include "Platform/SystemClock.h"
#include "Platform/SystemRandomSource.h"
#include "Platform/SystemSleeper.h"
#include "Platform/UserDefaults.h"
#include "Services/EventStore/CalendarSyncService.h"
#include "Services/EventStore/ReminderSyncService.h"
#include "Services/Network/CurlHTTPService.h"
#include "Services/Network/Endpoints.h"
#include "Services/Network/KorvelDUPRService.h"
#include "Services/Network/ParallelTaskService.h"
#include "Services/Network/RequestGateService.h"
#include "Services/Network/VelocourService.h"
#include "Services/Sync/AlertService.h"
#include "Services/Sync/SessionFilterService.h"
#include "Services/Sync/SettingsWindowService.h"
#include "Services/Sync/SyncEngineParts.h"
#include "Services/Sync/SyncService.h"
#include "Services/Sync/TaskSleepService.h"
#include "Stores/AppStore.h"
#include "Stores/BotConfigValues.h"
#include "Stores/LogStore.h"
#include "Stores/SessionAttributeStore.h"
#include "Stores/SessionCatalogCacheStore.h"
#include "Stores/SessionStore.h"
#include "Views/BookingFlow/ConflictPickerAlertService.h"
#include "support/InMemorySecretStore.h"
#include "support/SharedLogHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The system's clock, sleeper, random source and network, one each for the whole benchmark
// program, as the application holds them.
SystemClock systemClock;
SystemSleeper systemSleeper;
SystemRandomSource systemRandom;
CurlHTTPService curl;

constexpr int roundTripMs = 50;
constexpr int gateWidth = 6;

double secondsOf(const timeval &time)
{
    return double(time.tv_sec) + double(time.tv_usec) / 1e6;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
}

// The part of the CPU time spent in the kernel: sockets, files, waking up.
double systemSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return secondsOf(usage.ru_stime);
}

// Counts the requests of a run and passes them on. It keeps the distinct requests (an address
// asked again adds no work the task needs), the look-up stages the run reached, and the waves the
// run made: a wave starts with a request sent while none is under way.
class CountingHTTPService final : public HTTPService
{
public:
    struct Stages
    {
        bool attributes = false;
        bool capacity = false;
        bool counts = false;
    };

    QCoro::Task<HTTPResponse> data(HTTPRequest request, RunContext context) override
    {
        ++requests;
        note(request.url);
        if (m_underWay++ == 0)
            waves.push_back(0);
        ++waves.back();
        try {
            HTTPResponse response = co_await curl.data(std::move(request), std::move(context));
            --m_underWay;
            co_return response;
        } catch (...) {
            --m_underWay;
            throw;
        }
    }

    void reset()
    {
        requests = 0;
        waves.clear();
        stages = {};
        m_distinct.clear();
        m_sized.clear();
    }

    int distinctRequests() const { return int(m_distinct.size()); }

    int requests = 0;
    std::vector<int> waves;
    Stages stages;

private:
    // An event's own address is asked for its title's level text before its capacity, and for
    // its registered count after it; the two are told apart by that order.
    void note(const QUrl &url)
    {
        static const QString registration = QStringLiteral("/registration");
        const QString path = url.path();
        QString key = url.toString();
        if (path.endsWith(registration)) {
            stages.capacity = true;
            m_sized.insert(path.chopped(registration.size()));
        } else if (path.contains(QStringLiteral("/events/"))) {
            if (m_sized.contains(path)) {
                stages.counts = true;
                key += QStringLiteral("#count");
            } else {
                stages.attributes = true;
            }
        }
        m_distinct.insert(key);
    }

    int m_underWay = 0;
    QSet<QString> m_distinct;
    QSet<QString> m_sized;
};

// The club client's schedule paging: a page holds this many sessions, and a schedule is read in
// at most this many pages.
constexpr int schedulePageSize = 750;
constexpr int maxSchedulePages = 10;

// The longest run of schedule pages of one club and interest, from the demo's schedule (made from
// its seed and today) and the member's clubs and look-ahead: a page is asked only after the
// previous one came back full, and a full last page needs one more ask to show it was the last.
int longestPageRun(const BotConfigStore &config, const QDateTime &now)
{
    const DemoSchedule schedule(DemoSchedule::demoClubs(), now, DemoClubService::Options().seed);
    QList<int> clubs{config.homeClubId().value_or(0)};
    for (const int id : config.syncedOtherClubIds())
        clubs.append(id);
    const QDate first = now.toLocalTime().date();
    const QDate last =
        now.addSecs(qint64(config.reminderLookAheadDays()) * 86'400).toLocalTime().date();
    qsizetype longest = 1;
    for (const int club : std::as_const(clubs)) {
        for (const QString &interest : VelocourService::scheduleInterests) {
            const qsizetype sessions = schedule.sessions(club, interest, first, last).size();
            longest = std::max(
                longest, std::min<qsizetype>(sessions / schedulePageSize + 1, maxSchedulePages));
        }
    }
    return int(longest);
}

// The least time the task can take, whatever order the client chooses. What must follow what:
// the sign-in (when no saved one is valid) comes before everything; one club's schedule pages
// follow one another; a look-up of a generic title's level needs the page that named the
// session; the capacity look-ups need the schedule (with those levels, for the filter) and the
// reservations; the counts that size a session need its capacity answer. The profile, the other
// clubs and interests and the reservations need only the sign-in, so they fit beside the chain.
// Each step of the chain waits one round trip; every other distinct request shares the gate's
// places, `gateWidth` at a time. Which look-up stages a run holds and how many distinct requests
// it has depend on the member's caches, so they are read from the addresses asked; the order is
// never taken from the run.
struct TaskBound
{
    int chain = 0;
    int rest = 0;

    static TaskBound of(const CountingHTTPService &http, bool signsIn, int pageRun)
    {
        const CountingHTTPService::Stages &stages = http.stages;
        const int chain = (signsIn ? 1 : 0) + pageRun + (stages.attributes ? 1 : 0) +
                          (stages.capacity ? 1 : 0) + (stages.counts ? 1 : 0);
        return {chain, std::max(0, http.distinctRequests() - chain)};
    }

    double seconds() const
    {
        return (double(chain) + double(rest) / gateWidth) * roundTripMs / 1000.0;
    }
};

class NoWindow final : public SettingsWindowService
{
public:
    void open(AppStore &, BotConfigStore &, SettingsTab) override {}
};

class NoAlert final : public AlertService
{
public:
    QCoro::Task<> showNoInternetAlert() override { co_return; }
};

QCoro::Task<int> delayEveryAnswer(QString base, QByteArray token)
{
    HTTPRequest request;
    request.url = QUrl(base + QStringLiteral("/_demo/faults"));
    request.method = QByteArrayLiteral("POST");
    request.headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")},
                       {QByteArrayLiteral("X-Demo-Token"), token}};
    request.body = QJsonDocument(QJsonObject{{QStringLiteral("path"), QStringLiteral("/*")},
                                             {QStringLiteral("delayMs"), roundTripMs},
                                             {QStringLiteral("times"), -1}})
                       .toJson(QJsonDocument::Compact);
    const RunContext context;
    const HTTPResponse response = co_await curl.data(std::move(request), context);
    co_return response.statusOrZero();
}

// The engine of a member of the demo's first club who also follows the next ten, over the real
// HTTP layer and a calendar folder of a temporary home.
struct SyncRig
{
    // The club client reads the relay's address when it is made.
    struct RelayAddress
    {
        explicit RelayAddress(const QString &base) { qputenv("ONDREL_RELAY_URL", base.toUtf8()); }
        ~RelayAddress() { qunsetenv("ONDREL_RELAY_URL"); }
        RelayAddress(const RelayAddress &) = delete;
        RelayAddress &operator=(const RelayAddress &) = delete;
    };

    explicit SyncRig(const QString &base)
        : relay(base)
    {
        access.request(EntityType::event);
        access.request(EntityType::reminder);
        const KorvelDUPRService korvel(http, QUrl(base + QStringLiteral("/api/dupr")));
        engine = std::make_unique<SyncService>(
            parts.forEngine(), SyncService::Collaborators{korvel, logStore, window, alert, debugLog,
                                                          defaults, clock, systemRandom});
        const QList<Club> clubs = DemoSchedule::demoClubs();
        config.setVelocourEmail(QStringLiteral("demo@example.com"));
        config.setVelocourPassword(QStringLiteral("pickle-demo"));
        config.setHomeClubId(clubs.first().id);
        config.setHomeLocation(clubs.first().location);
        config.setHomeTimezone(clubs.first().timezone);
        BotConfigStore::ClubIds others;
        for (const Club &club : clubs.mid(1, 10))
            others.insert(club.id);
        config.setOtherClubIds(others);
    }
    RelayAddress relay;
    QTemporaryDir home;
    SystemClock &clock = systemClock;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    InMemorySecretStore secrets;
    KeychainService keychain{secrets};
    DebugLogService debugLog{home.filePath(QStringLiteral("logs"))};
    LogStore logStore{defaults, debugLog, clock};
    BotConfigStore config{home.filePath(QStringLiteral("config.json")),
                          defaults,
                          keychain,
                          logStore,
                          clock,
                          systemSleeper};
    AppStore appState{defaults, clock};
    CountingHTTPService http;
    SessionAttributeStore attributes{home.filePath(QStringLiteral("attributes.json")), clock};
    RequestGateService gate{gateWidth, 2};
    VelocourService velocour{http, attributes, gate, debugLog, keychain, defaults, clock};
    QString root = home.filePath(QStringLiteral("Calendars"));
    FileEventStoreAccess access{defaults, root};
    EventStore calendarStore{root, access};
    EventStore reminderStore{root, access};
    CalendarSyncService calendar{calendarStore, defaults, clock};
    ReminderSyncService reminders{reminderStore, clock};
    SessionStore sessions{home.filePath(QStringLiteral("sessions.json")), defaults, clock};
    SessionCatalogCacheStore catalogs{home.filePath(QStringLiteral("catalogs.json"))};
    NoWindow window;
    NoAlert alert;
    ConflictPickerAlertService picker;
    TaskSleepService sleeper{clock, systemSleeper};
    SyncEngineParts parts{{velocour, calendar, reminders, sessions, catalogs, logStore, window,
                           picker, sleeper, debugLog, keychain, defaults, clock, systemRandom}};
    std::unique_ptr<SyncService> engine;

    bool holdsValidSignIn()
    {
        const std::optional<VelocourAuth> saved = VelocourAuth::load(keychain, defaults);
        return saved && !saved->isExpired(defaults, clock);
    }
};

void BM_WholeSync(benchmark::State &state)
{
    DemoProcess demo;
    if (demo.base.isEmpty() || QCoro::waitFor(delayEveryAnswer(demo.base, demo.token)) != 200) {
        state.SkipWithError("the demo club service did not start");
        return;
    }
    SyncRig rig(demo.base);
    double wall = 0;
    double cpu = 0;
    double system = 0;
    int requests = 0;
    double lowerBound = 0;
    double chain = 0;
    double rest = 0;
    double waves = 0;
    for (auto _ : state) {
        rig.http.reset();
        const bool signsIn = !rig.holdsValidSignIn();
        const int pageRun = longestPageRun(rig.config, QDateTime::currentDateTime());
        const CancellationToken token;
        rig.appState.syncTask = token;
        QElapsedTimer elapsed;
        elapsed.start();
        const double cpuBefore = cpuSeconds();
        const double systemBefore = systemSeconds();
        QCoro::waitFor(rig.engine->performSync(
            &rig.appState, &rig.config, BotConfigValues::of(rig.config), true, true,
            SyncTrigger::syncNow,
            RunContext{QStringLiteral("sync#0000"), RequestLane::foreground, token}));
        const double seconds = double(elapsed.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        wall += seconds;
        cpu += cpuSeconds() - cpuBefore;
        system += systemSeconds() - systemBefore;
        requests += rig.http.requests;
        const TaskBound bound = TaskBound::of(rig.http, signsIn, pageRun);
        lowerBound += bound.seconds();
        chain += bound.chain;
        rest += bound.rest;
        waves += double(rig.http.waves.size());
    }
    const double runs = double(state.iterations());
    state.counters["requests"] = requests / runs;
    state.counters["chain"] = chain / runs;
    state.counters["rest"] = rest / runs;
    state.counters["waves"] = waves / runs;
    state.counters["lowerBoundMs"] = lowerBound / runs * 1000;
    state.counters["wallOverBound"] = wall / lowerBound;
    state.counters["cpuShare"] = cpu / wall;
    state.counters["systemShare"] = system / wall;
    // The whole run's CPU, store phases included, over its requests: an upper bound.
    state.counters["cpuMsPerRequest"] = cpu * 1000 / requests;
    state.counters["wallMs"] = wall / runs * 1000;
    state.counters["summaryOk"] =
        rig.logStore.entries().first().summary == QStringLiteral("Sync Now — Complete") ? 1 : 0;
}
BENCHMARK(BM_WholeSync)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The fetch of the eleven clubs alone, after the sign-in: the client's CPU per request.
void BM_ElevenClubFetch(benchmark::State &state)
{
    DemoProcess demo;
    if (demo.base.isEmpty() || QCoro::waitFor(delayEveryAnswer(demo.base, demo.token)) != 200) {
        state.SkipWithError("the demo club service did not start");
        return;
    }
    SyncRig rig(demo.base);
    const RunContext context{QStringLiteral("sync#0000"), RequestLane::foreground,
                             CancellationToken()};
    const VelocourAuth auth =
        QCoro::waitFor(rig.parts.signIn.validAuth(BotConfigValues::of(rig.config), context));
    double wall = 0;
    double cpu = 0;
    double system = 0;
    int requests = 0;
    double lowerBound = 0;
    double chain = 0;
    double rest = 0;
    double waves = 0;
    for (auto _ : state) {
        rig.http.reset();
        const int pageRun = longestPageRun(rig.config, QDateTime::currentDateTime());
        QElapsedTimer elapsed;
        elapsed.start();
        const double cpuBefore = cpuSeconds();
        const double systemBefore = systemSeconds();
        benchmark::DoNotOptimize(QCoro::waitFor(rig.parts.sessionFetch.fetchAndMergeSessions(
            auth, BotConfigValues::of(rig.config), &rig.appState, [](const QString &) {},
            context)));
        const double seconds = double(elapsed.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        wall += seconds;
        cpu += cpuSeconds() - cpuBefore;
        system += systemSeconds() - systemBefore;
        requests += rig.http.requests;
        const TaskBound bound = TaskBound::of(rig.http, false, pageRun);
        lowerBound += bound.seconds();
        chain += bound.chain;
        rest += bound.rest;
        waves += double(rig.http.waves.size());
    }
    const double runs = double(state.iterations());
    state.counters["requests"] = requests / runs;
    state.counters["chain"] = chain / runs;
    state.counters["rest"] = rest / runs;
    state.counters["waves"] = waves / runs;
    state.counters["cpuMsPerRequest"] = cpu * 1000 / requests;
    state.counters["systemMsPerRequest"] = system * 1000 / requests;
    state.counters["wallMs"] = wall / runs * 1000;
    state.counters["lowerBoundMs"] = lowerBound / runs * 1000;
    state.counters["wallOverBound"] = wall / lowerBound;
}
BENCHMARK(BM_ElevenClubFetch)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

QCoro::Task<int> gatedTransfer(RequestGateService *gate, HTTPRequest request)
{
    const RequestGateService::Slot slot = co_await gate->acquire(RequestLane::foreground);
    const RunContext context;
    const HTTPResponse response = co_await curl.data(std::move(request), context);
    co_return response.statusOrZero();
}

// The share of look-ups the service answered with 200; anything less means the figures time
// refusals.
double answeredShare(const std::vector<int> &statuses)
{
    return double(std::count(statuses.begin(), statuses.end(), 200)) / double(statuses.size());
}

// The registration details of the home club's sessions, six at a time, the way the capacity
// look-ups ask for them: the client's CPU per request over the whole request path (gate,
// request building, transfer, answer read) and, with requests built beforehand and no answer
// read, over the transfer alone, which is the HTTP client's own part.
void BM_RegistrationDetails(benchmark::State &state)
{
    const bool transferOnly = state.range(0) == 1;
    DemoProcess demo;
    if (demo.base.isEmpty() || QCoro::waitFor(delayEveryAnswer(demo.base, demo.token)) != 200) {
        state.SkipWithError("the demo club service did not start");
        return;
    }
    SyncRig rig(demo.base);
    const RunContext context{QStringLiteral("sync#0000"), RequestLane::foreground,
                             CancellationToken()};
    const VelocourAuth auth =
        QCoro::waitFor(rig.parts.signIn.validAuth(BotConfigValues::of(rig.config), context));
    const Club home = DemoSchedule::demoClubs().first();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QList<Session> sessions = QCoro::waitFor(rig.velocour.fetchSchedule(
        auth, home.location, home.timezone, now, now.addDays(14), context));
    std::vector<QString> ids;
    for (const Session &session : sessions.mid(0, 300))
        ids.push_back(session.id);
    std::vector<HTTPRequest> requests;
    for (const QString &id : ids) {
        HTTPRequest request;
        request.url = QUrl(demo.base + QStringLiteral("/velocour/ux/web-schedules/v2/events/") +
                           id + QStringLiteral("/registration"));
        // The headers the club client sends with a registration look-up; without the origin and
        // the time the service refuses it.
        request.headers = {{QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")},
                           {QByteArrayLiteral("Content-Type"),
                            QByteArrayLiteral("application/json; charset=UTF-8")},
                           {QByteArrayLiteral("Origin"), Endpoints::relayOrigin().toUtf8()},
                           {QByteArrayLiteral("X-TIMESTAMP"),
                            IcuDateTime::iso8601WithMilliseconds(rig.clock.now()).toUtf8()},
                           {QByteArrayLiteral("X-VCF-JWE"), auth.token.toUtf8()},
                           {QByteArrayLiteral("X-VCF-SSOID"), auth.ssoId.toUtf8()}};
        requests.push_back(request);
    }
    double cpu = 0;
    double system = 0;
    double requestCount = 0;
    double answered = 0;
    for (auto _ : state) {
        QElapsedTimer elapsed;
        elapsed.start();
        const double cpuBefore = cpuSeconds();
        const double systemBefore = systemSeconds();
        if (transferOnly) {
            const std::vector<int> statuses =
                QCoro::waitFor(ParallelTaskService::map(requests, [&rig](HTTPRequest request) {
                    return gatedTransfer(&rig.gate, std::move(request));
                }));
            answered += answeredShare(statuses);
        } else {
            // The client throws on any answer but a success, so a finished map is all answered.
            benchmark::DoNotOptimize(
                QCoro::waitFor(ParallelTaskService::map(ids, [&rig, auth, context](QString id) {
                    return rig.velocour.fetchRegistrationDetail(std::move(id), auth, context);
                })));
            answered += 1;
        }
        state.SetIterationTime(double(elapsed.nsecsElapsed()) / 1e9);
        cpu += cpuSeconds() - cpuBefore;
        system += systemSeconds() - systemBefore;
        requestCount += double(ids.size());
    }
    state.counters["requests"] = double(ids.size());
    state.counters["answeredShare"] = answered / double(state.iterations());
    state.counters["cpuMsPerRequest"] = cpu * 1000 / requestCount;
    state.counters["systemMsPerRequest"] = system * 1000 / requestCount;
}
BENCHMARK(BM_RegistrationDetails)
    ->ArgName("transferOnly")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_FilterSessions(benchmark::State &state)
{
    QTemporaryDir home;
    SystemClock &clock = systemClock;
    UserDefaults defaults(home.filePath(QStringLiteral("defaults.json")));
    InMemorySecretStore secrets;
    KeychainService keychain(secrets);
    DebugLogService debugLog(home.filePath(QStringLiteral("logs")));
    LogStore logStore(defaults, debugLog, clock);
    BotConfigStore config(home.filePath(QStringLiteral("config.json")), defaults, keychain,
                          logStore, clock, systemSleeper);
    config.setDuprDoubles(QStringLiteral("3.5"));
    config.setAutoResolveConflicts(true);
    const QList<Club> &table = Club::known();
    const QStringList names = {
        QStringLiteral("Open Play 3.0-4.0"), QStringLiteral("DUPR Mandatory 3.0-4.0"),
        QStringLiteral("Ladies Open Play 3.0-3.5"), QStringLiteral("Intermediate Open Play"),
        QStringLiteral("Pickleball Clinic: Dinking Skills")};
    const qint64 start = clock.now().toMSecsSinceEpoch() + 3'600'000;
    QList<Session> sessions;
    for (int index = 0; index < int(state.range(0)); ++index) {
        Session session;
        session.id = QString::number(index);
        session.name = names[index % names.size()];
        session.location = QStringLiteral("Court 2, ") + table[index % 12].location;
        session.startTimestamp = start + qint64(index) * 1'800'000;
        session.endTimestamp = session.startTimestamp + 5'400'000;
        sessions.append(session);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(SessionFilterService::filterSessions(
            sessions, *BotConfigValues::of(config), clock.now()));
    state.counters["perSession"] =
        benchmark::Counter(double(state.iterations()) * double(state.range(0)),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FilterSessions)->Arg(5'000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    SharedLogHome::log();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
