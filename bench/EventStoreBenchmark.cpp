/*
 * Times the event store by itself, without the sync service: reading with a new store, reading
 * again with one already loaded, and writing events singly or in a batch. The two reading
 * benchmarks share one folder that is filled on first use and then left unchanged. The writing
 * ones make temporary folders of their own, so they never add to the shared one. All events come
 * from programEvent, and each benchmark reports its items as events, which makes the rates
 * comparable.
 */
#include "Platform/EventStore/EventStore.h"
#include "support/InMemoryEventStoreAccess.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

namespace {

constexpr int calendarCount = 4;
constexpr int itemsPerCalendar = 500;

// A fixed date rather than the current time, so every run writes the same event times.
const QDateTime firstDay(QDate(2026, 3, 1), QTime(8, 0), QTimeZone::utc());

// The window has to cover all that programEvent creates for the shared folder. Its last index,
// 499, starts 20 days and 19 hours after firstDay, well inside the 400 days.
EventPredicate everything(const EventStore &store)
{
    return store.predicateForEvents(firstDay.addDays(-1), firstDay.addDays(400), std::nullopt);
}

StoreEvent programEvent(const QString &calendarId, int index)
{
    StoreEvent event;
    event.calendarId = calendarId;
    // The day in the title runs from 1 to 28 and starts over, independently of startDate: index 28
    // reads "Mar 1" but starts on March 2 at 12:00.
    event.title = QStringLiteral("Open Play | 3.5-4.0 | Mar %1 | 6–7:30PM").arg(index % 28 + 1);
    event.location = QStringLiteral("Court 3, Elmstead");
    // Differs for each index, so index 7 gives "vc-session-id:100007". The four shared calendars
    // use the same indexes, so there each id occurs once per calendar.
    event.notes = QStringLiteral("vc-session-id:%1").arg(100'000 + index);
    event.startDate = firstDay.addSecs(qint64(index) * 3600);
    event.endDate = event.startDate.addSecs(5400);
    event.alarms = {StoreAlarm::relative(-7500), StoreAlarm::relative(-300)};
    return event;
}

// 2,000 program events in four calendars, written once for the whole run.
class Folder
{
public:
    static Folder &shared()
    {
        // Built on the first call and kept until the program ends. Callers fetch it before their
        // loop, so filling the folder is not timed, and a run of the writing benchmarks alone
        // never fills it.
        static Folder folder;
        return folder;
    }

    QString root() const { return m_directory.filePath(QStringLiteral("Calendars")); }
    InMemoryEventStoreAccess access;

private:
    Folder()
    {
        // This store lives only as long as the constructor, so the benchmarks open the folder with
        // stores that did not write it and have to read the files.
        EventStore store(root(), access);
        for (int calendarIndex = 0; calendarIndex < calendarCount; ++calendarIndex) {
            StoreCalendar calendar = store.makeCalendar(std::nullopt);
            calendar.title = QStringLiteral("Pickleball @ Club %1").arg(calendarIndex);
            store.saveCalendar(calendar, true);
            for (int index = 0; index < itemsPerCalendar; ++index) {
                StoreEvent event = programEvent(calendar.identifier, index);
                store.save(event, Span::thisEvent, false);
            }
        }
        // One commit covers the events of all four calendars, since each save above was told not
        // to commit.
        store.commit();
    }

    QTemporaryDir m_directory;
};

// A new store object reads and parses every file.
void BM_OpenNewStore(benchmark::State &state)
{
    Folder &folder = Folder::shared();
    for (auto _ : state) {
        // Constructed inside the loop on purpose: a store kept between iterations would measure
        // what BM_OpenWarm does.
        EventStore store(folder.root(), folder.access);
        benchmark::DoNotOptimize(store.events(everything(store)));
    }
    state.SetItemsProcessed(state.iterations() * calendarCount * itemsPerCalendar);
}
BENCHMARK(BM_OpenNewStore)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same store again: only the re-check of sizes and modification times.
void BM_OpenWarm(benchmark::State &state)
{
    Folder &folder = Folder::shared();
    EventStore store(folder.root(), folder.access);
    // An untimed first read loads the files. Without it the first iteration would include the full
    // parse.
    store.events(everything(store));
    for (auto _ : state)
        benchmark::DoNotOptimize(store.events(everything(store)));
    state.SetItemsProcessed(state.iterations() * calendarCount * itemsPerCalendar);
}
BENCHMARK(BM_OpenWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

// One created event written at once, flushed to the disk, as the calendar sync writes them.
void BM_CreateEventCommittedAtOnce(benchmark::State &state)
{
    QTemporaryDir directory;
    InMemoryEventStoreAccess access;
    // One store and one calendar serve all iterations, so the calendar grows by one event each
    // time.
    EventStore store(directory.filePath(QStringLiteral("Calendars")), access);
    StoreCalendar calendar = store.makeCalendar(std::nullopt);
    calendar.title = QStringLiteral("Pickleball");
    store.saveCalendar(calendar, true);
    int index = 0;
    for (auto _ : state) {
        StoreEvent event = programEvent(calendar.identifier, index++);
        // Without the false passed elsewhere, the save commits at once, so each iteration pays for
        // its own flush.
        store.save(event, Span::thisEvent);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CreateEventCommittedAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

// A batch of created items in one commit, as the reminder sync writes them: the cost per item.
void BM_CreateEventsInOneCommit(benchmark::State &state)
{
    const auto count = state.range(0);
    for (auto _ : state) {
        // A new folder and calendar are prepared with the clock stopped, so each batch goes into
        // an empty calendar.
        state.PauseTiming();
        QTemporaryDir directory;
        InMemoryEventStoreAccess access;
        EventStore store(directory.filePath(QStringLiteral("Calendars")), access);
        StoreCalendar calendar = store.makeCalendar(std::nullopt);
        calendar.title = QStringLiteral("Pickleball");
        store.saveCalendar(calendar, true);
        state.ResumeTiming();
        for (int index = 0; index < count; ++index) {
            StoreEvent event = programEvent(calendar.identifier, index);
            store.save(event, Span::thisEvent, false);
        }
        // Belongs to the timed part, because the saves above leave their writing to it.
        store.commit();
    }
    // Counts events rather than commits: with an argument of 300, each iteration adds 300 items.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CreateEventsInOneCommit)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
