#include "Models/Club.h"
#include "Platform/EventStore/EventStore.h"
#include "Platform/SystemClock.h"
#include "Platform/UserDefaults.h"
#include "Services/EventStore/CalendarSyncService.h"
#include "support/InMemoryEventStoreAccess.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The system's clock, one for the whole benchmark program.
SystemClock systemClock;

constexpr qint64 dayMs = 86'400'000;

// One start for the whole run: a session list made again later must differ only where a variant
// changes it, not in its times.
const qint64 firstSessionStart = QDateTime::currentDateTimeUtc().addDays(1).toMSecsSinceEpoch();

const QStringList clubs{QStringLiteral("Nettleholt"), QStringLiteral("Pallisridge"),
                        QStringLiteral("Rundelvale"), QStringLiteral("Jorvalmere")};

// N booked sessions over the next 60 days at four clubs; `variant` changes the name of every
// tenth one, so that a sync finds a tenth of its events out of date.
QList<Session> bookedSessions(int count, int variant = 0)
{
    QList<Session> sessions;
    for (int i = 0; i < count; ++i) {
        Session session;
        session.id = QStringLiteral("S%1").arg(i);
        session.clubId = QStringLiteral("1496");
        session.name = QStringLiteral("Open Play 3.0-3.5");
        if (i % 10 == 0 && variant % 2 == 1)
            session.name = QStringLiteral("Open Play 3.5-4.0");
        session.sessionType = QStringLiteral("allLevels");
        session.location = QStringLiteral("Court %1, ").arg(i % 6 + 1) + clubs.at(i % clubs.size());
        session.startTimestamp = firstSessionStart + qint64(i) * (60 * dayMs / count);
        session.endTimestamp = session.startTimestamp + 90 * 60'000;
        session.booked = true;
        sessions << session;
    }
    return sessions;
}

// A calendar folder holding 3N events of the member's own, the program's events of the N booked
// sessions when `synced`, and a sync service over it.
class Calendar
{
public:
    Calendar(int count, bool synced)
        : m_sessions(bookedSessions(count))
    {
        qputenv("XDG_DATA_HOME", m_folder.path().toUtf8());
        m_store = std::make_unique<EventStore>(EventStore::defaultRootPath(), m_access);
        m_service = std::make_unique<CalendarSyncService>(*m_store, m_defaults, systemClock);
        StoreCalendar own = m_store->makeCalendar(std::nullopt);
        own.title = QStringLiteral("Home");
        m_store->saveCalendar(own, true);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < 3 * count; ++i) {
            StoreEvent event = m_store->makeEvent();
            event.calendarId = own.identifier;
            event.title = QStringLiteral("Errand %1").arg(i);
            event.startDate = now.addSecs(qint64(i) * 3 * 3600 - 30 * 86400);
            event.endDate = event.startDate.addSecs(3600);
            m_store->save(event, Span::thisEvent, false);
        }
        m_store->commit();
        if (synced)
            sync();
    }

    CalendarSyncService::SyncResult sync(int variant = 0)
    {
        const QList<Session> sessions =
            variant == 0 ? m_sessions : bookedSessions(int(m_sessions.size()), variant);
        CalendarSyncService::SyncOptions options;
        options.gymTimezone = QStringLiteral("America/Denver");
        options.homeLocation = QStringLiteral("Nettleholt");
        options.groupByLocation = true;
        options.reservationsFetched = true;
        return m_service->sync(sessions, options);
    }

private:
    QTemporaryDir m_folder;
    InMemoryEventStoreAccess m_access;
    UserDefaults m_defaults{m_folder.filePath(QStringLiteral("defaults.json"))};
    std::unique_ptr<EventStore> m_store;
    std::unique_ptr<CalendarSyncService> m_service;
    QList<Session> m_sessions;
};

// Every event created and written with fsync; the per-event figure is the time per created one.
void FirstSync(benchmark::State &state)
{
    const int count = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto calendar = std::make_unique<Calendar>(count, false);
        state.ResumeTiming();
        benchmark::DoNotOptimize(calendar->sync());
        state.PauseTiming();
        calendar.reset();
        state.ResumeTiming();
    }
    state.counters["perEvent"] =
        benchmark::Counter(double(count) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(FirstSync)->Arg(25)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond)->UseRealTime();

// Nothing to change: the events are read, matched and left alone.
void SteadyState(benchmark::State &state)
{
    Calendar calendar(int(state.range(0)), true);
    for (auto _ : state)
        benchmark::DoNotOptimize(calendar.sync());
}
BENCHMARK(SteadyState)->Arg(25)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond)->UseRealTime();

// A tenth of the sessions changed their name since the last sync.
void TenPercentChanged(benchmark::State &state)
{
    Calendar calendar(int(state.range(0)), true);
    int variant = 0;
    int updated = 0;
    for (auto _ : state)
        updated += calendar.sync(++variant).updated;
    state.counters["updatedPerSync"] = double(updated) / double(state.iterations());
}
BENCHMARK(TenPercentChanged)
    ->Arg(25)
    ->Arg(100)
    ->Arg(400)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
