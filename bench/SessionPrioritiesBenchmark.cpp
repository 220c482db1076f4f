// The priorities section's costs: a club's 90 days of cached sessions (about 1,500) turned into a
// published catalog, and a session type's dates sheet grouped by day with its grid and dots. The
// grouping memoizes titles per thread, so the first grouping in a process, as when the member
// first opens the section, is measured apart, in a process of its own started for each repeat.
#include "Models/Club.h"
#include "Platform/DebugLogService.h"
#include "Platform/KeychainService.h"
#include "Platform/SystemClock.h"
#include "Platform/SystemSleeper.h"
#include "Platform/UserDefaults.h"
#include "Services/Network/CurlHTTPService.h"
#include "Services/Network/RequestGateService.h"
#include "Services/Network/VelocourService.h"
#include "Stores/BotConfigStore.h"
#include "Stores/LogStore.h"
#include "Stores/SessionAttributeStore.h"
#include "Stores/SessionCatalogCacheStore.h"
#include "Stores/SessionStore.h"
#include "ViewModels/Reminders/CalendarSessions.h"
#include "ViewModels/Reminders/SessionPrioritiesViewModel.h"
#include "support/InMemorySecretStore.h"
#include "support/SharedLogHome.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The system's clock, sleeper and network, one each for the whole benchmark
// program, as the application holds them.
SystemClock systemClock;
SystemSleeper systemSleeper;
// Shared by each World built below, so the client is set up once and outlives them.
CurlHTTPService curl;

// Ten titles against seventeen slots a day: within a full day seven titles occur twice and three
// once, and the day's offset shifts which ones.
const QStringList titles{QStringLiteral("Open Play 3.0-3.5"),
                         QStringLiteral("Open Play 3.5-4.0"),
                         QStringLiteral("Mandatory DUPR Doubles 3.0-3.5"),
                         QStringLiteral("Mandatory DUPR Doubles 3.5-4.0"),
                         QStringLiteral("Optional Round Robin 3.25-3.75"),
                         QStringLiteral("All Levels Social Play"),
                         QStringLiteral("BYOP Drill Session"),
                         QStringLiteral("Singles Mandatory DUPR 3.5+"),
                         QStringLiteral("Beginner Clinic with Ada Lovelace"),
                         QStringLiteral("Ladder League Night")};

// The argument 1,530 used further down is 90 times this number, so change them together.
constexpr int sessionsPerDay = 17;

