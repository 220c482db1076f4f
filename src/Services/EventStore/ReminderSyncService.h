#pragma once

#include "Models/Session.h"
#include "Platform/RunContext.h"
#include "SessionClassifier/BookedReminderAction.h"
#include "SessionClassifier/ConflictReminderAction.h"
#include "SessionClassifier/RememberedTitle.h"
#include "SessionClassifier/TitleFormatConfig.h"
#include "SessionClassifier/TitleParts.h"
#include "Stores/ReminderSnapshot.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

class Clock;
class ReminderEventService;
struct StoreAlarm;
struct StoreCalendar;
struct StoreReminder;
struct StoreSource;

// Keeps one "Book: …" reminder per unbooked session the member may want, due a few minutes before
// its booking opens, and the maintenance and undo operations on the program's reminders. Saves and
// removals are staged in the store and one commit ends each operation; an operation that fails
// after staging drops its stage, so no later commit writes changes that have no entry. Used from
// the main thread only; the store answers its fetches without suspending, so operations never
// interleave. Errors: ReminderError and the store's own errors.
class ReminderSyncService
{
public:
    struct SyncOptions
    {
        int lookAheadDays = 0;
        int offsetMinutes = 0;
        BookedReminderAction bookedReminderAction = BookedReminderAction::markComplete;
        ConflictReminderAction conflictReminderAction = ConflictReminderAction::deleteReminder;
        TitleFormatConfig titleFormat = TitleFormatConfig::defaultFormat();
        // IANA id, for sessions whose club is not in the club table.
        QString gymTimezone;
        QString homeLocation;
        bool groupByLocation = false;
        QSet<QString> outOfRatingRangeIds;
        // Decide and report only; missing lists are still made.
        bool dryRun = false;
        // Off for the sync a booking starts: only the given sessions are processed.
        bool sweep = true;
    };

    struct SyncResult
    {
        int created = 0;
        int updated = 0;
        int deleted = 0;
        QStringList details;
        // The club of each line of `details`, entry for entry.
        QStringList detailClubs;
        QString currentClub;
        // Changes the store refused to write, and the first reason it gave.
        int unwritten = 0;
        std::optional<QString> writeError;

        bool operator==(const SyncResult &) const = default;
    };

    struct DeletedReminders
    {
        int count = 0;
        QList<ReminderSnapshot> snapshots;

        bool operator==(const DeletedReminders &) const = default;
    };

    explicit ReminderSyncService(ReminderEventService &store, const Clock &clock);
    ~ReminderSyncService();
    ReminderSyncService(const ReminderSyncService &) = delete;
    ReminderSyncService &operator=(const ReminderSyncService &) = delete;

    // The store it reads and writes; the calendar sync of the same folder shares it.
    const ReminderEventService &store() const { return m_store; }

    QCoro::Task<SyncResult> sync(QList<Session> sessions, SyncOptions options,
                                 RunContext context = {});
    QCoro::Task<StoreCalendar> getOrCreateList(QString clubName);
    QList<StoreCalendar> allPickleballLists() const;
    // Session id → the program's reminder in that list; a later one with the same id wins.
    QCoro::Task<QHash<QString, StoreReminder>> fetchExistingReminders(StoreCalendar list);
    // `reminderLists` tells which sources already hold a list.
    static std::optional<StoreSource> bestReminderSource(const QList<StoreSource> &sources,
                                                         const QList<StoreCalendar> &reminderLists);

    QCoro::Task<QSet<QString>> completedSessionIds();
    // Reads the session's reminder alone when an earlier call learnt where it is and it is still
    // there, else every list once more.
    QCoro::Task<> markCompleted(QString sessionId);

    const QList<ReminderSnapshot> &recentlyDeletedReminders() const;
    const QStringList &recentlyCreatedReminderIds() const;
    const QList<ReminderSnapshot> &recentlyUpdatedReminderSnapshots() const;
    const QStringList &recentlyCompletedSessionIds() const;

