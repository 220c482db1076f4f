#pragma once

#include "Models/Session.h"
#include "Platform/EventStore/CalendarAccount.h"
#include "Platform/RunContext.h"
#include "SessionClassifier/RememberedTitle.h"
#include "SessionClassifier/TitleFormatConfig.h"
#include "SessionClassifier/TitleParts.h"
#include "Stores/CalendarEventSnapshot.h"

#include <QCoroTask>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class CalendarEventService;
class Clock;
class UserDefaults;
struct StoreCalendar;
struct StoreEvent;

// Keeps one calendar event per booked session in the program's calendars ("Pickleball @ " + club,
// or "Pickleball"), removes the events that no longer belong there, moves them between accounts,
// and replays undo data. Used from the main thread only. Store calls are synchronous, so every
// operation runs whole before any other starts. Each event save and removal is written at once,
// except in a sync's pass over the booked sessions, moves and delete-alls, which write theirs in
// batches that land whole or not at all; an operation that fails part way keeps in the undo lists
// what it wrote before the failure.
// Errors: CalendarError and the store's own errors.
class CalendarSyncService
{
public:
    static inline const QString notePrefix = QStringLiteral("vc-session-id:");

    struct SyncOptions
    {
        // IANA id, for sessions whose club is not in the club table.
        QString gymTimezone;
        TitleFormatConfig titleFormat = TitleFormatConfig::defaultFormat();
        bool removePastEvents = false;
        // Count and report without writing events; a missing club calendar is still made.
        bool dryRun = false;
        QString homeLocation;
        bool groupByLocation = false;
        // Sessions the member held that have already ended.
        QSet<QString> playedIds;
        // Without the member's reservations no event is removed as unbooked or cancelled.
        bool reservationsFetched = false;
    };

    struct SyncResult
    {
        int created = 0;
        int updated = 0;
        int deleted = 0;
        QStringList details;
        // The club label of each line of `details`, entry for entry.
        QStringList detailClubs;
        QString currentClub;
        // Changes the store refused to write, and the first reason it gave.
        int unwritten = 0;
        std::optional<QString> writeError;

        void noteUnwritten(const QString &reason)
        {
            ++unwritten;
            if (!writeError)
                writeError = reason;
        }

        bool operator==(const SyncResult &) const = default;
    };

    struct HealOptions
    {
        QString gymTimezone;
        TitleFormatConfig titleFormat = TitleFormatConfig::defaultFormat();
        QString homeLocation;
        bool groupByLocation = false;
        // While past events are removed at every sync, healing re-creates none: it would bring
        // back, without alarms or notes, what the same sync has just removed.
        bool removePastEvents = false;
    };

    CalendarSyncService(CalendarEventService &store, UserDefaults &historyDefaults,
                        const Clock &clock);
    ~CalendarSyncService();
    CalendarSyncService(const CalendarSyncService &) = delete;
    CalendarSyncService &operator=(const CalendarSyncService &) = delete;

    // The store it reads and writes; the reminder sync of the same folder shares it.
    const CalendarEventService &store() const { return m_store; }

    const std::optional<QString> &preferredAccountId() const { return m_preferredAccountId; }
    void setPreferredAccountId(std::optional<QString> accountId);
    QList<CalendarAccount> availableAccounts() const;
    std::optional<QString> targetAccountId() const;

    // Program events in program calendars of other accounts (or of no known account).
    int countEventsOutside(const QString &accountId) const;
    // Returns the number of events refiled.
    int moveEvents(const QString &toAccountId, bool groupByLocation, const QString &homeLocation,
                   RunContext context = {});

    // The undo lists of the last sync, with what healing and refiling added.
    const QList<CalendarEventSnapshot> &recentlyDeletedPastEvents() const
    {
        return m_recentlyDeletedPastEvents;
    }
    const QStringList &recentlyCreatedEventIds() const { return m_recentlyCreatedEventIds; }
    const QList<CalendarEventSnapshot> &recentlyUpdatedEventSnapshots() const
    {
        return m_recentlyUpdatedEventSnapshots;
    }

    // Returns the identifiers of the re-created events.
    QStringList restoreCalendarSnapshots(const QList<CalendarEventSnapshot> &snapshots,
                                         RunContext context = {});
    // Returns the values replaced.
    QList<CalendarEventSnapshot>
    restoreCalendarUpdateSnapshots(const QList<CalendarEventSnapshot> &snapshots,
                                   RunContext context = {});
    void deleteCalendarEvents(const QStringList &identifiers, RunContext context = {});
    // Returns the number of events re-created or moved.
    int healPlayedSessions(const QList<Session> &sessions, const HealOptions &options,
                           RunContext context = {});
    // Returns the number of events refiled.
    int reconcileEventCalendars(bool groupByLocation, RunContext context = {});
    // Reads the calendar folder off the GUI thread when nothing has read it yet, so that the
    // first sync after a start blocks the event loop no longer than a later one.
    QCoro::Task<> readAhead();
    SyncResult sync(const QList<Session> &sessions, const SyncOptions &options,
                    RunContext context = {});
    // The same, with the pass's saves written in one commit off the GUI thread: the event loop
    // runs while the files are written, and the store shows none of them until all are.
    QCoro::Task<SyncResult> syncInBackground(QList<Session> sessions, SyncOptions options,
                                             RunContext context = {});
    // Returns the number removed; `recentlyDeletedPastEvents` then holds their snapshots.
    int clearAllPickleballEvents(bool includePast);

