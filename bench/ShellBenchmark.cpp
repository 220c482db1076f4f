// The tray shell's costs: the busy spinner's share of one core, and the real program's resident
// memory and wake-ups a minute after start while idle.
#include "DemoProcess.h"
#include "Platform/SystemClock.h"
#include "Platform/UserDefaults.h"
#include "Stores/AppStore.h"
#include "ViewModels/MenuBarIconViewModel.h"
#include "ViewModels/UpdaterStatus.h"
#include "Views/MenuBarIconView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

// The system's clock, one for the whole benchmark program.
SystemClock systemClock;

// An updater that answers with constants and does nothing when asked to check, so that no update
// work adds to the spinner's measured cost.
class IdleUpdater final : public UpdaterStatus
{
public:
    bool canCheckForUpdates() const override { return true; }
    bool updateAvailable() const override { return false; }
    void checkInBackgroundIfDue() override {}
    void checkForUpdates() override {}
};

// Waits while still handling events. A plain sleep would stop the timers of this thread, and an
// animation driven by them would appear to cost nothing.
void runEventLoop(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Processor time used by all threads of this process together, so a share computed from it can
// exceed 100 percent.
double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void BM_BusySpinnerShareOfACore(benchmark::State &state)
{
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
    AppStore appState(defaults, systemClock);
    IdleUpdater updater;
    MenuBarIconViewModel model(appState, updater);
    MenuBarIconView icon(model, [](QSystemTrayIcon &) {});
    // Turned on after the icon exists and left on, so each iteration measures the busy state.
    appState.setIsSyncing(true);
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const double before = processCpuSeconds();
        runEventLoop(2000);
        cpu += processCpuSeconds() - before;
        wall += static_cast<double>(clock.elapsed()) / 1000.0;
    }
    // Taken from the totals of the three spells: 0.06 seconds of processor time over 6 seconds of
    // wall time gives 1 percent.
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
}
BENCHMARK(BM_BusySpinnerShareOfACore)->Iterations(3)->Unit(benchmark::kMillisecond);

// Reads one number from a process's status file, or from a thread's when a task is given. The
// field includes its colon: "VmRSS:" on a line ending in "51200 kB" gives 51200. The result is 0
// if the file cannot be opened, as when the process has ended, or if the field is absent.
qint64 statusField(qint64 pid, const QString &task, const QByteArray &field)
{
    QFile file(task.isEmpty() ? QStringLiteral("/proc/%1/status").arg(pid)
                              : QStringLiteral("/proc/%1/task/%2/status").arg(pid).arg(task));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Context switches are counted per thread, so the threads present at the moment of reading are
// added up. The counts run from each thread's start, so a rate needs the difference of two
// readings.
qint64 wakeUps(qint64 pid)
{
    qint64 total = 0;
    for (const QString &task : QDir(QStringLiteral("/proc/%1/task").arg(pid))
                                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        total += statusField(pid, task, "voluntary_ctxt_switches:") +
                 statusField(pid, task, "nonvoluntary_ctxt_switches:");
    return total;
}

// The real program without a tray, in a fresh home, against the demo club service; set
// ONDREL_BINARY to its path.
void BM_IdleProgramAfterAMinute(benchmark::State &state)
{
    const QString binary = qEnvironmentVariable("ONDREL_BINARY");
    if (binary.isEmpty()) {
        state.SkipWithError("ONDREL_BINARY is not set");
        return;
    }
    // Lives outside the loop, so the service stays up for as long as the program is measured.
    const DemoProcess demo;
    for (auto _ : state) {
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        demo.pointAt(environment);
        // Each variable's name also serves as the name of its folder, which keeps the program away
        // from the user's own settings and caches.
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME",
                                 "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString path = home.filePath(QString::fromLatin1(name));
            QDir().mkpath(path);
            environment.insert(QString::fromLatin1(name), path);
        }
        // The runtime folder must be accessible to its owner alone, as the XDG base directory
        // rules demand.
        QFile::setPermissions(home.filePath(QStringLiteral("XDG_RUNTIME_DIR")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(binary, {});
        program.waitForStarted();
        // The first minute lets the start-up work settle. Memory is read at its end, and the
        // wake-ups are counted over the second minute.
        runEventLoop(60'000);
        const qint64 pid = program.processId();
        // The kernel reports kB, so 51200 becomes 50 MB.
        state.counters["rss_mb"] = static_cast<double>(statusField(pid, {}, "VmRSS:")) / 1024.0;
        const qint64 before = wakeUps(pid);
        runEventLoop(60'000);
        // The spell between the readings is one minute, so the difference is already the rate.
        state.counters["wakeups_per_minute"] = static_cast<double>(wakeUps(pid) - before);
        program.terminate();
        // The program is asked to quit and waited for before its home folder is removed at the end
        // of the iteration.
        program.waitForFinished();
    }
}
// One iteration, as each takes more than two minutes.
BENCHMARK(BM_IdleProgramAfterAMinute)->Iterations(1)->Unit(benchmark::kSecond);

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
