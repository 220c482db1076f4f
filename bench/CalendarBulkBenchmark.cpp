// The calendar operations that write many events at once, on the real file store with its
// flushes: a first sync creating N events, removing all of them, and moving all of them to
// another account. Each is timed from a folder prepared outside the timing.
#include "Platform/EventStore/EventStore.h"
#include "Platform/SystemClock.h"
#include "Platform/UserDefaults.h"
#include "Services/EventStore/CalendarSyncService.h"
#include "support/InMemoryEventStoreAccess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The system's clock, one for the whole benchmark program.
SystemClock systemClock;

// The 64-bit type carries the products built on it: 60 * dayMs is 5,184,000,000, more than a
// 32-bit int holds.
constexpr qint64 dayMs = 86'400'000;
// Names both the account folder the Calendar constructor makes and the target given to moveEvents,
// so the two have to stay the same.
const QString work = QStringLiteral("work");

const QStringList clubs{QStringLiteral("Nettleholt"), QStringLiteral("Pallisridge"),
                        QStringLiteral("Rundelvale"), QStringLiteral("Jorvalmere")};

// N booked sessions over the next 60 days at four clubs, from a fixed start.
QList<Session> bookedSessions(int count, const QDateTime &now)
{
    // The first session starts a day after `now`, so the whole list lies in the future when it is
    // synced.
    const qint64 start = now.addDays(1).toMSecsSinceEpoch();
    QList<Session> sessions;
    for (int index = 0; index < count; ++index) {
        Session session;
        session.id = QStringLiteral("S%1").arg(index);
        session.clubId = QStringLiteral("1496");
        session.name = QStringLiteral("Open Play 3.0-3.5");
        session.sessionType = QStringLiteral("allLevels");
        // Courts repeat every 6 sessions and clubs every 4, so the pairs repeat after 12. Index 7
        // gives "Court 2, Jorvalmere".
        session.location =
            QStringLiteral("Court %1, ").arg(index % 6 + 1) + clubs.at(index % clubs.size());
        // Spreads the sessions evenly whatever the count: 100 of them start 14 h 24 min apart,
        // 1,000 of them 86.4 minutes apart. At 1,000 the 90-minute sessions therefore overlap
        // their neighbours by 3.6 minutes. A count of 0 never reaches the division.
        session.startTimestamp = start + qint64(index) * (60 * dayMs / count);
        session.endTimestamp = session.startTimestamp + 90 * 60'000;
        session.booked = true;
        sessions << session;
    }
    return sessions;
}

// An empty calendar folder with a second account, "work", and the sync service over it.
class Calendar
{
public:
    Calendar()
    {
        // The members are built before this body runs, so m_store already exists when the account
        // folder appears under its root. mkpath also makes the root itself.
        QDir().mkpath(m_root + QLatin1Char('/') + work);
        QFile name(m_root + QLatin1Char('/') + work + QStringLiteral("/displayname"));
        if (name.open(QIODevice::WriteOnly))
            name.write("Work\n");
    }

    CalendarSyncService::SyncResult sync(const QList<Session> &sessions)
    {
        CalendarSyncService::SyncOptions options;
        options.gymTimezone = QStringLiteral("America/Denver");
        options.homeLocation = QStringLiteral("Nettleholt");
        options.groupByLocation = false;
        options.reservationsFetched = true;
        return m_service.sync(sessions, options);
    }

    CalendarSyncService &service() { return m_service; }

private:
    // Declared first because m_root and m_defaults take their paths from it. Members are destroyed
    // in reverse order, so the folder is deleted last, after the service and the store over it.
    QTemporaryDir m_folder;
    QString m_root = m_folder.filePath(QStringLiteral("Calendars"));
    InMemoryEventStoreAccess m_access;
    UserDefaults m_defaults{m_folder.filePath(QStringLiteral("defaults.json"))};
    EventStore m_store{m_root, m_access};
    CalendarSyncService m_service{m_store, m_defaults, systemClock};
};

void BM_FirstSync(benchmark::State &state)
{
    // Made once, outside the loop, so each iteration syncs the same sessions with the same times.
    const QList<Session> sessions = bookedSessions(int(state.range(0)), systemClock.now());
    for (auto _ : state) {
        state.PauseTiming();
        auto calendar = std::make_unique<Calendar>();
        state.ResumeTiming();
        benchmark::DoNotOptimize(calendar->sync(sessions));
        state.PauseTiming();
        // Destroyed while the clock is stopped. Left to the end of the scope, deleting the folder
        // would count as sync time.
        calendar.reset();
        state.ResumeTiming();
    }
}
// Real time is reported because waiting for a disk flush uses hardly any CPU time. The iteration
// count is fixed, as the untimed preparation is repeated for each one.
BENCHMARK(BM_FirstSync)
    ->Arg(100)
    ->Arg(1'000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_DeleteAll(benchmark::State &state)
{
    const QList<Session> sessions = bookedSessions(int(state.range(0)), systemClock.now());
    for (auto _ : state) {
        state.PauseTiming();
        auto calendar = std::make_unique<Calendar>();
        // Fills the folder through the same sync that BM_FirstSync times, here with the clock
        // stopped, so only the removal is measured.
        calendar->sync(sessions);
        state.ResumeTiming();
        benchmark::DoNotOptimize(calendar->service().clearAllPickleballEvents(true));
        state.PauseTiming();
        calendar.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteAll)->Arg(1'000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MoveToAnotherAccount(benchmark::State &state)
{
    const QList<Session> sessions = bookedSessions(int(state.range(0)), systemClock.now());
    for (auto _ : state) {
        state.PauseTiming();
        auto calendar = std::make_unique<Calendar>();
        calendar->sync(sessions);
        state.ResumeTiming();
        // The target is the account's folder name, "work", not the "Work" written to its
        // displayname file.
        benchmark::DoNotOptimize(calendar->service().moveEvents(work, false, QString()));
        state.PauseTiming();
        calendar.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MoveToAnotherAccount)
    ->Arg(1'000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
