/*
 * Runs the calendar and reminder steps of a sync as coroutines on top of the two event store
 * services. Each phase gives way to near bookings, hands the sessions to its service, then reads
 * back the service's lists of recent changes and builds the summary, warning and detail lines. The
 * calendar phase goes on to heal played sessions and refile events, with a turn of the event loop
 * before each. If the main sync fails, the change lists travel in a PhaseFailure so that they can
 * still be undone, except when permission is missing, which is passed on as it came.
 */
#include "Services/Sync/StorePhases.h"

#include "Platform/AsyncSleep.h"
#include "Platform/CancellationToken.h"
#include "Platform/Clock.h"
#include "Services/Booking/BookingMoments.h"
#include "Services/EventStore/CalendarError.h"
#include "Services/EventStore/CalendarSyncService.h"
#include "Services/EventStore/ReminderError.h"
#include "Services/EventStore/ReminderSyncService.h"
#include "Services/EventStore/ReminderSyncSettings.h"
#include "Stores/AppStore.h"
#include "Stores/BotConfigValues.h"

#include <algorithm>

namespace {

// Sorted by what undoing needs: the ids of created events go into the list to delete, while
// deleted and updated events are kept as snapshots.
LogUndoPayload calendarChanges(const CalendarSyncService &service)
{
    LogUndoPayload gathered;
    gathered.calendarSnapshots = service.recentlyDeletedPastEvents();
    gathered.calendarItemIdsToDelete = service.recentlyCreatedEventIds();
    gathered.calendarUpdateSnapshots = service.recentlyUpdatedEventSnapshots();
    return gathered;
}

CalendarSyncService::SyncOptions calendarOptions(const BotConfigValues &config,
                                                 const QString &gymTZ,
                                                 const QSet<QString> &playedIds,
                                                 bool reservationsFetched)
{
    CalendarSyncService::SyncOptions options;
    options.gymTimezone = gymTZ;
    options.titleFormat = config.titleFormat;
    options.removePastEvents = config.removePastCalendarEvents;
    options.dryRun = false;
    options.homeLocation = config.homeLocation;
    options.groupByLocation = config.groupCalendarsByLocation;
    options.playedIds = playedIds;
    options.reservationsFetched = reservationsFetched;
    return options;
}

// The extra counts appear only from 1 up. With 2 created, 1 updated, 0 deleted and 3 healed the
// line reads "📅 Calendar: +2 created, ✓1 updated, ✗0 deleted, +3 healed/relocated."
QString calendarSummary(const CalendarSyncService::SyncResult &sync, int healed, int relocated)
{
    QString line = QStringLiteral("📅 Calendar: +") + QString::number(sync.created) +
                   QStringLiteral(" created, ✓") + QString::number(sync.updated) +
                   QStringLiteral(" updated, ✗") + QString::number(sync.deleted) +
                   QStringLiteral(" deleted");
    if (healed >= 1)
        line +=
            QStringLiteral(", +") + QString::number(healed) + QStringLiteral(" healed/relocated");
    if (relocated >= 1)
        line += QStringLiteral(", +") + QString::number(relocated) +
                QStringLiteral(" relocated to correct folder");
    return line + QLatin1Char('.');
}

// `side` names the step: "Calendar" or "Reminders".
std::optional<QString> writeWarning(const QString &side, int unwritten,
                                    const std::optional<QString> &reason)
{
    // No warning at all when everything was written, since the presence of a text is what marks
    // the run. A missing reason leaves the text ending after the colon.
    if (unwritten == 0)
        return std::nullopt;
    return side + QStringLiteral(": ") + QString::number(unwritten) +
           QStringLiteral(" change(s) could not be written: ") + reason.value_or(QString());
}

} // namespace

// The members are references, so the services, the booking moments and the clock must outlive this
// object; the Collaborators struct itself need not.
StorePhases::StorePhases(Collaborators collaborators)
    : m_calendarSyncService(collaborators.calendarSyncService)
    , m_reminderSyncService(collaborators.reminderSyncService)
    , m_bookingMoments(collaborators.bookingMoments)
    , m_clock(collaborators.clock)
{}