    // The session id written after the marker in an event's notes.
    static std::optional<QString> extractNoteId(const std::optional<QString> &notes);

private:
    struct SyncRun;
    struct RefileRun;
    struct PendingRefile;
    struct PendingRemoval;
    struct PendingSave;
    struct ExistingEvents;
    struct PassState;

    void requireAccess() const;
    QList<StoreCalendar> allPickleballCalendars() const;
    QList<StoreEvent> appEvents(const QList<StoreCalendar> &calendars, const QDateTime &from,
                                const QDateTime &to) const;
    StoreCalendar getOrCreateCalendar(const QString &clubName,
                                      const std::optional<QString> &accountId);
    // The same over calendars already read; a calendar it makes joins them.
    StoreCalendar getOrCreateCalendar(const QString &clubName,
                                      const std::optional<QString> &accountId,
                                      QList<StoreCalendar> &known);
    std::optional<StoreCalendar> calendarTitled(const QString &title,
                                                const std::optional<QString> &targetId) const;
    bool isCrossAccount(const StoreEvent &event, const StoreCalendar &calendar) const;
    // The copy, or none when the store refused it.
    std::optional<StoreEvent> copyEvent(const StoreEvent &event, const StoreCalendar &calendar,
                                        const RunContext &context);
    StoreEvent copyOf(const StoreEvent &event, const StoreCalendar &calendar) const;
    bool calendarIsEmpty(const StoreCalendar &calendar) const;
    // The events of the program's calendars that name one of the sessions, by session id, in the
    // store's order; read once over the span of all of them.
    QHash<QString, QList<StoreEvent>> eventsOfSessions(const QList<StoreCalendar> &calendars,
                                                       const QList<Session> &sessions) const;
    ExistingEvents fetchExistingEvents(const QList<StoreCalendar> &calendars,
                                       const QList<Session> &sessions) const;
    std::optional<StoreEvent> findEvent(const QString &sessionId) const;
    CalendarEventSnapshot snapshot(const StoreEvent &event, const QString &missingTitle) const;
    // False when the store refused the save; the refusal is logged, and counted in `failures`
    // when given.
    bool saveEvent(StoreEvent &event, const RunContext &context, SyncResult *failures = nullptr);

    // A sync is these two steps around the commit of the pass's saves.
    void beginSync(SyncRun &run);
    void finishSync(SyncRun &run);
    // The steps of finishSync, each reading the calendars afresh and writing at once.
    void sweepUnbookedSessions(SyncRun &run);
    void sweepPriorDays(SyncRun &run, const QDateTime &now);
    void sweepToday(SyncRun &run, const QDateTime &now);
    // Clears the undo lists and reads the events the pass compares with.
    void prepareSync(SyncRun &run);
    // Forgets what an interrupted pass worked out, so that it can start again.
    static void restartPass(SyncRun &run);
    void passOverBookedSessions(SyncRun &run);
    PassState startPass(const SyncRun &run) const;
    void passOver(SyncRun &run, PassState &pass, const Session &session);
    void endPass(SyncRun &run);
    QString eventTitle(SyncRun &run, const QString &sessionId, const TitleParts &parts) const;
    void stageSave(SyncRun &run, PendingSave pending);
    // Stages the saves the pass has worked out so far.
    void stagePlanned(SyncRun &run);
    void commitSaves(SyncRun &run);
    // Counts a committed batch, or writes it again one event at a time when the store refused it.
    void takeCommitted(SyncRun &run, const QList<PendingSave> &batch,
                       const std::optional<QString> &refusal);
    void countSave(SyncRun &run, const PendingSave &pending);
    void sweepUnbooked(SyncRun &run, const QList<StoreEvent> &events, const QString &suffix,
                       std::optional<bool> forceEnded);
    // A session seen booked and never noticed cancelled: its ended event stays.
    bool bookedUntilItEnded(SyncRun &run, const QString &sessionId) const;
    void removePastEvents(SyncRun &run, const QList<StoreCalendar> &calendars);
    void removeForSweep(SyncRun &run, const StoreEvent &event, const QString &suffix);
    QString logTitle(const SyncRun &run, const StoreEvent &event) const;
    void refile(RefileRun &run, const StoreEvent &event, const StoreCalendar &source);
    void stageRefile(const PendingRefile &pending);
    void commitRefiles(RefileRun &run);
    // The old way, each change written at once, for a batch the store would not take whole.
    void refileAtOnce(RefileRun &run, const PendingRefile &pending);
    void countRefile(RefileRun &run, const PendingRefile &pending);
    void commitRemovals(QList<PendingRemoval> &batch);

    CalendarEventService &m_store;
    UserDefaults &m_historyDefaults;
    const Clock &m_clock;
    std::optional<QString> m_preferredAccountId;
    QList<CalendarEventSnapshot> m_recentlyDeletedPastEvents;
    QStringList m_recentlyCreatedEventIds;
    QList<CalendarEventSnapshot> m_recentlyUpdatedEventSnapshots;
    // The event titles of the last sync by session id.
    QHash<QString, RememberedTitle> m_titles;
};
