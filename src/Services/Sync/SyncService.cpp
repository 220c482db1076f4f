/*
 * Takes a sync through ratings, sign-in, fetch and the calendar and reminder steps, and starts the
 * booking runs. startSync puts a token in the app state and starts ownedSyncRun, which lets one
 * sync at a time into performSync. There a shared Run gathers summary lines, details and undo data
 * until finishComplete or endFailed closes the log entry. The steps work from a settings snapshot
 * that is handed on and replaced, and stores are held by QPointer and tested again after awaits.
 * Booking runs go to m_background and do not queue behind a sync.
 */
#include "Services/Sync/SyncService.h"

#include "Models/Club.h"
#include "Platform/Clock.h"
#include "Platform/DebugLogService.h"
#include "Platform/IcuDateTime.h"
#include "Platform/RandomSource.h"
#include "Services/EventStore/SyncLogService.h"
#include "Services/Network/Cancellation.h"
#include "Services/Network/KorvelError.h"
#include "Services/Network/URLError.h"
#include "Services/Sync/AlertService.h"
#include "Services/Sync/RunErrorText.h"
#include "Services/Sync/SessionFilterService.h"
#include "Services/Sync/SettingsWindowService.h"
#include "Services/System/SettingsTransferService.h"
#include "SessionClassifier/LogSummary.h"
#include "Stores/AppStore.h"
#include "Stores/BotConfigStore.h"
#include "Stores/LogStore.h"

#include <QCoroSignal>
#include <QUuid>

#include <algorithm>