    // Returns the identifiers of the re-created reminders.
    QCoro::Task<QStringList> restoreReminderSnapshots(QList<ReminderSnapshot> snapshots);
    // Returns the values replaced.
    QCoro::Task<QList<ReminderSnapshot>>
    restoreReminderUpdateSnapshots(QList<ReminderSnapshot> snapshots);
    QCoro::Task<std::optional<StoreReminder>> findReminder(QString sessionId);
    // Returns the identifiers of the reminders changed.
    QCoro::Task<QStringList> uncompleteReminders(QStringList sessionIds);
    QCoro::Task<> deleteReminders(QStringList identifiers);
    // Returns the number removed; `recentlyDeletedReminders` then holds their snapshots.
    QCoro::Task<int> clearAllPickleballReminders(bool includeCompleted);
    // The snapshots come back too, for the entry of the club's removal.
    QCoro::Task<DeletedReminders> deleteAllReminders(QString forClubName);

private:
    struct Run;
    // A session in the window, as the run processes it.
    struct Candidate;
    // A remembered title with the session it belongs to.
    struct SessionTitle
    {
        // Into the ids of the sync that built or last took it over.
        QStringView sessionId;
        RememberedTitle kept;
    };

    // Where markCompleted found a session's reminder.
    struct KnownReminder
    {
        QString identifier;
        QString listId;
    };

    QCoro::Task<std::optional<StoreReminder>> knownReminder(QString sessionId);
    // Learns where every session's reminder is, as markCompleted looks for one: the first list
    // that holds it, in that list the last one. Returns the given session's.
    QCoro::Task<std::optional<StoreReminder>> learnReminders(QString sessionId);
    void clearUndoLists();
    static QString clubNameForList(Run &run, const Session &session);
    static bool conflictsWithBooked(const Run &run, const Session &session);
    static QString logLabel(Run &run, const Session &session);
    void processSession(Run &run, const Candidate &candidate, const StoreCalendar &list);
    void settle(Run &run, const Session &session, StoreReminder reminder, const StoreCalendar &list,
                bool deleteIt, const QString &deletedReason, const QString &completedReason);
    void processOrdinary(Run &run, const Candidate &candidate, const StoreCalendar &list);
    void sweepStale(Run &run);

    std::optional<StoreReminder> upsertReminder(const Run &run, const Session &session,
                                                const StoreCalendar &list,
                                                const StoreReminder *existing, const QString &title,
                                                const QDateTime &dueDate,
                                                const QString &gymTimezone);
    static QList<StoreAlarm> movedAlarms(const QList<StoreAlarm> &alarms,
                                         const std::optional<QDateTime> &oldDue,
                                         const QDateTime &dueDate);
    static ReminderSnapshot snapshot(const StoreReminder &reminder,
                                     const std::optional<QString> &listTitle);
    static std::optional<QString> formatReminderUpdateDetail(const StoreReminder &existing,
                                                             const QString &expectedTitle,
                                                             const QDateTime &dueDate,
                                                             const QString &tz);
    static std::optional<QDateTime> reportedAlarm(const StoreReminder &reminder,
                                                  const QString &zone);

    bool writeRecorded(Run &run, const StoreReminder &before, StoreReminder after);
    bool stageSave(const Run &run, StoreReminder &reminder);
    bool stageRemove(const Run &run, const StoreReminder &reminder);
    // False when the store refused the change; the refusal is logged, and counted in `failures`
    // when given.
    bool saveUncommitted(StoreReminder &reminder, const std::optional<QString> &runId,
                         SyncResult *failures = nullptr);
    bool removeUncommitted(const StoreReminder &reminder, const std::optional<QString> &runId,
                           SyncResult *failures = nullptr);
    QList<ReminderSnapshot> removeProgramReminders(const QList<StoreReminder> &reminders,
                                                   const StoreCalendar &list);
    static std::optional<QString> listTitleOf(const StoreReminder &reminder,
                                              const QList<StoreCalendar> &lists);
    void commitOrReset();
    // Valid until the next call; `entry` is the session's position in the run.
    const QString &reminderTitle(Run &run, qsizetype entry, TitleParts parts);

    ReminderEventService &m_store;
    const Clock &m_clock;
    QList<ReminderSnapshot> m_recentlyDeletedReminders;
    QStringList m_recentlyCreatedReminderIds;
    QList<ReminderSnapshot> m_recentlyUpdatedReminderSnapshots;
    QStringList m_recentlyCompletedSessionIds;
    // The titles of the last sync, in the order it asked for them.
    std::vector<SessionTitle> m_titles;
    // The ids they view, end to end.
    QString m_titleSessionIds;
    // By session id.
    QHash<QString, KnownReminder> m_knownReminders;
};