// The parameters are taken by value because the coroutine suspends: references could dangle by the
// time it resumes. For the same reason appState is a QPointer and is tested again after waits, as
// the window's state can go meanwhile.
QCoro::Task<StorePhases::CalendarPhaseResult>
StorePhases::runCalendarPhase(QList<Session> sessions, QList<Session> classifiedReservations,
                              bool reservationsFetched, QString gymTZ, RunSettings settings,
                              QPointer<AppStore> appState, RunContext context)
{
    if (!appState)
        throw CancellationError();
    appState->setSyncPhaseLabel(QStringLiteral("Syncing Calendar…"));
    CalendarSyncService &service = m_calendarSyncService;
    co_await service.readAhead();
    // Waiting after the read, not before it, also covers a booking that came near while the read
    // was running.
    co_await m_bookingMoments.clear(BookingMoments::deferrableMargin);
    if (!appState)
        throw CancellationError();
    // A Stop pressed while the folder was read ends the step before it writes anything.
    context.cancellation.throwIfCancelled();
    service.setPreferredAccountId(settings->calendarAccountId);

    // The time is taken after the waits above, so a session that ended during them counts as
    // played.
    const qint64 nowSeconds = m_clock.now().toSecsSinceEpoch();
    QList<Session> played;
    QSet<QString> playedIds;
    for (const Session &reservation : classifiedReservations) {
        // Timestamps are in milliseconds and the clock value in seconds. The comparison is strict:
        // a session ending in the current second is not yet played. The ids go to the sync, the
        // sessions themselves to the healing step.
        if (reservation.booked && reservation.endTimestamp / 1000 < nowSeconds) {
            played.append(reservation);
            playedIds.insert(reservation.id);
        }
    }
    const CalendarSyncService::SyncOptions options =
        calendarOptions(*settings, gymTZ, playedIds, reservationsFetched);

    std::optional<CalendarSyncService::SyncResult> sync;
    try {
        sync = co_await service.syncInBackground(sessions, options, context);
    } catch (...) {
        // Whatever the sync throws lands here, a cancellation included, so a caller that treats
        // causes differently has to look inside PhaseFailure. Both branches throw, which is why
        // sync surely holds a value further down.
        const std::exception_ptr failure = std::current_exception();
        if (isNoPermission(failure))
            throw;
        throw PhaseFailure(failure, calendarChanges(service));
    }

    // Healing and refiling are operations of their own: the window gets a turn before each, and
    // a booking's request that is due soon leaves first.
    co_await m_bookingMoments.clear(BookingMoments::deferrableMargin);
    co_await yieldAfterCalendarStep(appState);
    const int healed = healPlayed(played, gymTZ, *settings, context);
    co_await yieldAfterCalendarStep(appState);
    const int relocated = refile(*settings, context);

    // The lists are read again only now, after healing and refiling, so that changes the service
    // recorded during those steps are part of the undo too.
    CalendarPhaseResult result;
    result.deletedSnapshots = service.recentlyDeletedPastEvents();
    result.createdEventIds = service.recentlyCreatedEventIds();
    result.updatedSnapshots = service.recentlyUpdatedEventSnapshots();
    result.summaryLine = calendarSummary(*sync, healed, relocated);
    result.writeWarning =
        writeWarning(QStringLiteral("Calendar"), sync->unwritten, sync->writeError);
    result.detailLines = clubDetails(sync->details, sync->detailClubs);
    // These lines cover the step as a whole, so their club stays empty.
    if (healed >= 1)
        result.detailLines.append({QString(), QStringLiteral("+ Re-added or relocated ") +
                                                  QString::number(healed) +
                                                  QStringLiteral(" played session event(s) in "
                                                                 "Calendar")});
    if (relocated >= 1)
        result.detailLines.append(
            {QString(), QStringLiteral("+ Relocated ") + QString::number(relocated) +
                            QStringLiteral(" older event(s) into their correct location folder")});
    co_return result;
}

QCoro::Task<> StorePhases::yieldAfterCalendarStep(QPointer<AppStore> appState)
{
    const std::chrono::milliseconds noTime(0);
    const CancellationToken uncancelled = CancellationToken::none();
    // The sleep of zero length gets a token that is never cancelled: a Stop does not end the phase
    // at this point, only the loss of the window's state does.
    co_await sleepFor(noTime, uncancelled);
    // What the sync already wrote stays in the entry's undo lists.
    if (!appState)
        throw PhaseFailure(std::make_exception_ptr(CancellationError()),
                           calendarChanges(m_calendarSyncService));
}

// Gets the same zone, title format, home location and grouping as the sync before it, so both
// steps work from the same settings. Without played sessions the service is not called.
int StorePhases::healPlayed(const QList<Session> &played, const QString &gymTZ,
                            const BotConfigValues &config, const RunContext &context)
{
    if (played.isEmpty())
        return 0;
    CalendarSyncService::HealOptions heal;
    heal.gymTimezone = gymTZ;
    heal.titleFormat = config.titleFormat;
    heal.homeLocation = config.homeLocation;
    heal.groupByLocation = config.groupCalendarsByLocation;
    heal.removePastEvents = config.removePastCalendarEvents;
    return bestEffort(
        [&] { return m_calendarSyncService.healPlayedSessions(played, heal, context); });
}