// Seventeen sessions a day, `count` in all, across the club's usual titles and hours.
QList<Session> daysOfSessions(const Club &club, const QDateTime &now, int count)
{
    QList<Session> sessions;
    int serial = 0;
    // The number of sessions made ends the loop, not the number of days. For 1,000 sessions that
    // is 58 full days, or 986 sessions, and 14 on the next day. A count of zero gives an empty
    // list.
    for (int day = 0; serial < count; ++day) {
        for (int slot = 0; slot < sessionsPerDay && serial < count; ++slot) {
            Session session;
            session.id = QString::number(++serial);
            session.clubId = QString::number(club.id);
            session.name = titles.at((day + slot) % titles.size());
            session.location = club.location;
            // Slots start half an hour after now and then hourly. After twelve slots the offsets
            // begin again, so slot 12 starts at the same time as slot 0 and a day holds sessions
            // that overlap exactly.
            const QDateTime start = now.addDays(day).addSecs(3'600 * (slot % 12) + 1'800);
            // Taken from the start and not from the day counter, because adding up to eleven and a
            // half hours can carry a session past midnight.
            session.day = start.toString(QStringLiteral("yyyy-MM-dd"));
            session.startTimestamp = start.toMSecsSinceEpoch();
            session.endTimestamp = start.addSecs(5'400).toMSecsSinceEpoch();
            session.cta = QStringLiteral("Register");
            session.isPaid = slot % 4 == 0;
            // isPaid was set on the line before, so the dereference is valid. Slots 0, 4, 8, 12
            // and 16 cost 10, 12.5, 15, 10 and 12.5; the free ones keep their price unset.
            if (*session.isPaid)
                session.price = 10 + slot % 3 * 2.5;
            sessions.append(session);
        }
    }
    return sessions;
}

// The fixed load of 1,530 sessions shared by the benchmarks that take no size.
QList<Session> ninetyDays(const Club &club, const QDateTime &now)
{
    return daysOfSessions(club, now, 90 * sessionsPerDay);
}

// The stores and services a load needs, wired together over a temporary folder. Members are built
// in the order they are declared and later ones take earlier ones, so the order matters. The
// folder comes first so that it is removed last, after the stores that were given paths in it.
struct World
{
    QTemporaryDir home;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    InMemorySecretStore secrets;
    KeychainService keychain{secrets};
    DebugLogService log{home.filePath(QStringLiteral("logs"))};
    LogStore logStore{defaults, log, systemClock};
    BotConfigStore config{home.filePath(QStringLiteral("config.json")),
                          defaults,
                          keychain,
                          logStore,
                          systemClock,
                          systemSleeper};
    SessionAttributeStore attributes{home.filePath(QStringLiteral("attributes.json")), systemClock};
    RequestGateService gate{6, 2};
    VelocourService velocour{curl, attributes, gate, log, keychain, defaults, systemClock};
    SessionCatalogCacheStore cache{home.filePath(QStringLiteral("catalogs.json"))};
    SessionStore sessions{home.filePath(QStringLiteral("sessions.json")), defaults, systemClock};
};

void BM_CachedNinetyDaysToAPublishedCatalog(benchmark::State &state)
{
    // Built outside the timed loop. The library may call a benchmark function several times while
    // it looks for an iteration count, and each call gets a fresh folder.
    World world;
    const Club club = Club::known().first();
    const QDateTime now = systemClock.now();
    const QList<Session> sessions = ninetyDays(club, now);
    world.config.setVelocourEmail(QStringLiteral("member@example.com"));
    world.config.setVelocourPassword(QStringLiteral("secret"));
    world.config.setDuprDoubles(QStringLiteral("3.5"));
    world.config.setDuprSingles(QStringLiteral("3.5"));
    // Saved before timing, so that the loop measures loading and not writing.
    world.cache.saveAll(club.id, sessions, now.addDays(90), now, now);
    int keys = 0;
    for (auto _ : state) {
        // A new model for each iteration, so no catalog held by an earlier model can shorten the
        // load. Its construction and destruction are part of the time.
        SessionPrioritiesViewModel model(world.velocour, world.cache, world.sessions, systemClock);
        // The load is a coroutine; waitFor runs an event loop until it finishes, which needs the
        // application object that main creates.
        QCoro::waitFor(model.load(club, &world.config, false, now));
        const std::optional<SessionCatalog> catalog = model.catalog(club.id);
        // A keys counter of 0 in the report means that the load published no catalog, or an empty
        // one, and that the time is not worth comparing.
        keys = catalog ? int(catalog->sessionsByKey.size()) : 0;
        benchmark::DoNotOptimize(keys);
    }
    state.counters["sessions"] = double(sessions.size());
    state.counters["keys"] = keys;
}
BENCHMARK(BM_CachedNinetyDaysToAPublishedCatalog)->Unit(benchmark::kMillisecond);

// The two steps inside: reading the club's cache entry, and grouping its sessions into a catalog.
void BM_ReadingTheCachedEntry(benchmark::State &state)
{
    World world;
    const Club club = Club::known().first();
    const QDateTime now = systemClock.now();
    // Goes through the same store object that is read below, so the entry is there from the first
    // iteration on.
    world.cache.saveAll(club.id, ninetyDays(club, now), now.addDays(90), now, now);
    for (auto _ : state)
        benchmark::DoNotOptimize(world.cache.entry(club.id));
}
BENCHMARK(BM_ReadingTheCachedEntry)->Unit(benchmark::kMillisecond);

void BM_GroupingIntoACatalog(benchmark::State &state)
{
    const Club club = Club::known().first();
    const QDateTime now = systemClock.now();
    const QList<Session> sessions = ninetyDays(club, now);
    for (auto _ : state) {
        // The catalog is destroyed at the end of each iteration, so the time covers freeing it as
        // well. After the first iteration the titles are already memoized on this thread.
        const SessionCatalog catalog(club.id, club.name, club.timezone, sessions, false, 3.5, 3.5,
                                     now);
        benchmark::DoNotOptimize(catalog.sessionsByKey.size());
    }
}
BENCHMARK(BM_GroupingIntoACatalog)->Unit(benchmark::kMillisecond);

// The same load over a month's to two years' sessions, for how it grows.
void BM_GroupingBySize(benchmark::State &state)
{
    const Club club = Club::known().first();
    const QDateTime now = systemClock.now();
    const QList<Session> sessions = daysOfSessions(club, now, int(state.range(0)));
    for (auto _ : state) {
        const SessionCatalog catalog(club.id, club.name, club.timezone, sessions, false, 3.5, 3.5,
                                     now);
        benchmark::DoNotOptimize(catalog.sessionsByKey.size());
    }
    // Ties the measured time to its session count. Complexity() below needs this to fit a growth
    // curve.
    state.SetComplexityN(state.range(0));
}
// At seventeen a day these are about 32, 59, 90 and 810 days of sessions.
BENCHMARK(BM_GroupingBySize)
    ->Arg(540)
    ->Arg(1'000)
    ->Arg(1'530)
    ->Arg(13'770)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// A key with 200 sessions: grouped by the club's days, then the opening month's grid and the dots
// of every day in it, as the dates sheet draws them.
void BM_DatesSheetOfTwoHundredSessions(benchmark::State &state)
{
    const Club club = Club::known().first();
    const QDateTime now = systemClock.now();
    // The first 200 sessions cover eleven full days and thirteen sessions of the twelfth. They
    // count from the current time, so the dots that fall in the opening month can differ with the
    // day of the run.
    const QList<Session> sessions = ninetyDays(club, now).mid(0, 200);
    const QStringList chips{QStringLiteral("3.0-3.5"), QStringLiteral("3.5-4.0"),
                            QStringLiteral("BYOP 3.0-3.5"), QStringLiteral("All Levels")};
    int dots = 0;
    for (auto _ : state) {
        const CalendarSessions calendar(sessions, chips, club.timezone);
        const CalendarSessions::MonthChoice opening = calendar.opening(now);
        // Reset for each render, so the counter reports the dots of one sheet and not a running
        // sum.
        dots = 0;
        for (const std::optional<QDateTime> &day : calendar.daysInGrid(opening.month)) {
            if (day)
                dots += int(calendar.dotColors(*day).size());
        }
        benchmark::DoNotOptimize(dots);
    }
    state.counters["dots"] = dots;
}
BENCHMARK(BM_DatesSheetOfTwoHundredSessions)->Unit(benchmark::kMillisecond);

// Used both to start the child and to recognize it in main, so the two sides cannot drift apart.
constexpr auto firstGroupingOption = "--first-grouping";

// In a process started for it: groups `count` sessions once and prints how long it took, in ms.
int groupOnceAndReport(int count)
{
    const Club club = Club::known().first();
    const QDateTime now = systemClock.now();
    const QList<Session> sessions = daysOfSessions(club, now, count);
    // Started after the sessions are made, so neither process start nor test data counts towards
    // the result.
    QElapsedTimer timer;
    timer.start();
    const SessionCatalog catalog(club.id, club.name, club.timezone, sessions, false, 3.5, 3.5, now);
    const double elapsedMs = double(timer.nsecsElapsed()) / 1e6;
    benchmark::DoNotOptimize(catalog.sessionsByKey.size());
    // The parent parses the whole standard output as one number, so nothing else may be printed
    // there in this mode.
    std::printf("%.3f\n", elapsedMs);
    return 0;
}

// The first grouping in a fresh process, each repeat a new process of this program.
void BM_FirstGroupingInAFreshProcess(benchmark::State &state)
{
    const QString count = QString::number(state.range(0));
    double worst = 0;
    for (auto _ : state) {
        QProcess child;
        // Runs this same executable again, with the two arguments that main checks for.
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(firstGroupingOption), count});
        // False also when the child could not start or ran past a minute. The benchmark has to
        // leave its loop after reporting an error, hence the return.
        if (!child.waitForFinished(60'000) || child.exitCode() != 0) {
            state.SkipWithError("the grouping process failed");
            return;
        }
        bool ok = false;
        const double elapsedMs = child.readAllStandardOutput().trimmed().toDouble(&ok);
        if (!ok) {
            state.SkipWithError("the grouping process printed no time");
            return;
        }
        worst = std::max(worst, elapsedMs);
        // The library expects seconds: a child that prints 250.000 is recorded as 0.25.
        state.SetIterationTime(elapsedMs / 1e3);
    }
    state.counters["worstMs"] = worst;
}
// Manual time replaces the measured wall time, which would include starting the process. The
// iterations are fixed at nine, so the library does not start more children to settle on a count.
BENCHMARK(BM_FirstGroupingInAFreshProcess)
    ->Arg(1'000)
    ->Arg(1'530)
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Set before the application object exists, because Qt picks its platform plugin when that is
    // created. No display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Checked before the benchmark library starts, so a child groups once and exits without
    // running any benchmark. A count that is not a number becomes 0.
    if (argc == 3 && std::strcmp(argv[1], firstGroupingOption) == 0) {
        QCoreApplication application(argc, argv);
        SharedLogHome::log();
        return groupOnceAndReport(std::atoi(argv[2]));
    }
    QApplication application(argc, argv);
    SharedLogHome::log();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
