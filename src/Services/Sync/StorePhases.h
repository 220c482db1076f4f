#pragma once

#include "Models/Session.h"
#include "Platform/RunContext.h"
#include "Services/EventStore/SyncDetail.h"
#include "Stores/BotConfigValues.h"
#include "Stores/CalendarEventSnapshot.h"
#include "Stores/LogUndoPayload.h"
#include "Stores/ReminderSnapshot.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

class AppStore;
class BookingMoments;
class CalendarSyncService;
class Clock;
class ReminderSyncService;

// The two store phases of a sync: the fetched sessions written as calendar events and as
// reminders, each with its entry line, its detail lines and what it changed, for the entry's undo.
// Each part waits while a booking is near, so that the thread is free at its moment. Main thread
// only.
class StorePhases
{
public:
    struct Collaborators
    {
        CalendarSyncService &calendarSyncService;
        ReminderSyncService &reminderSyncService;
        BookingMoments &bookingMoments;
        const Clock &clock;
    };

    struct CalendarPhaseResult
    {
        QString summaryLine;
        // Changes the store did not write, and why: the run then ends with warnings.
        std::optional<QString> writeWarning;
        QList<SyncDetail> detailLines;
        QList<CalendarEventSnapshot> deletedSnapshots;
        QStringList createdEventIds;
        QList<CalendarEventSnapshot> updatedSnapshots;
    };

    struct ReminderPhaseResult
    {
        QString summaryLine;
        // Changes the store did not write, and why: the run then ends with warnings.
        std::optional<QString> writeWarning;
        QList<SyncDetail> detailLines;
        QList<ReminderSnapshot> deletedSnapshots;
        QStringList createdReminderIds;
        QList<ReminderSnapshot> updatedSnapshots;
        QStringList completedSessionIds;
    };

    // What a store phase changed before it failed, so the entry can still undo it.
    class PhaseFailure : public std::exception
    {
    public:
        PhaseFailure(std::exception_ptr failure, LogUndoPayload lists)
            : cause(std::move(failure))
            , gathered(std::move(lists))
        {}
        const char *what() const noexcept override { return "store phase failed"; }

        std::exception_ptr cause;
        LogUndoPayload gathered;
    };

    explicit StorePhases(Collaborators collaborators);

    QCoro::Task<CalendarPhaseResult>
    runCalendarPhase(QList<Session> sessions, QList<Session> classifiedReservations,
                     bool reservationsFetched, QString gymTZ, RunSettings settings,
                     QPointer<AppStore> appState, RunContext context);
    QCoro::Task<ReminderPhaseResult>
    runReminderPhase(QList<Session> sessions, QSet<QString> outOfRatingRangeIds, QString gymTZ,
                     RunSettings settings, QPointer<AppStore> appState, RunContext context);

    // Each line paired with the club of the same index, as many as the shorter list.
    static QList<SyncDetail> clubDetails(const QStringList &details, const QStringList &clubs);
    // A missing store permission ends a phase before it touched its change lists.
    static bool isNoPermission(std::exception_ptr error);

private:
    // Re-adds the events of played sessions; refiling events into their location's calendar
    // follows. Neither fails the phase.
    // One turn of the event loop; throws when the window's state went meanwhile.
    QCoro::Task<> yieldAfterCalendarStep(QPointer<AppStore> appState);
    int healPlayed(const QList<Session> &played, const QString &gymTZ,
                   const BotConfigValues &config, const RunContext &context);
    int refile(const BotConfigValues &config, const RunContext &context);
    static int bestEffort(const std::function<int()> &operation);

    CalendarSyncService &m_calendarSyncService;
    ReminderSyncService &m_reminderSyncService;
    BookingMoments &m_bookingMoments;
    const Clock &m_clock;
};
