// The Logs page's costs with a full log of 200 entries of about 40 lines: find filter and day
// grouping, styling 1,000 output lines, and the page's update after one log change, paint included.
#include "Platform/DebugLogService.h"
#include "Platform/EventStore/EventStore.h"
#include "Platform/EventStore/FileEventStoreAccess.h"
#include "Platform/KeychainService.h"
#include "Platform/SystemClock.h"
#include "Platform/SystemSleeper.h"
#include "Platform/UserDefaults.h"
#include "Services/EventStore/CalendarSyncService.h"
#include "Services/EventStore/ReminderSyncService.h"
#include "Stores/AppStore.h"
#include "Stores/BotConfigStore.h"
#include "Stores/LogStore.h"
#include "ViewModels/Logs/LogOutputStyle.h"
#include "ViewModels/Logs/LogsSettingsViewModel.h"
#include "Views/Settings/Logs/LogsSettingsView.h"
#include "support/InMemorySecretStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The system's clock and sleeper, one each for the whole benchmark program.
SystemClock systemClock;
SystemSleeper systemSleeper;

const QStringList lineKinds{
    QStringLiteral("[Calendar] + Open Play 3.0-3.5 (Tue 6:00 PM) at Court %1"),
    QStringLiteral("[Reminders] ✓ Booked Drill Clinic %1, reminder completed"),
    QStringLiteral("[Calendar] ✗ Time: ~~5:00 PM~~ → 6:00 PM for session %1"),
    QStringLiteral("[Reminders] Done. %1 added, 1 removed, 2 skipped"),
    QStringLiteral("⚠️ [Reminders] Reminder list is read-only (%1)")};

QString outputOf(int lines, int seed)
{
    QStringList text;
    for (int index = 0; index < lines; ++index)
        text.append(lineKinds.at((index + seed) % lineKinds.size()).arg(index));
    return text.join(QLatin1Char('\n'));
}