namespace {

constexpr quint32 runIdRange = 65'536;

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

SyncService::SyncService(Parts parts, Collaborators collaborators, QObject *parent)
    : QObject(parent)
    , m_korvelService(collaborators.korvelService)
    , m_logStore(collaborators.logStore)
    , m_settingsWindow(collaborators.settingsWindow)
    , m_alertPresenter(collaborators.alertPresenter)
    , m_debugLog(collaborators.debugLog)
    , m_defaults(collaborators.defaults)
    , m_clock(collaborators.clock)
    , m_random(collaborators.random)
    , m_signIn(parts.signIn)
    , m_sessionFetch(parts.sessionFetch)
    , m_storePhases(parts.storePhases)
    , m_bookNow(parts.bookNow)
    , m_bookMissed(parts.bookMissed)
    , m_background([this](const QString &what, const QString &error) {
        // Nobody awaits a background task, so its error ends as this one log line. The callback
        // gets just the task's name and the error text, hence no run id here.
        m_debugLog.log(DebugLogService::Level::error, runCategory,
                       what + QStringLiteral(" ended with an error: ") + error);
    })
{}

SyncService::~SyncService() = default;

QString SyncService::makeRunId(const QString &kind) const
{
    // The range ends at 65,535, which is FFFF, so four digits are enough; smaller numbers are
    // padded, as 255 gives "sync#00FF" for the kind "sync".
    return kind + QLatin1Char('#') + QString::asprintf("%04X", m_random.bounded(runIdRange));
}

void SyncService::logRunStart(const QString &title, const BotConfigStore &config,
                              const BotConfigValues &settings,
                              const std::optional<QString> &runId) const
{
    m_debugLog.log(
        DebugLogService::Level::info, runCategory,
        title + QStringLiteral(" started; settings:\n") +
            SettingsTransferService::snapshot(config, settings, m_defaults, m_clock.now()),
        runId);
}

QString SyncService::syncTitle(SyncTrigger trigger, bool syncCalendar, bool syncReminders)
{
    QString kind;
    // There is no default branch, so a compiler can warn when a new trigger lacks a name here.
    // Without one the title would begin with the space before the bracket.
    switch (trigger) {
    case SyncTrigger::syncNow:
        kind = QStringLiteral("Sync Now");
        break;
    case SyncTrigger::launch:
        kind = QStringLiteral("Launch sync");
        break;
    case SyncTrigger::background:
        kind = QStringLiteral("Background sync");
        break;
    }
    return kind + QStringLiteral(" (calendar ") + boolText(syncCalendar) +
           QStringLiteral(", reminders ") + boolText(syncReminders) + QLatin1Char(')');
}

void SyncService::startSync(AppStore &appState, BotConfigStore &config, bool syncCalendar,
                            bool syncReminders, SyncTrigger trigger)
{
    // Set for every trigger, so a sync started by hand marks it just as a launch sync does.
    appState.hasLaunchSynced = true;
    appState.setIsSyncing(true);
    const CancellationToken token;
    // The app state and the run hold the same token, and Run::ownedState compares the two. From
    // this line on an earlier run that is still finishing no longer matches and leaves the flags
    // alone.
    appState.syncTask = token;
    own(ownedSyncRun(&appState, &config, syncCalendar, syncReminders, trigger, token));
}

void SyncService::own(QCoro::Task<> task)
{
    // Ended tasks stay in the list until the next sync is added. The size of m_runs therefore says
    // nothing about activity, and hasActiveRuns reads the two counters instead.
    std::erase_if(m_runs, [](const QCoro::Task<> &run) { return run.isReady(); });
    m_runs.push_back(std::move(task));
}

QCoro::Task<> SyncService::ownedSyncRun(QPointer<AppStore> appState,
                                        QPointer<BotConfigStore> config, bool syncCalendar,
                                        bool syncReminders, SyncTrigger trigger,
                                        CancellationToken token)
{
    // A stopped run still finishes its entry; the next one waits so the two never share the
    // run flags or the stores.
    ++m_waitingRuns;
    // A loop, because runEnded wakes every waiting run. If B and C wait for A, the first to resume
    // raises m_activeRuns to 1 and the other finds it so and waits again. This holds as long as no
    // await comes between the end of the loop and that increment.
    while (m_activeRuns > 0)
        co_await qCoro(this, &SyncService::runEnded);
    --m_waitingRuns;
    // A run cancelled while it waited ends here without a log entry. It was never counted as
    // active, so it has no runEnded to send.
    if (token.isCancelled() || !appState || !config)
        co_return;

    ++m_activeRuns;
    const RunContext context{makeRunId(QStringLiteral("sync")), RequestLane::foreground, token};
    try {
        // Read after the wait, so settings changed while an earlier run was finishing still count
        // for this one.
        const RunSettings settings = BotConfigValues::of(*config);
        logRunStart(syncTitle(trigger, syncCalendar, syncReminders), *config, *settings,
                    context.runId);
        co_await performSync(appState, config, settings, syncCalendar, syncReminders, trigger,
                             context);
    } catch (const std::exception &error) {
        // performSync turns failures of its steps into the log entry itself. This handler takes
        // what is thrown around them, such as from the start line or from endFailed, so that the
        // count below still drops and waiting runs wake.
        m_debugLog.log(DebugLogService::Level::error, runCategory,
                       QStringLiteral("Sync run ended with an error: ") +
                           QString::fromUtf8(error.what()),
                       context.runId);
    }
    // Must come before the signal: a waiter tests the count when it resumes, and with the old
    // value it would wait for a signal that has already passed.
    --m_activeRuns;
    Q_EMIT runEnded();
}

bool SyncService::isNotConnected(std::exception_ptr error)
{
    // An exception_ptr can be examined only by throwing it again; the last handler keeps other
    // errors from leaving. The pointer must not be null, as rethrowing a null one is undefined.
    try {
        std::rethrow_exception(error);
    } catch (const URLError &urlError) {
        return urlError.code() == URLError::Code::notConnectedToInternet;
    } catch (...) {
        return false;
    }
}

void SyncService::setProgress(AppStore &appState, double value)
{
    // The store takes the value at once; the progress bar eases towards it over 0.3 s.
    appState.setSyncProgress(value);
}

// The state one sync keeps from its start to its entry.
struct SyncService::Run
{
    QPointer<AppStore> appState;
    // Only written, and shown when the run asks for a setting; the phases read `settings`.
    QPointer<BotConfigStore> config;
    // Replaced by a newer snapshot after the ratings step and after the home club is resolved, so
    // later steps see those results.
    RunSettings settings;
    SyncTrigger trigger = SyncTrigger::syncNow;
    RunContext context;
    QUuid entryId;
    // The first section of the entry, in the order the steps ended.
    QStringList summaryLines;
    QList<SyncDetail> calendarDetails;
    QList<SyncDetail> reminderDetails;
    bool hasWarnings = false;
    // What the calendar and reminder steps that ended could not write.
    bool storeStepEnded = false;
    QStringList writeProblems;
    LogUndoPayload undo;

