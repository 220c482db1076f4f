/*
 * Times deleting and moving all program events through the Calendar page's view model, one layer
 * above the sync service. Each iteration builds a new CalendarPage with the clock stopped, runs
 * the model's coroutines to their end with QCoro::waitFor while it is running, then stops it again
 * to check the result text and discard the page. A page points XDG_DATA_HOME at its own temporary
 * folder before it asks for the store's root. The application object in main has to exist before
 * any of this, since waiting on a coroutine needs Qt's event loop.
 */
#include "Platform/DebugLogService.h"
#include "Platform/EventStore/EventStore.h"
#include "Platform/KeychainService.h"
#include "Platform/Sleeper.h"
#include "Platform/SystemClock.h"
#include "Platform/UserDefaults.h"
#include "Services/EventStore/CalendarSyncService.h"
#include "Stores/BotConfigStore.h"
#include "Stores/LogStore.h"
#include "ViewModels/Calendar/CalendarSettingsViewModel.h"
#include "support/InMemoryEventStoreAccess.h"
#include "support/InMemorySecretStore.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The system's clock, one for the whole benchmark program.
SystemClock systemClock;

// Stands in for the real sleeper in the model and the config store, so that pauses they request
// through it add nothing to the measured time.
class NoPause final : public Sleeper
{
public:
    QCoro::Task<> sleep(std::chrono::milliseconds, CancellationToken) override { co_return; }
};

void writeFile(const QString &path, const QByteArray &contents)
{
    // QFile::open does not create missing folders, so the parent path is made first.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(contents);
}

// The Calendar page's model over a calendar folder holding N program events on this computer and
// an account "work" with a calendar of the member's own.
class CalendarPage
{
public:
    explicit CalendarPage(int count)
    {
        // The variable belongs to the whole process, so each new page redirects it to its own
        // folder. It has to be set before defaultRootPath is called on the next line.
        qputenv("XDG_DATA_HOME", m_folder.filePath(QStringLiteral("data")).toUtf8());
        const QString root = EventStore::defaultRootPath();
        // A folder with a displayname file stands for the account, and a folder inside it with its
        // own displayname for a calendar of that account. Both are written before the store is
        // created.
        writeFile(root + QStringLiteral("/work/displayname"), "Work");
        writeFile(root + QStringLiteral("/work/personal/displayname"), "Personal");
        m_store = std::make_unique<EventStore>(root, m_access);
        m_service = std::make_unique<CalendarSyncService>(*m_store, m_defaults, systemClock);
        StoreCalendar calendar = m_store->makeCalendar(EventStore::localSourceIdentifier);
        calendar.title = QStringLiteral("Pickleball @ Nettleholt");
        m_store->saveCalendar(calendar, true);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < count; ++i) {
            StoreEvent event = m_store->makeEvent();
            event.calendarId = calendar.identifier;
            event.title = QStringLiteral("Open Play %1").arg(i);
            // Starts lie six hours apart around now, half of them in the past. With a count of
            // 1,000, event 0 starts 125 days ago, event 500 now, and event 999 in 124 days and 18
            // hours.
            event.startDate = now.addSecs(qint64(i - count / 2) * 6 * 3600);
            event.endDate = event.startDate.addSecs(5400);
            event.location = QStringLiteral("Court 3, Nettleholt");
            // The service's own note prefix followed by the index marks these as program events,
            // unlike the member's calendar in "work".
            event.notes = CalendarSyncService::notePrefix + QString::number(i);
            // The last argument leaves the event uncommitted, and the one commit after the loop
            // writes the whole batch.
            m_store->save(event, Span::thisEvent, false);
        }
        m_store->commit();
        m_model =
            std::make_unique<CalendarSettingsViewModel>(*m_service, m_log, systemClock, m_sleeper);
        // The accounts are loaded here, before the timed part, so that a benchmark can ask for
        // "work" straight away.
        QCoro::waitFor(m_model->loadAccounts(std::nullopt));
    }

    CalendarSettingsViewModel &model() { return *m_model; }
    BotConfigStore *config() { return &m_config; }

private:
    // The order matters: the folder comes first because the paths below are taken from it. The
    // three pointers come last, so the model, the service and the store are destroyed before the
    // objects they were built with.
    QTemporaryDir m_folder;
    InMemoryEventStoreAccess m_access;
    UserDefaults m_defaults{m_folder.filePath(QStringLiteral("defaults.json"))};
    DebugLogService m_debugLog{m_folder.filePath(QStringLiteral("logs"))};
    LogStore m_log{m_defaults, m_debugLog, systemClock};
    NoPause m_sleeper;
    InMemorySecretStore m_secrets;
    KeychainService m_keychain{m_secrets};
    BotConfigStore m_config{m_folder.filePath(QStringLiteral("config.json")),
                            m_defaults,
                            m_keychain,
                            m_log,
                            systemClock,
                            m_sleeper};
    // Held by pointer because the store can only be built once the constructor has set the
    // environment and written the account folders.
    std::unique_ptr<EventStore> m_store;
    std::unique_ptr<CalendarSyncService> m_service;
    std::unique_ptr<CalendarSettingsViewModel> m_model;
};

// Every program event removed, past ones too, the removals committed in batches.
void DeleteAll(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<CalendarPage>(int(state.range(0)));
        state.ResumeTiming();
        QCoro::waitFor(page->model().clearAllEvents(true));
        state.PauseTiming();
        // The model reports its outcome as text, and only a result starting with ✓ counts as
        // success. The check runs with the clock stopped.
        if (!page->model().clearResult() || !page->model().clearResult()->startsWith(u'✓'))
            state.SkipWithError("the delete-all failed");
        page.reset();
        state.ResumeTiming();
    }
}
// CPU time is the whole process's: the store reads folders on helper threads.
BENCHMARK(DeleteAll)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(3);

// Asked and confirmed: every program event copied into the other account and its original removed.
void MoveToAnotherAccount(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<CalendarPage>(int(state.range(0)));
        state.ResumeTiming();
        QCoro::waitFor(page->model().requestAccount(QStringLiteral("work"), page->config()));
        // A move takes two steps: the request may leave a pending move, which is then confirmed.
        // The test keeps an empty optional from being dereferenced, and both steps are timed.
        if (page->model().pendingMove())
            QCoro::waitFor(page->model().confirmMove(*page->model().pendingMove(), page->config()));
        state.PauseTiming();
        if (!page->model().moveResult() || !page->model().moveResult()->startsWith(u'✓'))
            state.SkipWithError("the move failed");
        page.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(MoveToAnotherAccount)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Created before the benchmarks run, because each of them blocks in QCoro::waitFor, which
    // spins a Qt event loop.
    QCoreApplication application(argc, argv);
    // Takes the benchmark library's own flags, such as a filter, out of argc and argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
