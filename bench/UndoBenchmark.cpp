// Undo of a large run: a sync that made 1,000 calendar events in a calendar folder on the disk is
// undone from the Activity page, as the member does it. Reports the time until the undo is logged
// and the longest gap between the ticks of a 1 ms timer on the GUI thread meanwhile.
#include "MemberSettings.h"
#include "Platform/SystemClock.h"
#include "Platform/SystemSleeper.h"
#include "Services/Booking/BookingMoments.h"
#include "Services/EventStore/CalendarFolderSyncs.h"
#include "Services/Sync/StorePhases.h"
#include "Stores/LogStore.h"
#include "ViewModels/Logs/LogsSettingsViewModel.h"
#include "support/InMemoryEventStoreAccess.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

// One real clock and one real sleeper serve every rig, so the sessions lie ahead of the actual
// present.
SystemClock systemClock;
SystemSleeper systemSleeper;

constexpr qint64 hourMs = 3'600'000;
const QString gymZone = QStringLiteral("America/Denver");

// `count` booked sessions over the next 60 days.
QList<Session> bookedSessions(int count, qint64 start)
{
    QList<Session> made;
    for (int index = 0; index < count; ++index) {
        Session session;
        session.id = QStringLiteral("B%1").arg(index);
        session.clubId = QStringLiteral("1496");
        session.name = QStringLiteral("Open Play 3.0-3.5");
        session.sessionType = QStringLiteral("optionalSmall");
        session.location = QStringLiteral("Nettleholt");
        // Even steps across 60 days: for a count of 1,000 the step is 1.44 hours (5,184,000 ms),
        // so the first session starts one day after `start` and the last just under 61 days after
        // it. A count of 0 never reaches the division.
        session.startTimestamp = start + 24 * hourMs + qint64(index) * (60 * 24 * hourMs / count);
        // At 90 minutes a session outlasts the 86.4-minute step by 3.6 minutes, so with 1,000
        // sessions neighbours overlap.
        session.endTimestamp = session.startTimestamp + 90 * 60'000;
        session.booked = true;
        made << session;
    }
    return made;
}

// Members are built in the order they are declared, and later ones take earlier ones as arguments:
// the folder needs the settings, the phases need the folder and the moments. Destruction runs
// backwards, so the temporary directory goes last.
struct Rig
{
    QTemporaryDir home;
    MemberSettings settings{home.path(), QStringLiteral("Nettleholt"), systemClock, systemSleeper};
    InMemoryEventStoreAccess access;
    CalendarFolderSyncs folder{home.filePath(QStringLiteral("Calendars")), access,
                               settings.defaults, systemClock};
    BookingMoments moments{systemClock};
    StorePhases phases{{folder.calendar(), folder.reminders(), moments, systemClock}};
    LogsSettingsViewModel logs{settings.logStore, folder.calendar(), folder.reminders(),
                               systemClock};
};

// A sync's calendar phase over the sessions, logged as a sync entry with its undo data.
QUuid loggedRun(Rig &rig, const QList<Session> &sessions)
{
    const RunSettings config = BotConfigValues::of(rig.settings.config);
    const QPointer<AppStore> appState = &rig.settings.appState;
    const RunContext context;
    // waitFor runs a nested event loop until the coroutine ends, so the result is complete before
    // the log entry is written from it.
    const StorePhases::CalendarPhaseResult result = QCoro::waitFor(
        rig.phases.runCalendarPhase(sessions, sessions, true, gymZone, config, appState, context));
    const QUuid entry = rig.settings.logStore.begin(LogCategory::sync, QStringLiteral("Sync Now"),
                                                    QString(), std::nullopt, std::nullopt);
    LogUndoPayload payload;
    payload.calendarItemIdsToDelete = result.createdEventIds;
    rig.settings.logStore.finish(entry, QStringLiteral("Sync Now — Complete"), result.summaryLine,
                                 true, payload);
    return entry;
}

struct Measured
{
    double wallMs = 0;
    double longestBlockMs = 0;
};

Measured undo(Rig &rig, const QUuid &entry)
{
    QEventLoop loop;
    QTimer probe;
    // Qt's default timer type may shift ticks to save wakeups, which would blur gaps of a few
    // milliseconds.
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QElapsedTimer sinceTick;
    QElapsedTimer sinceStart;
    qint64 longest = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // Each tick closes one gap and opens the next; a GUI thread held for 40 ms delivers its
        // tick late and leaves about 40 ms here.
        longest = std::max(longest, sinceTick.nsecsElapsed());
        sinceTick.start();
    });
    const QPointer<BotConfigStore> config = &rig.settings.config;
    // The 5 ms wait gives the probe time to tick before the undo begins, and starts the undo
    // inside the running loop, so `quit` cannot come before `exec`.
    QTimer::singleShot(5, &loop, [&] {
        sinceStart.start();
        QCoro::connect(rig.logs.performRevert(entry, config), &loop, [&loop] { loop.quit(); });
    });
    sinceTick.start();
    probe.start();
    loop.exec();
    probe.stop();
    // The last gap is still open when the loop ends, so it is compared too; otherwise a block
    // right before the end of the undo would go uncounted.
    return {double(sinceStart.nsecsElapsed()) / 1e6,
            double(std::max(longest, sinceTick.nsecsElapsed())) / 1e6};
}

void BM_UndoOfALargeRun(benchmark::State &state)
{
    const int count = int(state.range(0));
    Rig rig;
    const QList<Session> sessions = bookedSessions(count, systemClock.now().toMSecsSinceEpoch());
    double worstBlock = 0;
    double wall = 0;
    double runWall = 0;
    qsizetype left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QElapsedTimer runTimer;
        runTimer.start();
        const QUuid entry = loggedRun(rig, sessions);
        runWall += double(runTimer.nsecsElapsed()) / 1e6;
        state.ResumeTiming();
        const Measured measured = undo(rig, entry);
        state.SetIterationTime(measured.wallMs / 1e3);
        worstBlock = std::max(worstBlock, measured.longestBlockMs);
        wall += measured.wallMs;
        state.PauseTiming();
        EventStore &store = rig.folder.store();
        // Overwritten in each pass, so the counter tells of the last iteration. The 70-day window
        // reaches past the last session, which starts just under 61 days after the benchmark
        // began.
        left = store
                   .events(store.predicateForEvents(systemClock.now(),
                                                    systemClock.now().addDays(70), std::nullopt))
                   .size();
        state.ResumeTiming();
    }
    state.counters["events"] = count;
    state.counters["longestBlockMs"] = worstBlock;
    state.counters["meanWallMs"] = wall / double(state.iterations());
    // The anchor: the calendar phase that made the same events, in the same process and folder.
    state.counters["meanRunMs"] = runWall / double(state.iterations());
    // Both sums cover the same iterations, so this equals the ratio of the means: 2,000 ms of undo
    // over 4,000 ms of runs gives 0.5.
    state.counters["undoOverRun"] = wall / runWall;
    // Events an undo left behind: none when it undid the run whole.
    state.counters["eventsLeft"] = double(left);
}
BENCHMARK(BM_UndoOfALargeRun)
    ->Arg(1'000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The timers and event loops above need an application object, so it is built before a
    // benchmark runs.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
