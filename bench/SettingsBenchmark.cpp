// The settings window's costs: ordering the find matches of a large page, and switching to a page
// of 60 findable rows, built, laid out and drawn, with the silent save that goes with it.
#include "Models/TextFind.h"
#include "Platform/DebugLogService.h"
#include "Platform/KeychainService.h"
#include "Platform/SystemClock.h"
#include "Platform/SystemSleeper.h"
#include "Platform/UserDefaults.h"
#include "Stores/AppStore.h"
#include "Stores/BotConfigStore.h"
#include "Stores/LogStore.h"
#include "Views/Settings/Components/WholeRowToggleStyle.h"
#include "Views/Settings/Findable.h"
#include "Views/Settings/SettingsPageFactory.h"
#include "Views/Settings/SettingsView.h"
#include "support/InMemorySecretStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

// The system's clock and sleeper, one each for the whole benchmark program.
SystemClock systemClock;
SystemSleeper systemSleeper;

// A map sorted by name, so "row10" comes before "row2". The last value of a target is scattered as
// well: 37 shares no factor with 1,000, so the thousand values are distinct but out of order. Row
// 1 gets 37 times 24, or 888, while row 28 gets 36 times 24, or 864.
QMap<QString, TextFind::Target> thousandTargets()
{
    const QStringList words{QStringLiteral("Booking window"), QStringLiteral("Reminder lead time"),
                            QStringLiteral("Calendar title"), QStringLiteral("Club Café"),
                            QStringLiteral("DUPR rating")};
    QMap<QString, TextFind::Target> targets;
    for (int index = 0; index < 1000; ++index) {
        targets.insert(QStringLiteral("row%1").arg(index),
                       {{words.at(index % words.size()),
                         QStringLiteral("Explains setting %1 in a sentence or two.").arg(index)},
                        static_cast<double>((index * 37) % 1000) * 24.0});
    }
    return targets;
}

void BM_OrderedMatchesOverAThousandTargets(benchmark::State &state)
{
    const QMap<QString, TextFind::Target> targets = thousandTargets();
    // Argument 0 searches for a plain word and argument 1 for one whose accent is a separate
    // combining character. The word each is aimed at labels 200 of the 1,000 targets, which the
    // matches counter lets you check.
    const QString query =
        state.range(0) == 0 ? QStringLiteral("book") : QStringLiteral("cafe\u0301");
    qsizetype found = 0;
    for (auto _ : state) {
        const QStringList matches = TextFind::orderedMatches(query, targets);
        found = matches.size();
        benchmark::DoNotOptimize(matches);
    }
    state.counters["matches"] = static_cast<double>(found);
}
BENCHMARK(BM_OrderedMatchesOverAThousandTargets)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Returns a page without a parent, so the caller takes ownership. Rows are created without one too
// and pass to the content widget through its layout; the scroll area then owns the content. The
// layout is filled before setWidget, as QScrollArea requires a layout to be in place by then.
QWidget *sixtyRows(AppStore &appState, UserDefaults &defaults)
{
    auto *page = new QScrollArea;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    for (int index = 0; index < 60; ++index) {
        const QString label = QStringLiteral("Setting number %1").arg(index);
        auto *row = new WholeRowToggleStyle(label, defaults);
        column->addWidget(row);
        // The ids row0 to row59 are the same on both pages. The search word is in the help text
        // and not in the label.
        Findable::attach(*row, appState, QStringLiteral("row%1").arg(index),
                         {label, QStringLiteral("Booking help for row %1").arg(index)});
    }
    page->setWidget(content);
    page->setWidgetResizable(true);
    return page;
}

void BM_PageSwitchWithSixtyFindableRows(benchmark::State &state)
{
    // Declared first so that the folder is removed after the objects that hold paths in it.
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
    InMemorySecretStore secrets;
    KeychainService keychain(secrets);
    DebugLogService debugLog(folder.filePath(QStringLiteral("logs")));
    LogStore logStore(defaults, debugLog, systemClock);
    BotConfigStore config(folder.filePath(QStringLiteral("config.json")), defaults, keychain,
                          logStore, systemClock, systemSleeper);
    AppStore appState(defaults, systemClock);
    SettingsPageFactory pages;
    // Both tabs use the same builder, so a switch in either direction costs the same kind of work.
    // The lambda keeps a reference to defaults, which is declared earlier and so outlives the
    // pages and the view.
    for (const SettingsTab &tab : {SettingsTab::contact, SettingsTab::upcoming})
        pages.registerPage(
            {.tab = tab, .maker = [&defaults](AppStore &pageState, BotConfigStore &) {
                 return sixtyRows(pageState, defaults);
             }});
    SettingsView view(appState, config, defaults, pages);
    view.resize(680, 500);
    view.show();
    // The find is opened with a query that occurs in every row's help, and pending events are run,
    // so the first showing of the window stays out of the timing.
    appState.setSettingsFindVisible(true);
    appState.setSettingsFindQuery(QStringLiteral("booking"));
    QApplication::processEvents();

    std::vector<double> milliseconds;
    bool even = false;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        // Alternates the two tabs, starting with upcoming, so that from the second iteration on
        // each call is a real change of page.
        appState.setSettingsSelectedTab(even ? SettingsTab::contact : SettingsTab::upcoming);
        // Runs the events the switch has queued, and repaint then draws at once instead of waiting
        // for a later event. Without both, the clock could stop before the page is on screen.
        QApplication::processEvents();
        view.repaint();
        milliseconds.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        even = !even;
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    // With 60 samples this is index 30, the upper of the two middle values. The list must not be
    // empty, which the fixed iteration count ensures.
    state.counters["median_ms"] = milliseconds.at(milliseconds.size() / 2);
    state.counters["targets"] = static_cast<double>(appState.settingsFindTargets.size());
}
BENCHMARK(BM_PageSwitchWithSixtyFindableRows)->Iterations(60)->Unit(benchmark::kMillisecond);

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
