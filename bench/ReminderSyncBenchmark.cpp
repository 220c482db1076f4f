#include "Models/Session.h"
#include "Platform/EventStore/EventStore.h"
#include "Platform/IcuDateTime.h"
#include "Platform/SystemClock.h"
#include "Services/EventStore/ReminderSyncService.h"
#include "support/InMemoryEventStoreAccess.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The system's clock, one for the whole benchmark program.
SystemClock systemClock;

const QStringList clubs = {QStringLiteral("Nettleholt"), QStringLiteral("Pallisridge"),
                           QStringLiteral("Rundelvale"), QStringLiteral("Jorvalmere")};

// N sessions at four clubs, spread over the look-ahead window, none of them bookable yet.
// `changed` of them open their booking an hour later than the others.
QList<Session> sessions(int count, int changed, bool shifted)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<Session> made;
    for (int index = 0; index < count; ++index) {
        Session session;
        session.id = QStringLiteral("s%1").arg(index);
        session.clubId = QStringLiteral("1496");
        session.name = QStringLiteral("Open Play 3.0-3.5");
        session.sessionType = QStringLiteral("optionalSmall");
        session.location = clubs.at(index % clubs.size());
        const QDateTime start = now.addSecs(200 * 3600 + qint64(index) * 130 * 3600 / count);
        session.startTimestamp = start.toMSecsSinceEpoch();
        session.endTimestamp = start.addSecs(3600).toMSecsSinceEpoch();
        const qint64 shift = shifted && index < changed ? 3600 : 0;
        session.bookingOpensAt = IcuDateTime::iso8601(start.addSecs(-190 * 3600 + shift));
        made.append(session);
    }
    return made;
}

ReminderSyncService::SyncOptions options()
{
    ReminderSyncService::SyncOptions made;
    made.lookAheadDays = 14;
    made.offsetMinutes = 5;
    made.gymTimezone = QStringLiteral("America/Denver");
    made.homeLocation = QStringLiteral("Nettleholt");
    made.groupByLocation = true;
    return made;
}

// A calendar folder with its store and service, as the program holds them for its whole run.
struct Folder
{
    QTemporaryDir directory;
    InMemoryEventStoreAccess access;
    std::unique_ptr<EventStore> store =
        std::make_unique<EventStore>(directory.filePath(QStringLiteral("Calendars")), access);
    ReminderSyncService service{*store, systemClock};

    ReminderSyncService::SyncResult sync(const QList<Session> &given)
    {
        return QCoro::waitFor(service.sync(given, options()));
    }
};

// Creating N reminders in four new lists, every file written and synced.
void BM_FirstSync(benchmark::State &state)
{
    const QList<Session> given = sessions(int(state.range(0)), 0, false);
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = std::make_unique<Folder>();
        state.ResumeTiming();
        benchmark::DoNotOptimize(folder->sync(given));
        state.PauseTiming();
        folder.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FirstSync)
    ->Arg(100)
    ->Arg(400)
    ->Arg(1600)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A sync over N stored reminders when nothing changed.
void BM_SteadyState(benchmark::State &state)
{
    Folder folder;
    const QList<Session> given = sessions(int(state.range(0)), 0, false);
    folder.sync(given);
    for (auto _ : state)
        benchmark::DoNotOptimize(folder.sync(given));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SteadyState)
    ->Arg(100)
    ->Arg(400)
    ->Arg(1'000)
    ->Arg(1600)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A sync over N stored reminders in which a tenth of the sessions moved their booking opening,
// so that tenth is rewritten.
void BM_TenPercentChanged(benchmark::State &state)
{
    Folder folder;
    const int count = int(state.range(0));
    const QList<Session> before = sessions(count, count / 10, false);
    const QList<Session> after = sessions(count, count / 10, true);
    folder.sync(before);
    bool shifted = false;
    for (auto _ : state) {
        shifted = !shifted;
        benchmark::DoNotOptimize(folder.sync(shifted ? after : before));
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TenPercentChanged)
    ->Arg(100)
    ->Arg(400)
    ->Arg(1600)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
