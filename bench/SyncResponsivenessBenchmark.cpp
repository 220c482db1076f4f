// How long the GUI thread's event loop goes unanswered while a sync writes the calendar and the
// reminders: N booked sessions become calendar events and N open ones become reminders, then a
// sync in which nothing changed runs inside the event loop while a 1 ms timer notes the longest gap
// between its ticks. The store is new for each measured sync, as after a start of the program,
// or kept from the sync before, as for every later one.
#include "Platform/IcuDateTime.h"
#include "Platform/SystemClock.h"
#include "Platform/UserDefaults.h"
#include "Services/EventStore/CalendarFolderSyncs.h"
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

constexpr qint64 hourMs = 3'600'000;

const QStringList clubs{QStringLiteral("Nettleholt"), QStringLiteral("Pallisridge"),
                        QStringLiteral("Rundelvale"), QStringLiteral("Jorvalmere")};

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
            QDateTime::fromMSecsSinceEpoch(start - 190 * hourMs, QTimeZone::utc()));
    return made;
}

// N booked sessions over the next 60 days and N open ones in the reminders' look-ahead window,
// from a fixed start so that every sync sees the same sessions.
QList<Session> sessions(int count, const QDateTime &now)
{
    const qint64 start = now.toMSecsSinceEpoch();
    QList<Session> made;
    for (int index = 0; index < count; ++index) {
        made << session(index, start + 24 * hourMs + qint64(index) * (60 * 24 * hourMs / count),
                        true);
        made << session(index, start + 200 * hourMs + qint64(index) * (130 * hourMs / count),
                        false);
    }
    return made;
}

CalendarSyncService::SyncOptions calendarOptions()
{
    CalendarSyncService::SyncOptions options;
    options.gymTimezone = QStringLiteral("America/Denver");
    options.homeLocation = QStringLiteral("Nettleholt");
    options.groupByLocation = true;
    options.reservationsFetched = true;
    return options;
}

ReminderSyncService::SyncOptions reminderOptions()
{
    ReminderSyncService::SyncOptions options;
    options.lookAheadDays = 14;
    options.offsetMinutes = 5;
    options.gymTimezone = QStringLiteral("America/Denver");
    options.homeLocation = QStringLiteral("Nettleholt");
    options.groupByLocation = true;
    return options;
}

// The two syncs over one calendar folder and its one store, as in the program.
struct Stores
{
    explicit Stores(const QString &root, UserDefaults &defaults)
        : folder(root, access, defaults, systemClock)
    {}

    InMemoryEventStoreAccess access;
    CalendarFolderSyncs folder;
};

// The calendar phase and then the reminder phase of a sync.
QCoro::Task<> syncBoth(Stores *stores, QList<Session> given)
{
    co_await stores->folder.calendar().readAhead();
    stores->folder.calendar().sync(given, calendarOptions());
    const ReminderSyncService::SyncOptions options = reminderOptions();
    // Every argument named, the context too: a default argument is a temporary as well.
    const RunContext context;
    co_await stores->folder.reminders().sync(given, options, context);
}

// Runs a sync of both inside the event loop; the longest gap between the probe's ticks, in ms.
double longestBlock(Stores &stores, const QList<Session> &given)
{
    QEventLoop loop;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.nsecsElapsed());
        sinceTick.start();
    });
    QTimer::singleShot(5, &loop, [&] {
        QCoro::connect(syncBoth(&stores, given), &loop, [&loop] { loop.quit(); });
    });
    sinceTick.start();
    probe.start();
    loop.exec();
    probe.stop();
    return double(std::max(longest, sinceTick.nsecsElapsed())) / 1e6;
}

void BM_LongestBlockInASteadySync(benchmark::State &state)
{
    const int count = int(state.range(0));
    const bool freshStores = state.range(1) != 0;
    QTemporaryDir folder;
    const QString root = folder.filePath(QStringLiteral("Calendars"));
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
    const QList<Session> given = sessions(count, systemClock.now());
    auto stores = std::make_unique<Stores>(root, defaults);
    QCoro::waitFor(syncBoth(stores.get(), given));
    double worst = 0;
    double total = 0;
    for (auto _ : state) {
        if (freshStores) {
            state.PauseTiming();
            stores = std::make_unique<Stores>(root, defaults);
            state.ResumeTiming();
        }
        const double block = longestBlock(*stores, given);
        worst = std::max(worst, block);
        total += block;
        state.SetIterationTime(block / 1e3);
    }
    state.counters["longestBlockMs"] = worst;
    state.counters["meanBlockMs"] = total / double(state.iterations());
}
BENCHMARK(BM_LongestBlockInASteadySync)
    ->ArgNames({"items", "freshStores"})
    ->Args({1'000, 0})
    ->Args({1'000, 1})
    ->Args({10'000, 0})
    ->Args({10'000, 1})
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