// Called whether or not grouping by location is on; the setting is passed along for the service to
// act on.
int StorePhases::refile(const BotConfigValues &config, const RunContext &context)
{
    return bestEffort([&] {
        return m_calendarSyncService.reconcileEventCalendars(config.groupCalendarsByLocation,
                                                             context);
    });
}

// The operation runs before this returns, so the callers' lambdas may capture locals by reference.
// Only exceptions derived from std::exception are swallowed; others still leave the phase.
int StorePhases::bestEffort(const std::function<int()> &operation)
{
    try {
        return operation();
    } catch (const std::exception &) {
        // Healing and refiling are extras of the phase: a failure counts as nothing done.
        return 0;
    }
}

// Lines without a partner are dropped: three details and two clubs give two lines.
QList<SyncDetail> StorePhases::clubDetails(const QStringList &details, const QStringList &clubs)
{
    QList<SyncDetail> lines;
    const qsizetype count = std::min(details.size(), clubs.size());
    for (qsizetype index = 0; index < count; ++index)
        lines.append({clubs[index], details[index]});
    return lines;
}

// An exception_ptr can only be examined by throwing it again. The pointer must not be null, which
// is why the reminder phase tests its failure first. Both error types are handled because both
// phases ask here.
bool StorePhases::isNoPermission(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CalendarError &calendarError) {
        return calendarError.kind() == CalendarError::Kind::noPermission;
    } catch (const ReminderError &reminderError) {
        return reminderError.kind() == ReminderError::Kind::noPermission;
    } catch (...) {
        return false;
    }
}

QCoro::Task<StorePhases::ReminderPhaseResult>
StorePhases::runReminderPhase(QList<Session> sessions, QSet<QString> outOfRatingRangeIds,
                              QString gymTZ, RunSettings settings, QPointer<AppStore> appState,
                              RunContext context)
{
    co_await m_bookingMoments.clear(BookingMoments::deferrableMargin);
    // The wait above may have outlasted the window's state, so the label is set only after this
    // test.
    if (!appState)
        throw CancellationError();
    appState->setSyncPhaseLabel(QStringLiteral("Adding Reminders…"));
    ReminderSyncService::SyncOptions options = ReminderSyncSettings::options(*settings, gymTZ);
    options.outOfRatingRangeIds = outOfRatingRangeIds;
    options.dryRun = false;

    ReminderSyncService &service = m_reminderSyncService;
    std::optional<ReminderSyncService::SyncResult> sync;
    // The failure is kept rather than handled in the catch block, so that one set of reads below
    // serves success and failure alike.
    std::exception_ptr failure;
    try {
        sync = co_await service.sync(sessions, options, context);
    } catch (...) {
        failure = std::current_exception();
    }
    // The lists are read right after the answer, before anything else can run on the service.
    ReminderPhaseResult result;
    result.deletedSnapshots = service.recentlyDeletedReminders();
    result.createdReminderIds = service.recentlyCreatedReminderIds();
    result.updatedSnapshots = service.recentlyUpdatedReminderSnapshots();
    result.completedSessionIds = service.recentlyCompletedSessionIds();
    if (failure) {
        // Here the lists just read are discarded and the original error goes on unwrapped, as in
        // the calendar phase.
        if (isNoPermission(failure))
            std::rethrow_exception(failure);
        LogUndoPayload gathered;
        gathered.reminderSnapshots = result.deletedSnapshots;
        gathered.reminderItemIdsToDelete = result.createdReminderIds;
        gathered.reminderUpdateSnapshots = result.updatedSnapshots;
        gathered.completedSessionIds = result.completedSessionIds;
        throw PhaseFailure(failure, gathered);
    }
    // Reached only without a failure, so sync holds a value.
    result.summaryLine = QStringLiteral("🔔 Reminders: +") + QString::number(sync->created) +
                         QStringLiteral(" created, ✓") + QString::number(sync->updated) +
                         QStringLiteral(" updated, ✗") + QString::number(sync->deleted) +
                         QStringLiteral(" deleted.");
    result.writeWarning =
        writeWarning(QStringLiteral("Reminders"), sync->unwritten, sync->writeError);
    result.detailLines = clubDetails(sync->details, sync->detailClubs);
    co_return result;
}
