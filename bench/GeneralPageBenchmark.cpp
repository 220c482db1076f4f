/*
 * Measures what a settings page costs to build, lay out and draw, and what its two title previews
 * cost to compute. Each benchmark function makes its own GeneralHome, a set of stores and services
 * over a temporary folder, and creates it before the timed loop. The two page benchmarks share
 * pageBuild, which reports a time it takes itself, while the preview benchmarks use the library's
 * timing. main starts Qt on an offscreen platform before any of them runs.
 */
#include "Platform/DebugLogService.h"
#include "Platform/EventStore/EventStore.h"
#include "Platform/FileRevealService.h"
#include "Platform/KeychainService.h"
#include "Platform/LoginItemService.h"
#include "Platform/NotificationCenter.h"
#include "Platform/OwnedTasks.h"
#include "Platform/Sleeper.h"
#include "Platform/SystemClock.h"
#include "Platform/UserDefaults.h"
#include "Services/EventStore/ReminderSyncService.h"
#include "Services/Network/CurlHTTPService.h"
#include "Services/Network/KorvelDUPRService.h"
#include "Stores/AppStore.h"
#include "Stores/BotConfigStore.h"
#include "Stores/ConfirmationPreferenceStore.h"
#include "Stores/LogStore.h"
#include "ViewModels/General/TitleFormatPreview.h"
#include "Views/Settings/General/GeneralSettingsView.h"
#include "support/InMemoryEventStoreAccess.h"
#include "support/InMemorySecretStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The system's clock and the network, one each for the whole benchmark program, as the
// application holds them.
SystemClock systemClock;
CurlHTTPService curl;

class NoPause final : public Sleeper
{
public:
    // Finishes at once whatever duration is asked for, so no wait can enter a measurement.
    QCoro::Task<> sleep(std::chrono::milliseconds, CancellationToken) override { co_return; }
};

class NoReveal final : public FileRevealService
{
public:
    void reveal(const QString &) override {}
};

// A member's settings in a temporary home: signed in, a home club and two other clubs.
class GeneralHome
{
public:
    // Runs after all the members below are built, so config already has its stores when these
    // setters are called.
    GeneralHome()
    {
        config.setVelocourEmail(QStringLiteral("member@example.com"));
        config.setHomeClubId(1496);
        config.setOtherClubIds({951, 2358});
    }

    QString path(const char *name) const { return folder.filePath(QString::fromUtf8(name)); }

    // The values are matched by position, so their order must follow the one Services declares.
    GeneralSettingsView::Services services()
    {
        return {defaults,      loginItems,    reminderSync, logStore, systemClock, korvel,
                notifications, confirmations, debugLog,     reveal,   tasks,       path("home")};
    }

    // Must stay the first member: path() reads it while the members below are being initialised,
    // and as the last one destroyed it removes the directory only after they are gone.
    QTemporaryDir folder;
    NoPause sleeper;
    UserDefaults defaults{path("defaults.json")};
    InMemorySecretStore secrets;
    KeychainService keychain{secrets};
    DebugLogService debugLog{path("logs")};
    LogStore logStore{defaults, debugLog, systemClock};
    OwnedTasks tasks{OwnedTasks::Report{}};
    // Built from defaults, keychain, logStore and sleeper, so it has to be declared after all
    // four.
    BotConfigStore config{path("config.json"), defaults, keychain, logStore, systemClock, sleeper};
    AppStore appState{defaults, systemClock};
    InMemoryEventStoreAccess access;
    EventStore store{path("Calendars"), access};
    ReminderSyncService reminderSync{store, systemClock};
    LoginItemService loginItems{path("autostart/ondrel.desktop"), QStringLiteral("/bin/true")};
    KorvelDUPRService korvel{curl, QUrl(QStringLiteral("http://127.0.0.1:9/api/dupr"))};
    NotificationCenter notifications;
    ConfirmationPreferenceStore confirmations{defaults};
    NoReveal reveal;
};

// Built, shown and laid out; with `painted` also drawn once, as the first frame on screen.
void pageBuild(benchmark::State &state, bool painted)
{
    GeneralHome home;
    for (auto _ : state) {
        // The clock covers construction, show and the first round of events. Destroying the page
        // comes after the time is taken.
        QElapsedTimer timer;
        timer.start();
        auto page =
            std::make_unique<GeneralSettingsView>(home.appState, home.config, home.services());
        page->setAttribute(Qt::WA_DontShowOnScreen, !painted);
        page->resize(680, 900);
        page->show();
        // Handles the events that show() leaves posted, so that their work counts in this
        // iteration.
        QCoreApplication::processEvents();
        if (painted)
            benchmark::DoNotOptimize(page->grab());
        // Manual time is given in seconds: 12,500,000 ns becomes 0.0125, reported as 12.5 ms.
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        page.reset();
        // Clears what the teardown posted, which would otherwise run inside the next iteration's
        // timed part.
        QCoreApplication::processEvents();
    }
}

void BM_PageBuildAndFirstLayout(benchmark::State &state)
{
    pageBuild(state, false);
}
// UseManualTime makes the library take the figure from pageBuild. Five repetitions of 15
// iterations build 75 pages, and only the aggregates are printed.
BENCHMARK(BM_PageBuildAndFirstLayout)
    ->UseManualTime()
    ->Iterations(15)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_PageFirstFrame(benchmark::State &state)
{
    pageBuild(state, true);
}
BENCHMARK(BM_PageFirstFrame)
    ->UseManualTime()
    ->Iterations(15)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_CalendarPreview(benchmark::State &state)
{
    GeneralHome home;
    for (auto _ : state)
        benchmark::DoNotOptimize(TitleFormatPreview::previewCalTitle(home.config));
}
BENCHMARK(BM_CalendarPreview)->Unit(benchmark::kMicrosecond);

void BM_ReminderPreview(benchmark::State &state)
{
    GeneralHome home;
    // This is a copy, so the changed flag reaches the preview only through setTitleFormat, called
    // once before timing starts.
    TitleFormatConfig format = home.config.titleFormat();
    format.reminderMatchesCalendar = false;
    home.config.setTitleFormat(format);
    for (auto _ : state)
        benchmark::DoNotOptimize(TitleFormatPreview::previewRemTitle(home.config));
}
BENCHMARK(BM_ReminderPreview)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
