// How long the GUI thread's event loop goes unanswered while a sync writes the calendar and the
// reminders, through the sync's own two store phases (healing and refiling included) while a 1 ms
// timer notes the longest gap between its ticks. N booked sessions become calendar events (some
// already played, most beyond the reminders' window) and N open ones in the window become
// reminders. Three kinds of sync: one in which nothing changed, one in which a tenth of the
// sessions moved since the sync before, and the first sync after a start, over a store made anew
// on the same folder.
#include "MemberSettings.h"
#include "Platform/IcuDateTime.h"
#include "Platform/SystemClock.h"
#include "Platform/SystemSleeper.h"
#include "Services/Booking/BookingMoments.h"
#include "Services/EventStore/CalendarFolderSyncs.h"
#include "Services/Sync/StorePhases.h"
#include "support/InMemoryEventStoreAccess.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

// The system's clock, one for the whole benchmark program.
SystemClock systemClock;
SystemSleeper systemSleeper;

constexpr qint64 hourMs = 3'600'000;
constexpr qint64 dayMs = 24 * hourMs;
const QString gymZone = QStringLiteral("America/Denver");

const QStringList clubs{QStringLiteral("Nettleholt"), QStringLiteral("Pallisridge"),
                        QStringLiteral("Rundelvale"), QStringLiteral("Jorvalmere")};

enum class Kind
{
    steady,
    changed,
    firstAfterStart
};

Session session(int index, qint64 start, bool booked)
{
    Session made;
    made.id = (booked ? QStringLiteral("B%1") : QStringLiteral("R%1")).arg(index);
    made.clubId = QStringLiteral("1496");
    made.name = QStringLiteral("Open Play 3.0-3.5");
    made.sessionType = QStringLiteral("optionalSmall");
    made.location = clubs.at(index % clubs.size());
    made.startTimestamp = start;
    made.endTimestamp = start + 90 * 60'000;
    made.booked = booked;
    if (!booked)
        made.bookingOpensAt = IcuDateTime::iso8601(
            QDateTime::fromMSecsSinceEpoch(start - 20 * hourMs, QTimeZone::utc()));
    return made;
}

// N booked sessions: one in twenty played in the last week, the rest from day 20 to day 80, after
// the reminders' window, so that they hold no open session back. N open ones from day 1 to day 13,
// whose booking opens later, each of which gets a reminder. In `moved` a tenth of each start half
// an hour later.
QList<Session> sessions(int count, qint64 start, bool moved)
{
    QList<Session> made;
    for (int index = 0; index < count; ++index) {
        const qint64 shift = moved && index % 10 == 0 ? hourMs / 2 : 0;
        const qint64 booked = index % 20 == 0
                                  ? start - 7 * dayMs + qint64(index) * (6 * dayMs / count)
                                  : start + 20 * dayMs + qint64(index) * (60 * dayMs / count);
        made << session(index, booked + shift, true);
        made << session(index, start + dayMs + qint64(index) * (12 * dayMs / count) + shift, false);
    }
    return made;
}

QList<Session> bookedOf(const QList<Session> &given)
{
    QList<Session> booked;
    for (const Session &each : given) {
        if (each.booked)
            booked << each;
    }
    return booked;
}

// The two syncs over one calendar folder and its one store, as in the program.
struct Stores
{
    Stores(const QString &root, UserDefaults &defaults)
        : folder(root, access, defaults, systemClock)
    {}

    InMemoryEventStoreAccess access;
    CalendarFolderSyncs folder;
    // No booking is due while the benchmark runs: the phases never wait for one.
    BookingMoments moments{systemClock};
    StorePhases phases{{folder.calendar(), folder.reminders(), moments, systemClock}};
};

// The calendar phase and then the reminder phase of a sync.
QCoro::Task<> syncBoth(Stores *stores, MemberSettings *settings, QList<Session> given)
{
    const QList<Session> booked = bookedOf(given);
    const RunSettings config = BotConfigValues::of(settings->config);
    const QPointer<AppStore> appState = &settings->appState;
    const RunContext context;
    co_await stores->phases.runCalendarPhase(given, booked, true, gymZone, config, appState,
                                             context);
    const QSet<QString> outOfRange;
    co_await stores->phases.runReminderPhase(given, outOfRange, gymZone, config, appState, context);
}

struct Block
{
    double longestMs = 0;
    double syncMs = 0;
};

// Runs a sync of both inside the event loop: the longest gap between the probe's ticks.
Block longestBlock(Stores &stores, MemberSettings &settings, const QList<Session> &given)
{
    QEventLoop loop;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QElapsedTimer sinceTick;
    QElapsedTimer sinceStart;
    qint64 longest = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.nsecsElapsed());
        sinceTick.start();
    });
    QTimer::singleShot(5, &loop, [&] {
        sinceStart.start();
        QCoro::connect(syncBoth(&stores, &settings, given), &loop, [&loop] { loop.quit(); });
    });
    sinceTick.start();
    probe.start();
    loop.exec();
    probe.stop();
    return {double(std::max(longest, sinceTick.nsecsElapsed())) / 1e6,
            double(sinceStart.nsecsElapsed()) / 1e6};
}

void BM_LongestBlockInASync(benchmark::State &state)
{
    const int count = int(state.range(0));
    const auto kind = Kind(state.range(1));
    QTemporaryDir home;
    const QString root = home.filePath(QStringLiteral("Calendars"));
    MemberSettings settings(home.path(), clubs.first(), systemClock, systemSleeper);
    settings.config.setReminderLookAheadDays(14);
    const qint64 start = systemClock.now().toMSecsSinceEpoch();
    const QList<Session> given[2] = {sessions(count, start, false), sessions(count, start, true)};
    auto stores = std::make_unique<Stores>(root, settings.defaults);
    QCoro::waitFor(syncBoth(stores.get(), &settings, given[0]));
    double worst = 0;
    double total = 0;
    double syncTotal = 0;
    int turn = 0;
    for (auto _ : state) {
        if (kind == Kind::firstAfterStart) {
            state.PauseTiming();
            stores.reset();
            stores = std::make_unique<Stores>(root, settings.defaults);
            state.ResumeTiming();
        }
        if (kind == Kind::changed)
            turn = 1 - turn;
        const Block block = longestBlock(*stores, settings, given[turn]);
        worst = std::max(worst, block.longestMs);
        total += block.longestMs;
        syncTotal += block.syncMs;
        state.SetIterationTime(block.longestMs / 1e3);
    }
    state.counters["longestBlockMs"] = worst;
    state.counters["meanBlockMs"] = total / double(state.iterations());
    state.counters["meanSyncMs"] = syncTotal / double(state.iterations());
}
BENCHMARK(BM_LongestBlockInASync)
    ->ArgNames({"items", "kind"})
    ->ArgsProduct({{1'000, 10'000},
                   {int(Kind::steady), int(Kind::changed), int(Kind::firstAfterStart)}})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