// A full log over a temporary home, with the real syncs on the file store.
struct LogsHome
{
    LogsHome()
    {
        qputenv("XDG_DATA_HOME", folder.path().toUtf8());
        const QDateTime now = systemClock.now();
        for (int index = LogStore::maxEntries - 1; index >= 0; --index) {
            const auto category = static_cast<LogCategory>(index % 3);
            logStore.add(LogEntry::make(now.addSecs(-index * 3'600), category,
                                        QStringLiteral("Sync Now — Complete"), outputOf(40, index),
                                        index % 7 != 0));
        }
    }

    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.json"))};
    DebugLogService debugLog{folder.filePath(QStringLiteral("logs"))};
    InMemorySecretStore secrets;
    KeychainService keychain{secrets};
    LogStore logStore{defaults, debugLog, systemClock};
    BotConfigStore config{folder.filePath(QStringLiteral("config.json")),
                          defaults,
                          keychain,
                          logStore,
                          systemClock,
                          systemSleeper};
    AppStore appState{defaults, systemClock};
    QString root = folder.filePath(QStringLiteral("Calendars"));
    FileEventStoreAccess access{defaults, root};
    EventStore store{root, access};
    CalendarSyncService calendars{store, defaults, systemClock};
    ReminderSyncService reminders{store, systemClock};
};

void BM_FilterAndGroup(benchmark::State &state)
{
    LogsHome home;
    LogsSettingsViewModel model(home.logStore, home.calendars, home.reminders, systemClock);
    for (auto _ : state) {
        model.applyFind(QStringLiteral("court 1"));
        benchmark::DoNotOptimize(model.groupedEntries());
    }
}
void BM_GroupOnly(benchmark::State &state)
{
    LogsHome home;
    LogsSettingsViewModel model(home.logStore, home.calendars, home.reminders, systemClock);
    for (auto _ : state)
        benchmark::DoNotOptimize(model.groupedEntries());
}
BENCHMARK(BM_GroupOnly)->Unit(benchmark::kMillisecond);

void BM_FilterOnly(benchmark::State &state)
{
    LogsHome home;
    LogsSettingsViewModel model(home.logStore, home.calendars, home.reminders, systemClock);
    model.applyFind(QStringLiteral("court 1"));
    for (auto _ : state)
        benchmark::DoNotOptimize(model.visibleEntries());
}
BENCHMARK(BM_FilterOnly)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_FilterAndGroup)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_CombinedLogTextOf1000Lines(benchmark::State &state)
{
    const QString text = outputOf(1'000, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(LogOutputStyle::combinedLogText(text, QStringLiteral("court")));
}
BENCHMARK(BM_CombinedLogTextOf1000Lines)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// Counts the paints of a widget, to tell that an update reached the screen.
class PaintCounter final : public QObject
{
public:
    explicit PaintCounter(QWidget &widget) { widget.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// From the log's change signal to the list's repaint: the page's handlers, its deferred refresh and
// the offscreen paint they cause. The store's own write comes before the signal and is left out.
void BM_PageUpdateAfterOneLogChange(benchmark::State &state)
{
    LogsHome home;
    QElapsedTimer sinceChange;
    // Connected before the page's own handlers, so the clock starts ahead of them.
    QObject::connect(&home.logStore, &LogStore::entriesChanged,
                     [&sinceChange] { sinceChange.start(); });
    auto model = std::make_shared<LogsSettingsViewModel>(home.logStore, home.calendars,
                                                         home.reminders, systemClock);
    LogsSettingsView page(model, home.appState, home.config, systemClock, home.defaults);
    page.resize(760, 520);
    page.show();
    QCoreApplication::processEvents();
    PaintCounter listPaints(
        *page.findChild<QTreeView *>(QStringLiteral("activityList"))->viewport());
    int count = 0;
    for (auto _ : state) {
        const int paintsBefore = listPaints.count;
        home.logStore.add(LogEntry::make(systemClock.now(), LogCategory::booking,
                                         QStringLiteral("Book Now — Booked"), outputOf(40, ++count),
                                         true));
        // The refresh is posted by the change, and the repaint by the refresh.
        for (int pass = 0; pass < 10 && listPaints.count == paintsBefore; ++pass)
            QCoreApplication::processEvents();
        const qint64 elapsed = sinceChange.nsecsElapsed();
        if (listPaints.count == paintsBefore) {
            state.SkipWithError("the list was not repainted");
            break;
        }
        state.SetIterationTime(static_cast<double>(elapsed) / 1e9);
    }
}
BENCHMARK(BM_PageUpdateAfterOneLogChange)
    ->UseManualTime()
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// Counts the paints of the output text's viewport, wherever the page puts it.
class OutputPaintWatch final : public QObject
{
public:
    OutputPaintWatch() { QCoreApplication::instance()->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->parent() &&
            watched->parent()->objectName() == QLatin1String("outputText"))
            ++count;
        return false;
    }
};

// From building the page with an entry of N output lines selected to the output's first paint:
// the cost of opening a long entry.
void BM_PageShowingAnEntryOfLines(benchmark::State &state)
{
    LogsHome home;
    const LogEntry entry =
        LogEntry::make(systemClock.now(), LogCategory::sync, QStringLiteral("Sync Now — Complete"),
                       outputOf(int(state.range(0)), 0), true);
    home.logStore.add(entry);
    auto model = std::make_shared<LogsSettingsViewModel>(home.logStore, home.calendars,
                                                         home.reminders, systemClock);
    model->setSelectedID(entry.id);
    for (auto _ : state) {
        QElapsedTimer elapsed;
        elapsed.start();
        LogsSettingsView page(model, home.appState, home.config, systemClock, home.defaults);
        page.resize(760, 520);
        page.show();
        OutputPaintWatch paints;
        for (int pass = 0; pass < 20 && paints.count == 0; ++pass)
            QCoreApplication::processEvents();
        state.SetIterationTime(static_cast<double>(elapsed.nsecsElapsed()) / 1e9);
        if (paints.count == 0) {
            state.SkipWithError("the output was not painted");
            break;
        }
    }
}
BENCHMARK(BM_PageShowingAnEntryOfLines)
    ->Arg(10)
    ->Arg(40)
    ->Arg(160)
    ->Arg(640)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