    // Stores that went away end the run as stopped.
    void ensureAlive() const
    {
        if (!appState || !config)
            throw CancellationError();
    }

    // A stopped run ends after a newer one has begun: only the run whose cancellation the app
    // state still keeps may move the flags, the progress and the label.
    AppStore *ownedState() const
    {
        return appState && appState->syncTask == context.cancellation ? appState.data() : nullptr;
    }

    void setProgress(double value) const
    {
        if (AppStore *state = ownedState())
            SyncService::setProgress(*state, value);
    }

    void setPhaseLabel(const std::optional<QString> &label) const
    {
        if (AppStore *state = ownedState())
            state->setSyncPhaseLabel(label);
    }

    // For runs that end without completing: a failure, a stop or a missing home club. A run that
    // has been superseded changes nothing here.
    void resetFlags(double progress) const
    {
        if (AppStore *state = ownedState()) {
            state->setSyncPhaseLabel(std::nullopt);
            state->setIsSyncing(false);
            state->setSyncProgress(progress);
        }
    }

    void takeCalendar(const StorePhases::CalendarPhaseResult &result)
    {
        // Taken before the summary line, so that a warning stands above the line of its own step.
        takeWriteWarning(result.writeWarning);
        summaryLines.append(result.summaryLine);
        calendarDetails = result.detailLines;
        undo.calendarSnapshots = result.deletedSnapshots;
        undo.calendarItemIdsToDelete = result.createdEventIds;
        undo.calendarUpdateSnapshots = result.updatedSnapshots;
    }

    void takeReminders(const StorePhases::ReminderPhaseResult &result)
    {
        takeWriteWarning(result.writeWarning);
        summaryLines.append(result.summaryLine);
        reminderDetails = result.detailLines;
        undo.reminderSnapshots = result.deletedSnapshots;
        undo.reminderItemIdsToDelete = result.createdReminderIds;
        undo.reminderUpdateSnapshots = result.updatedSnapshots;
        undo.completedSessionIds = result.completedSessionIds;
    }

    // Changes a step could not write make the run one with warnings.
    void takeWriteWarning(const std::optional<QString> &warning)
    {
        // Set with or without a warning, since finishComplete must tell a step that wrote
        // everything from a step that never ran.
        storeStepEnded = true;
        if (!warning)
            return;
        summaryLines.append(QStringLiteral("⚠️ ") + *warning);
        writeProblems.append(*warning);
        hasWarnings = true;
    }

    void takeGathered(const LogUndoPayload &gathered)
    {
        // Added to what is there, not assigned: when the reminder step fails, the calendar step's
        // results may already be in undo. Two events created by the first and three reminders by
        // the second must all stay undoable.
        undo.calendarSnapshots += gathered.calendarSnapshots;
        undo.calendarItemIdsToDelete += gathered.calendarItemIdsToDelete;
        undo.calendarUpdateSnapshots += gathered.calendarUpdateSnapshots;
        undo.reminderSnapshots += gathered.reminderSnapshots;
        undo.reminderItemIdsToDelete += gathered.reminderItemIdsToDelete;
        undo.reminderUpdateSnapshots += gathered.reminderUpdateSnapshots;
        undo.completedSessionIds += gathered.completedSessionIds;
    }

    std::optional<LogUndoPayload> payload() const
    {
        // With nothing to take back, the entry is finished without an undo payload.
        return undo.isEmpty() ? std::nullopt : std::optional<LogUndoPayload>(undo);
    }
};

namespace {

std::optional<QString> homeClubLabel(const BotConfigValues &config)
{
    if (!config.homeClubId)
        return std::nullopt;
    const std::optional<Club> club = Club::known(*config.homeClubId);
    return club ? std::optional<QString>(club->shortLabel()) : std::nullopt;
}

QStringList otherClubLabels(const BotConfigValues &config)
{
    QStringList labels;
    for (const int id : config.otherClubIds) {
        // Ids that Club does not know are left out. Sorting by label afterwards makes the text
        // independent of the order of the ids.
        if (const std::optional<Club> club = Club::known(id))
            labels.append(club->shortLabel());
    }
    std::sort(labels.begin(), labels.end());
    return labels;
}

QStringList nonEmpty(QStringList sections)
{
    // Works on its own copy. Dropping empty sections keeps the later join free of gaps: "a", ""
    // and "b" become two paragraphs with one blank line between them, not three.
    sections.removeIf([](const QString &section) { return section.isEmpty(); });
    return sections;
}

} // namespace

QCoro::Task<> SyncService::performSync(QPointer<AppStore> appState, QPointer<BotConfigStore> config,
                                       RunSettings settings, bool syncCalendar, bool syncReminders,
                                       SyncTrigger trigger, RunContext context)
{
    if (!appState || !config || !settings)
        co_return;
    // Shared by the coroutines of this sync, and held weakly by the fetch reporter, which may call
    // back while a step is suspended.
    const auto run = std::make_shared<Run>();
    run->appState = appState;
    run->config = config;
    run->settings = settings;
    run->trigger = trigger;
    run->context = context;
    // Repeats what startSync did, for callers that await performSync directly. Their flags move
    // only if AppStore::syncTask already holds the token in context.
    if (AppStore *state = run->ownedState()) {
        state->setIsSyncing(true);
        state->setSyncProgress(0);
    }
    const QStringList others = otherClubLabels(*settings);
    // The entry has to exist before the first step, because showProgress writes into it by this
    // id.
    run->entryId = m_logStore.begin(
        LogCategory::sync, LogSummary::syncRunning(trigger), QStringLiteral("⏳ Starting…"),
        homeClubLabel(*settings),
        others.isEmpty() ? std::nullopt : std::optional<QStringList>(others), context.runId);

    // C++ does not allow co_await inside a catch handler, so the error is kept here and endFailed
    // is awaited after the block.
    std::exception_ptr failure;
    try {
        co_await runSteps(run, syncCalendar, syncReminders);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_await endFailed(run, failure);
}

QCoro::Task<> SyncService::runSteps(RunPointer run, bool syncCalendar, bool syncReminders)
{
    // A reference into the Run is enough across the awaits, because the parameter run lives in the
    // coroutine frame and keeps it alive.
    const RunContext &context = run->context;
    showProgress(run, QStringLiteral("Refreshing DUPR…"));
    const DUPRPhase dupr =
        co_await runDUPRPhase(run->config, run->appState, run->settings, context);
    run->summaryLines.append(dupr.line);
    run->settings = dupr.settings;
    run->ensureAlive();
    // With both sides off the sync is complete after the ratings, with no sign-in and no fetch.
    if (!syncCalendar && !syncReminders) {
        finishComplete(run);
        co_return;
    }

    const QString signingIn = QStringLiteral("Signing in to Velocour…");
    showProgress(run, signingIn);
    run->setPhaseLabel(signingIn);
    run->setProgress(0.2);
    const VelocourAuth auth = co_await m_signIn.validAuth(run->settings, context);
    run->ensureAlive();

    run->settings = co_await m_signIn.resolveHomeClub(auth, run->config, run->settings, context);
    run->ensureAlive();
    // Not treated as a failure: the entry is removed and the flags are cleared before the gate is
    // called. ensureAlive ran just above with no await since, so both stores can be dereferenced.
    if (!run->settings->homeClubId) {
        m_logStore.discard(run->entryId);
        run->resetFlags(0);
        m_signIn.gateOnMissingHomeClub(*run->appState, *run->config, context.runId);
        co_return;
    }

    // A named reporter: a temporary inside the awaited call would be destroyed twice by GCC 12.
    const SessionFetch::StepReporter reporter =
        [this, weak = std::weak_ptr<Run>(run)](const QString &step) {
            if (const RunPointer owner = weak.lock())
                showProgress(owner, step);
        };
    const SessionFetch::FetchedSessions fetched = co_await m_sessionFetch.fetchAndMergeSessions(
        auth, run->settings, run->appState, reporter, context);
    // Two separate tests: the first asks whether the stores still exist, the second whether the
    // run was stopped. Both come before the first calendar or reminder step.
    run->ensureAlive();
    context.cancellation.throwIfCancelled();
    run->summaryLines += fetched.summaryLines;
    // Plain assignment is enough, since nothing earlier in the run sets the flag. The store steps
    // after this can only raise it.
    run->hasWarnings = fetched.hasWarnings;
    run->setProgress(0.45);
    co_await runStorePhases(run, fetched, syncCalendar, syncReminders);
    // Comes before the missed-state update, so the app shows the sync as done while that still
    // runs. The run stays counted as active until then, and a sync started meanwhile waits for it.
    finishComplete(run);
    co_await m_bookMissed.updateMissedState(run->appState, run->settings);
}

QCoro::Task<> SyncService::runStorePhases(RunPointer run, SessionFetch::FetchedSessions fetched,
                                          bool syncCalendar, bool syncReminders)
{
    const RunContext &context = run->context;
    if (syncCalendar) {
        showProgress(run, QStringLiteral("Updating Calendar…"));
        const StorePhases::CalendarPhaseResult calendarResult =
            co_await m_storePhases.runCalendarPhase(
                fetched.sessions, fetched.classifiedReservations, fetched.reservationsFetched,
                fetched.gymTZ, run->settings, run->appState, context);
        // Taken before the checks below. The events are already changed by now, so if the stores
        // are gone or the run was stopped, endFailed still writes these details and the undo data
        // into the entry.
        run->takeCalendar(calendarResult);
        run->ensureAlive();
        run->setProgress(0.65);
        context.cancellation.throwIfCancelled();
    }
    if (syncReminders) {
        showProgress(run, QStringLiteral("Updating Reminders…"));
        const StorePhases::ReminderPhaseResult reminderResult =
            co_await m_storePhases.runReminderPhase(fetched.sessions, fetched.outOfRatingRangeIds,
                                                    fetched.gymTZ, run->settings, run->appState,
                                                    context);
        // The same order as for the calendar: first keep what was written, then test whether to go
        // on.
        run->takeReminders(reminderResult);
        run->ensureAlive();
        run->setProgress(0.85);
        context.cancellation.throwIfCancelled();
    }
}

void SyncService::finishComplete(const RunPointer &run)
{
    run->setProgress(1.0);
    // A sync with both sides off leaves an earlier write problem in place, as it proved nothing
    // about writing. Once a step has ended, its problems replace the old text, joined as "first;
    // second", or clear it when there are none.
    if (run->appState && run->storeStepEnded)
        run->appState->setSyncWriteProblem(
            run->writeProblems.isEmpty()
                ? std::nullopt
                : std::optional<QString>(run->writeProblems.join(QStringLiteral("; "))));
    // A run that a newer one has replaced still counts as a sync done, but must not switch off the
    // newer run's flag or label.
    if (AppStore *state = run->ownedState()) {
        state->recordSync();
        state->setSyncPhaseLabel(std::nullopt);
        state->setIsSyncing(false);
    } else if (run->appState) {
        run->appState->recordSync();
    }
    m_logStore.finish(run->entryId, LogSummary::syncComplete(run->trigger, run->hasWarnings),
                      nonEmpty(detailSections(*run)).join(QStringLiteral("\n\n")),
                      !run->hasWarnings, run->payload(), run->context.runId);
}

QCoro::Task<> SyncService::endFailed(RunPointer run, std::exception_ptr failure)
{
    // A failed store step wraps its real error together with the changes made so far. Unwrapping
    // comes first because the tests for no connection and for cancellation need the cause, not the
    // wrapper; other errors pass through unchanged.
    try {
        std::rethrow_exception(failure);
    } catch (const StorePhases::PhaseFailure &phase) {
        run->takeGathered(phase.gathered);
        failure = phase.cause;
    } catch (...) {
    }
    // Before the alert is awaited, so the app does not look busy while the alert is open.
    run->resetFlags(0);
    if (isNotConnected(failure)) {
        m_logStore.discard(run->entryId);
        co_await m_alertPresenter.showNoInternetAlert();
        co_return;
    }

    // Either sign is enough. ensureAlive throws a CancellationError though the token may not be
    // cancelled, and once the token is cancelled, whatever error a step gives up with counts as a
    // stop.
    const bool stopped =
        run->context.cancellation.isCancelled() || Cancellation::isCancellation(failure);
    run->summaryLines.append(stopped ? QStringLiteral("⏹ Stopped before finishing.")
                                     : RunErrorText::describe(failure));
    QString output = run->summaryLines.join(QLatin1Char('\n'));
    // The first section is the summary, which output already holds with the stop or error line at
    // its end; mid(1) leaves the calendar and reminder details.
    const QStringList sections = nonEmpty(detailSections(*run).mid(1));
    if (!sections.isEmpty())
        output += QStringLiteral("\n\n") + sections.join(QStringLiteral("\n\n"));
    m_logStore.finish(run->entryId,
                      stopped ? LogSummary::syncStopped(run->trigger)
                              : LogSummary::syncFailed(run->trigger),
                      output, false, run->payload(), run->context.runId);
    // A stop was asked for, or the stores are gone, so the log page opens only after a real
    // failure.
    if (!stopped && run->appState && run->config)
        m_settingsWindow.open(*run->appState, *run->config, SettingsTab::logs);
}

QStringList SyncService::detailSections(const Run &run) const
{
    // The summary is the first item even when it is empty. endFailed relies on that position when
    // it skips it.
    return QStringList{run.summaryLines.join(QLatin1Char('\n'))} +
           SyncLogService::detailSections(run.calendarDetails, run.reminderDetails,
                                          SessionFilterService::homeClubName(*run.settings));
}

void SyncService::showProgress(const RunPointer &run, const QString &step)
{
    // Rebuilds the whole text at each step. The step is not kept in summaryLines, so the next call
    // replaces it: first only "⏳ Refreshing DUPR…", then the ratings line, a blank line and "⏳
    // Signing in to Velocour…".
    QString output = nonEmpty(detailSections(*run)).join(QStringLiteral("\n\n"));
    if (!output.isEmpty())
        output += QStringLiteral("\n\n");
    m_logStore.update(run->entryId, output + QStringLiteral("⏳ ") + step, run->context.runId);
}

QCoro::Task<SyncService::DUPRPhase> SyncService::runDUPRPhase(QPointer<BotConfigStore> config,
                                                              QPointer<AppStore> appState,
                                                              RunSettings settings,
                                                              RunContext context)
{
    if (!config || !settings)
        co_return DUPRPhase{QString(), settings};
    const QString beforeDoubles = settings->duprDoubles;
    const QString beforeSingles = settings->duprSingles;
    // The result for every path that keeps the saved ratings: the settings go back unchanged and
    // the line carries the reason, or none when no DUPR id is set.
    const auto savedLine = [&](const std::optional<QString> &reason) {
        return DUPRPhase{
            SyncLogService::duprSavedRatingsLine(
                {beforeDoubles, beforeSingles, settings->duprRatingsLookedUpAt, reason},
                IcuDateTime::systemZoneId()),
            settings};
    };
    const std::optional<QString> duprId = settings->syncedDUPRId();
    if (!duprId)
        co_return savedLine(std::nullopt);
    if (appState)
        appState->setSyncPhaseLabel(QStringLiteral("Refreshing DUPR…"));

    std::optional<KorvelDUPRService::Player> player;
    std::exception_ptr failure;
    try {
        player = co_await m_korvelService.player(*duprId, context);
    } catch (...) {
        // A stop here only shows in the line; the token ends the run at its next step.
        failure = std::current_exception();
    }
    // The store may have gone during the request. The empty line does no harm, since runSteps
    // calls ensureAlive right after this phase.
    if (!config)
        co_return DUPRPhase{QString(), settings};
    // Must precede any use of player, which is empty exactly when the request threw.
    if (failure)
        co_return savedLine(RunErrorText::ownText(failure));
    // One rating is enough to go on. With neither, the answer is reported like a failed lookup and
    // the store is left untouched.
    if (!player->doubles && !player->singles) {
        const QString name = player->name.isEmpty() ? QStringLiteral("the player") : player->name;
        co_return savedLine(
            KorvelError::unexpectedResponse(name + QStringLiteral(" has no DUPR rating yet"))
                .description());
    }
    config->setDuprPlayerName(player->name);
    config->applyLookedUpRatings(player->doubles, player->singles, m_clock.now());
    config->save(true);
    // Names the fields this phase wrote, for withWritten to bring into the run's snapshot. If only
    // doubles came back, duprSingles is not listed.
    QStringList written{QStringLiteral("duprPlayerName"), QStringLiteral("duprRatingsLookedUpAt")};
    if (player->doubles)
        written.append(QStringLiteral("duprDoubles"));
    if (player->singles)
        written.append(QStringLiteral("duprSingles"));
    const RunSettings looked = BotConfigValues::withWritten(*config, settings, written);
    co_return DUPRPhase{SyncLogService::duprLine(beforeDoubles, beforeSingles, looked->duprDoubles,
                                                 looked->duprSingles),
                        looked};
}

QCoro::Task<> SyncService::updateMissedState(QPointer<AppStore> appState,
                                             QPointer<BotConfigStore> config)
{
    // Not a coroutine itself: the settings are read at the call, and the inner task is returned
    // for the caller to await. Without a store, null settings are passed on.
    const RunSettings settings = config ? BotConfigValues::of(*config) : nullptr;
    return m_bookMissed.updateMissedState(appState, settings);
}

void SyncService::refreshMissedStateLater(QPointer<AppStore> appState,
                                          QPointer<BotConfigStore> config)
{
    m_background.start(updateMissedState(appState, config),
                       QStringLiteral("The missed-sessions refresh"));
}

void SyncService::startBookNow(AppStore &appState, BotConfigStore &config)
{
    // Set before the task starts, so the app shows the booking from the click on.
    appState.setIsBooking(true);
    const CancellationToken token;
    appState.bookNowTask = token;
    m_background.start(runBookNow(&appState, &config, token), QStringLiteral("Book Now"));
}

QCoro::Task<> SyncService::runBookNow(QPointer<AppStore> appState, QPointer<BotConfigStore> config,
                                      CancellationToken token)
{
    const RunContext context{makeRunId(QStringLiteral("booknow")), RequestLane::foreground, token};
    // Settings are null when the store is gone; only the start line is skipped then, and perform
    // is still called.
    const RunSettings settings = config ? BotConfigValues::of(*config) : nullptr;
    if (settings)
        logRunStart(QStringLiteral("Book Now"), *config, *settings, context.runId);
    co_await m_bookNow.perform(appState, config, settings, context);
    // Starts a separate background task, so this run ends without waiting for it. If perform
    // throws, the refresh is not reached.
    refreshMissedStateLater(appState, config);
}

QCoro::Task<BookMissedRun::Candidates>
SyncService::computeMissedCandidates(QPointer<BotConfigStore> config)
{
    const RunSettings settings = config ? BotConfigValues::of(*config) : nullptr;
    return m_bookMissed.candidates(settings);
}

void SyncService::startBookMissed(AppStore &appState, BotConfigStore &config,
                                  QStringList selectedIds, QStringList waitForIds)
{
    const RunContext context{makeRunId(QStringLiteral("bookmissed")), RequestLane::foreground,
                             CancellationToken()};
    // Taken at the click, and used for both the start line and the booking, so the log shows the
    // values the run works with.
    const RunSettings settings = BotConfigValues::of(config);
    logRunStart(QStringLiteral("Book Missed (%1 selected, %2 waiting)")
                    .arg(selectedIds.size())
                    .arg(waitForIds.size()),
                config, *settings, context.runId);
    m_background.start(
        performBookMissed(&appState, &config, settings, selectedIds, waitForIds, context),
        QStringLiteral("Book Missed"));
}

QCoro::Task<> SyncService::performBookMissed(QPointer<AppStore> appState,
                                             QPointer<BotConfigStore> config, RunSettings settings,
                                             QStringList selectedIds, QStringList waitForIds,
                                             RunContext context)
{
    if ((selectedIds.isEmpty() && waitForIds.isEmpty()) || !appState || !config)
        co_return;
    co_await m_bookMissed.perform(appState, config, settings, selectedIds, waitForIds, context);
    // Reads the store anew instead of reusing settings, so changes saved during a long wait for a
    // session are seen.
    refreshMissedStateLater(appState, config);
}
