/*
 * Brings the reminders in the program's lists into line with the sessions it is given, matching
 * the two by the session id written in a reminder's notes. A sync reads sessions and lists into a
 * `Run`, handles each session in the look-ahead window, sweeps the reminders left over and then
 * commits everything at once. Changes are staged in the store first, and a failure resets the
 * store so that none of them lingers. What was staged is noted in the undo lists, whose snapshots
 * and ids the restoring methods take back. The coroutines give up control at their awaits, so the
 * store and the members may change there.
 */
#include "Services/EventStore/ReminderSyncService.h"

#include "Models/Club.h"
#include "Platform/AsyncSleep.h"
#include "Platform/CancellationToken.h"
#include "Platform/Clock.h"
#include "Platform/EventStore/EventStore.h"
#include "Platform/EventStore/EventStoreError.h"
#include "Platform/EventStore/ReminderEventService.h"
#include "Platform/FileTaggedLog.h"
#include "Platform/IcuDateTime.h"
#include "Services/EventStore/EventKitNaming.h"
#include "Services/EventStore/ReminderError.h"
#include "Services/EventStore/SyncLogService.h"
#include "SessionClassifier/ReminderNotes.h"
#include "SessionClassifier/SessionTitleFormatter.h"
#include "SessionClassifier/SessionType.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Counts each refusal but keeps the reason of the first alone: three refusals leave a count of 3
// and the first text. A null `failures` means that the caller keeps no tally.
void noteUnwritten(ReminderSyncService::SyncResult *failures, const QString &reason)
{
    if (!failures)
        return;
    ++failures->unwritten;
    if (!failures->writeError)
        failures->writeError = reason;
}

const QString dryRunPrefix = QStringLiteral("[DRY RUN] ");
const QString notesPattern = QStringLiteral("EEE M/d h:mm a");
const QString updateLinePattern = QStringLiteral("MMM d, h:mm a");
// How far an alarm may lie from a due moment and still stand for it. An alarm exactly 60 seconds
// off is near enough for `hasAlarmNear` to leave a reminder alone, while `movedAlarms` takes only
// less than 60 seconds as the same moment.
constexpr qint64 alarmToleranceSeconds = 60;
constexpr qint64 secondsPerDay = 86'400;
// How many items ahead a long walk starts loading what it will read of an item.
constexpr qsizetype loadAhead = 8;
// How often the sync reads the lists before it writes: a first read followed by a turn of the
// window, then, should the lists change in that turn, a second read in the same turn as the writes.
constexpr int readsBeforeWriting = 2;

// The texts and alarms of thousands of sessions and reminders lie scattered over memory: a walk
// over them starts loading an item's parts some steps before it reaches the item, so that the
// loads overlap instead of each waiting on memory in turn.
template<typename Parts>
void startLoading(const Parts &parts)
{
    // `constData` reads the pointer without detaching shared data. The prefetch is a hint that
    // changes no result, so a walk gives the same outcome without it.
    __builtin_prefetch(parts.constData());
}

// A reminder whose list is unknown gets the same empty label as one in the "Pickleball" list.
QString clubOfListTitle(const std::optional<QString> &title)
{
    return title ? EventKitNaming::clubLabel(*title) : QString();
}

// Titles must match exactly, case included. When several lists share a title the first one wins,
// so the order of `lists` matters.
std::optional<StoreCalendar> listTitled(const QList<StoreCalendar> &lists, const QString &title)
{
    const auto found = std::find_if(lists.cbegin(), lists.cend(),
                                    [&](const StoreCalendar &list) { return list.title == title; });
    return found == lists.cend() ? std::nullopt : std::optional(*found);
}

QList<StoreCalendar> only(const StoreCalendar &list)
{
    return {list};
}

// The order of the two moments does not matter: an alarm 30 seconds before the due moment and one
// 30 seconds after it are both 30 apart.
qint64 secondsApart(const QDateTime &a, const QDateTime &b)
{
    return std::llabs(a.secsTo(b));
}

// Unset alarms and location alarms never count as the program's booking alert.
bool isPlainAbsolute(const StoreAlarm &alarm)
{
    return alarm.absoluteDate && !alarm.hasStructuredLocation;
}

// The club's own zone comes first, provided ICU knows it. `gymTimezone` stands in for a club that
// is not in the table or has an unusable zone, and is passed on without a check.
QString sessionZone(const Session &session, const QString &gymTimezone)
{
    const std::optional<Club> club = Club::matching(session.location);
    if (club && IcuDateTime::isValidZone(club->timezone))
        return club->timezone;
    return gymTimezone;
}

TitleSession titleSession(const Session &session, const QString &zone)
{
    // A session type that cannot be read becomes `unknown` and does not stop the sync. For the
    // waitlist total and the free spots, the registration's figure is preferred, then the
    // reservation's, and the session's plain count comes last.
    return {
        .name = session.name,
        .sessionType =
            fromRawValue<SessionType>(session.sessionType).value_or(SessionType::unknown),
        .location = session.location,
        .clubId = session.clubId,
        .startDate = session.startDate(),
        .endDate = session.endDate(),
        .timeZone = zone,
        .waitlistPosition = session.waitlistPosition,
        .totalWaitlisted =
            session.registrationTotalWaitlisted
                ? session.registrationTotalWaitlisted
                : (session.reservationTotalWaitlisted ? session.reservationTotalWaitlisted
                                                      : session.waitlistCount),
        .remainingSpots =
            session.registrationRemainingSpots
                ? session.registrationRemainingSpots
                : (session.reservationRemainingSpots ? session.reservationRemainingSpots
                                                     : session.spotsRemaining),
        .totalSpots = session.registrationTotalSpots,
    };
}

// A session flagged as booked that also has a waitlist position does not count as booked. Its
// reminder is not settled as booked, and it blocks no other session as a conflict.
bool countsAsBooked(const Session &session)
{
    return session.booked && !session.waitlistPosition;
}

// Gives the home club's name in lower case, to be compared with the lower-case names of `clubOf`.
// The club table is asked first, ignoring the case of the location; a location it lacks gets the
// name that the title formatter makes of it.
QString homeClubName(const QString &homeLocation)
{
    for (const Club &club : Club::known()) {
        if (club.location.compare(homeLocation, Qt::CaseInsensitive) == 0)
            return club.name.toLower();
    }
    return SessionTitleFormatter::clubName(homeLocation).toLower();
}

// The zone is stored with the parts, so `dueMoment` later reads back the same instant whatever
// zone its caller works in. Nothing finer than a second is kept.
DateComponents dueComponents(const QDateTime &due, const QString &zone)
{
    const IcuDateTime::Components parts = IcuDateTime::components(due, zone);
    return {.year = parts.year,
            .month = parts.month,
            .day = parts.day,
            .hour = parts.hour,
            .minute = parts.minute,
            .second = parts.second,
            .timeZone = zone};
}

// The old due moment, read in the zone the caller works in when the components carry none.
std::optional<QDateTime> dueMoment(const StoreReminder &reminder, const QString &zone)
{
    if (!reminder.dueDateComponents)
        return std::nullopt;
    const DateComponents &due = *reminder.dueDateComponents;
    // Without a full date there is no moment to compare with. A missing time of day is no
    // obstacle: a date with no hour, minute or second is read as 00:00:00 of that day.
    if (!due.year || !due.month || !due.day)
        return std::nullopt;
    return IcuDateTime::instant({.year = *due.year,
                                 .month = *due.month,
                                 .day = *due.day,
                                 .hour = due.hour.value_or(0),
                                 .minute = due.minute.value_or(0),
                                 .second = due.second.value_or(0)},
                                due.timeZone.value_or(zone));
}

// The booked sessions by start, each position with the two latest ends of different sessions
// up to it: whether a session overlaps a booked one other than itself is then one binary search,
// not a pass over all of them.
class BookedSpans
{
public:
    // Keeps pointers to the ids inside `booked`, so that list must outlive this object and stay
    // unchanged. The run therefore fills `bookedSessions` completely before it builds the spans.
    explicit BookedSpans(const QList<Session> &booked)
    {
        std::vector<const Session *> byStart;
        byStart.reserve(size_t(booked.size()));
        for (const Session &session : booked)
            byStart.push_back(&session);
        // The order among equal starts has no effect on the answers: a query takes in either all
        // sessions with a given start or none of them.
        std::sort(byStart.begin(), byStart.end(), [](const Session *a, const Session *b) {
            return a->startTimestamp < b->startTimestamp;
        });
        // Carried along the sorted sessions and copied at each step, so `m_latest[i]` covers the
        // sessions 0 to i, whatever their lengths.
        Latest latest;
        for (const Session *session : byStart) {
            latest.add({session->endTimestamp, &session->id});
            m_starts.push_back(session->startTimestamp);
            m_latest.push_back(latest);
        }
    }

    // Two sessions overlap when each starts before the other ends. Take A from 100 to 200 and B
    // from 150 to 400. For a session from 300 to 350, both start before 350 and the latest end is
    // B's 400, and 300 < 400 means an overlap. A session from 400 to 500 only touches B and does
    // not overlap.
    bool overlapsOtherThan(const Session &session) const
    {
        const auto startingBefore =
            std::lower_bound(m_starts.cbegin(), m_starts.cend(), session.endTimestamp) -
            m_starts.cbegin();
        // No booked session starts before this one ends, so there is no position to look at; going
        // on would index below zero.
        if (startingBefore == 0)
            return false;
        const Latest &latest = m_latest[size_t(startingBefore - 1)];
        // The latest end may be the session's own, which is no conflict. With A from 100 to 200
        // and B from 150 to 400, asking for B itself skips its 400 and takes A's 200, and 150 <
        // 200 still finds the overlap with A.
        const End &other =
            latest.first.id && *latest.first.id != session.id ? latest.first : latest.second;
        // The id is null when the session itself is the only one that starts early enough.
        return other.id && session.startTimestamp < other.end;
    }

private:
    struct End
    {
        qint64 end = 0;
        const QString *id = nullptr;
    };
    // The latest end, and the latest of the sessions other than that one's.
    struct Latest
    {
        // `first` and `second` belong to different ids, and `second` never ends later than
        // `first`.
        End first;
        End second;

        // Adding A to 10, B to 20 and A to 30 leaves first as A 30 and second as B 20: the third
        // step pushes B down and thereby overwrites A's older end.
        void add(End given)
        {
            if (first.id && *first.id == *given.id) {
                // A repeated id only stretches its own end. Were it pushed down to `second` as
                // well, the session would hold both places and appear to conflict with itself.
                first.end = std::max(first.end, given.end);
            } else if (!first.id || given.end > first.end) {
                second = first;
                first = given;
            } else if (second.id && *second.id == *given.id) {
                second.end = std::max(second.end, given.end);
            } else if (!second.id || given.end > second.end) {
                second = given;
            }
        }
    };

    std::vector<qint64> m_starts;
    std::vector<Latest> m_latest;
};

// A reminder without a title counts as having an empty one, so the two are not told apart when
// deciding on a rewrite.
bool isTitled(const StoreReminder &reminder, const QString &title)
{
    return reminder.title ? *reminder.title == title : title.isEmpty();
}

// The reminder counts as unchanged when any plain alarm is within the tolerance of the due moment,
// so a member's alarm listed first does not make every sync rewrite it.
bool hasAlarmNear(const StoreReminder &reminder, const QDateTime &due)
{
    return std::any_of(reminder.alarms.cbegin(), reminder.alarms.cend(), [&](const auto &alarm) {
        return isPlainAbsolute(alarm) &&
               secondsApart(*alarm.absoluteDate, due) <= alarmToleranceSeconds;
    });
}

} // namespace

// All that one reading of the lists works with. Its entries point into its own strings, into
// `fetched` and into the session list held by `sync`, so none of these may change once entries
// refer to them.
struct ReminderSyncService::Run
{
    SyncOptions options;
    // Refused writes, tallied by steps that otherwise only read the run.
    mutable SyncResult refused;
    // Supplies the run id under which refused writes are logged.
    RunContext context;
    QString homeClubName;
    QList<Session> bookedSessions;
    // Set once `bookedSessions` is complete. `conflictsWithBooked` dereferences it without a
    // check, so no session may be processed before that.
    std::optional<BookedSpans> bookedSpans;
    // What the run knows of one session id.
    struct Entry
    {
        QStringView id;
        // The last session given with the id.
        const Session *input = nullptr;
        // Its program reminder; a later one of the same session replaces an earlier one.
        const StoreReminder *existing = nullptr;
        // A session given with the id lies in the window.
        bool relevant = false;
        // The title the last sync built for the session, until this run takes it over.
        SessionTitle *remembered = nullptr;
    };
    // The given sessions' ids end to end, so that looking an id up reads one small block and not
    // a string of each session.
    QString sessionIds;
    // The ids view `sessionIds` and the notes of the reminders held in `fetched`, both of which
    // outlive their use; entries by position, so nothing of a reminder is copied per lookup.
    QHash<QStringView, qsizetype> entryById;
    // Referred to by position rather than by pointer, because a new entry can move all the others.
    std::vector<Entry> entries;
    // One element per program list read. Growing the vector moves only the list handles, not the
    // reminders they hold, so the `existing` pointers stay valid.
    std::vector<QList<StoreReminder>> fetched;
    QString localeId = IcuDateTime::currentLocaleId();
    // The titles this run used, to be remembered for the next.
    std::vector<SessionTitle> titles;
    // Entries the sweep may reach, in the order the lists and their reminders came.
    std::vector<qsizetype> existingOrder;
    // List titles by list identifier, for the lists read and those found or made for a session.
    QHash<QString, QString> listTitles;
    // By the name that `clubNameForList` gives; the empty name stands for the base list.
    QHash<QString, StoreCalendar> listsByClub;
    QList<StoreCalendar> programLists;
    SyncResult result;

    // Zones by session location, so the club table and ICU are asked once per club.
    QHash<QString, QString> zonesByLocation;
    // Club names by session location, as the lists use them and in lower case for the titles.
    QHash<QString, std::pair<QString, QString>> clubsByLocation;
    // The club each list stands for, by list title.
    QHash<QString, QString> clubsByListTitle;

    QString prefix() const { return options.dryRun ? dryRunPrefix : QString(); }

    QDateTime dueFor(const QDateTime &opens) const
    {
        // With an offset of 10 minutes, a booking that opens at 12:00 is due at 11:50. The offset
        // is widened to 64 bits before the multiplication, so a large one cannot overflow an int.
        return opens.addSecs(-qint64(options.offsetMinutes) * 60);
    }

    QString zoneOf(const Session &session)
    {
        const auto known = zonesByLocation.constFind(session.location);
        if (known != zonesByLocation.cend())
            return *known;
        const QString zone = sessionZone(session, options.gymTimezone);
        zonesByLocation.insert(session.location, zone);
        return zone;
    }

    std::pair<QString, QString> clubOf(const Session &session)
    {
        auto known = clubsByLocation.constFind(session.location);
        if (known == clubsByLocation.cend()) {
            const QString club = SessionTitleFormatter::clubName(session.location);
            known = clubsByLocation.insert(session.location, {club, club.toLower()});
        }
        return *known;
    }

    QString clubOfList(const QString &title)
    {
        auto known = clubsByListTitle.constFind(title);
        if (known == clubsByListTitle.cend())
            known = clubsByListTitle.insert(title, clubOfListTitle(title));
        return *known;
    }

    // The same id gets the same position each time, so a session given twice shares one entry, and
    // a reminder lands on the entry of the session that its notes name. An id no session has, such
    // as that of a cancelled one, gets an entry without `input`.
    qsizetype entryOf(QStringView id)
    {
        const auto known = entryById.constFind(id);
        if (known != entryById.cend())
            return *known;
        const auto index = qsizetype(entries.size());
        entries.push_back({.id = id});
        entryById.insert(id, index);
        return index;
    }

    // Each session the last sync built a title for is told where that title is; of two with the
    // same id, the later counts.
    void takeRemembered(std::vector<SessionTitle> &remembered)
    {
        // The pointers lead into the caller's vector, which must keep its size and place until the
        // titles have been taken over. Titles of sessions that are in neither the input nor the
        // lists find no entry and are dropped with that vector.
        for (SessionTitle &title : remembered) {
            const auto found = entryById.constFind(title.sessionId);
            if (found != entryById.cend())
                entries[size_t(*found)].remembered = &title;
        }
    }

    // Every program reminder of the list is taken in, a later one of a session replacing an
    // earlier one. A session the sweep may reach keeps its place from the first list that held
    // it, within the list by identifier, so that sweeps and tests see the same order every time.
    void takeExisting(QList<StoreReminder> reminders)
    {
        // The reminders are stored before an id is read from them, since the entries will view
        // their notes and point at them. The reference is const so that reading cannot make the
        // list detach and leave those pointers behind.
        const QList<StoreReminder> &held = fetched.emplace_back(std::move(reminders));
        // Positions of the ids that first turn up in this list and have no session in the window.
        // Those in the window are left to `processSession`.
        std::vector<qsizetype> sweptInList;
        for (qsizetype at = 0; at < held.size(); ++at) {
            if (at + loadAhead < held.size() && held.at(at + loadAhead).notes)
                startLoading(*held.at(at + loadAhead).notes);
            const StoreReminder &reminder = held.at(at);
            if (!reminder.notes)
                continue;
            const std::optional<QStringView> id = ReminderNotes::idIn(*reminder.notes);
            if (!id)
                continue;
            const qsizetype index = entryOf(*id);
            Entry &entry = entries[size_t(index)];
            // A later reminder of the session in the same list only sets what it sorts by.
            if (!entry.relevant && !entry.existing)
                sweptInList.push_back(index);
            entry.existing = &reminder;
        }
        // By the identifier of each session's latest reminder in this list.
        std::sort(sweptInList.begin(), sweptInList.end(), [&](qsizetype a, qsizetype b) {
            const Entry &first = entries[size_t(a)];
            const Entry &second = entries[size_t(b)];
            const int byIdentifier =
                QString::compare(first.existing->identifier, second.existing->identifier);
            // Entries have distinct ids, so this settles each tie and the order does not depend on
            // how the sort treats equals.
            return byIdentifier != 0 ? byIdentifier < 0 : first.id < second.id;
        });
        existingOrder.insert(existingOrder.end(), sweptInList.cbegin(), sweptInList.cend());
    }

    void addLine(const QString &line)
    {
        result.details.append(prefix() + line);
        // Keeps `detailClubs` as long as `details`, entry for entry. The club comes from
        // `currentClub`, which has to be set before a line is added.
        while (result.detailClubs.size() < result.details.size())
            result.detailClubs.append(result.currentClub);
    }

    // None for a reminder without a list, or in a list the run has not met. `snapshot` then falls
    // back to the base title.
    std::optional<QString> listTitle(const StoreReminder &reminder) const
    {
        if (!reminder.calendarId || !listTitles.contains(*reminder.calendarId))
            return std::nullopt;
        return listTitles.value(*reminder.calendarId);
    }
};

// A given session that lies in the window. `session` points into the list that `sync` holds by
// value, and `entry` is only meaningful for the run it was worked out with.
struct ReminderSyncService::Candidate
{
    const Session *session = nullptr;
    // The session's position in the run.
    qsizetype entry = 0;
    // The club whose list holds its reminder.
    QString club;
    // None when the session names no opening time; booking then counts as open.
    std::optional<QDateTime> opens;
    // Its reminder has a plain alarm at the due moment.
    bool alarmAtDue = false;
};

ReminderSyncService::ReminderSyncService(ReminderEventService &store, const Clock &clock)
    : m_store(store)
    , m_clock(clock)
{}

ReminderSyncService::~ReminderSyncService() = default;

const QList<ReminderSnapshot> &ReminderSyncService::recentlyDeletedReminders() const
{
    return m_recentlyDeletedReminders;
}

const QStringList &ReminderSyncService::recentlyCreatedReminderIds() const
{
    return m_recentlyCreatedReminderIds;
}

const QList<ReminderSnapshot> &ReminderSyncService::recentlyUpdatedReminderSnapshots() const
{
    return m_recentlyUpdatedReminderSnapshots;
}

const QStringList &ReminderSyncService::recentlyCompletedSessionIds() const
{
    return m_recentlyCompletedSessionIds;
}

// MARK: sync

QCoro::Task<ReminderSyncService::SyncResult>
ReminderSyncService::sync(QList<Session> sessions, SyncOptions options, RunContext context)
{
    // Thrown before anything is cleared, so the undo lists of the previous sync are still there.
    if (!m_store.hasReminderAccess())
        throw ReminderError::noPermission();
    // A sync waits before it reads anything: while a first look at the folder is read off the GUI
    // thread, and for one turn of the event loop after whatever held it before (the calendar
    // sync). While its commit writes the files, others see the store as before it and stage their
    // changes after it.
    co_await m_store.readAhead();
    const std::chrono::milliseconds noTime(0);
    // The pauses cannot be cut short by a cancellation, so the run's own token is checked
    // explicitly after each of them.
    const CancellationToken never = CancellationToken::none();
    co_await sleepFor(noTime, never);

    // Cleared before the cancellation check: a sync that is stopped here leaves empty undo lists,
    // not those of the sync before it.
    clearUndoLists();
    // A Stop pressed while the sync waited ends it before it changes anything.
    context.cancellation.throwIfCancelled();

    // The window gets a turn between the reading and the writing. Should the lists change in that
    // turn, the run reads them again and writes in the same turn as it reads.
    std::unique_ptr<Run> run;
    std::vector<Candidate> relevant;
    for (int attempt = 1;; ++attempt) {
        run = std::make_unique<Run>();
        run->options = options;
        run->context = context;
        run->homeClubName = homeClubName(run->options.homeLocation);
        // The candidates of a first attempt hold positions in a run that has just been replaced.
        relevant.clear();
        // Days are blocks of 24 hours from this moment, not calendar days. With 7 days, a sync on
        // Monday at 15:00 looks ahead to the next Monday at 15:00, or an hour to either side when
        // the clocks change in between.
        const QDateTime windowEnd =
            m_clock.now().addSecs(qint64(options.lookAheadDays) * secondsPerDay);
        // The sessions in the window. What the run needs of them besides their titles is read in
        // this short walk, where the reads of many sessions overlap, and not one by one between the
        // long steps of processing.
        run->entryById.reserve(sessions.size());
        run->entries.reserve(size_t(sessions.size()));
        // The total length is reserved up front so that the ids are joined without moving the text
        // again and again.
        qsizetype idsLength = 0;
        for (const Session &session : std::as_const(sessions))
            idsLength += session.id.size();
        run->sessionIds.reserve(idsLength);
        for (qsizetype at = 0; at < sessions.size(); ++at) {
            if (at + loadAhead < sessions.size())
                startLoading(sessions.at(at + loadAhead).id);
            run->sessionIds.append(sessions.at(at).id);
        }
        // The views are cut only now that `sessionIds` has its final length, as an append could
        // have moved its text. The ids "ab" and "cde" become the views at 0 with length 2 and at 2
        // with length 3.
        qsizetype idStart = 0;
        for (qsizetype at = 0; at < sessions.size(); ++at) {
            if (at + loadAhead < sessions.size())
                startLoading(sessions.at(at + loadAhead).bookingOpensAt);
            const Session &session = sessions.at(at);
            const qsizetype index =
                run->entryOf(QStringView(run->sessionIds).mid(idStart, session.id.size()));
            idStart += session.id.size();
            Run::Entry &entry = run->entries[size_t(index)];
            entry.input = &session;
            // Done ahead of the window test, so a booked session that has already begun or lies
            // beyond the window still counts when conflicts are looked for.
            if (countsAsBooked(session))
                run->bookedSessions.append(session);
            const QDateTime start = session.startDate();
            // A session that starts at this very moment is out, one at exactly the window's end is
            // in. Ids outside the rating range are held back on purpose: not being relevant, their
            // reminders come to `sweepStale`, which removes them.
            if (start > m_clock.now() && start <= windowEnd &&
                !run->options.outOfRatingRangeIds.contains(session.id)) {
                relevant.push_back({.session = &session,
                                    .entry = index,
                                    .club = clubNameForList(*run, session),
                                    .opens = session.bookingOpensDate()});
                entry.relevant = true;
            }
        }
        run->bookedSpans.emplace(run->bookedSessions);

        run->programLists = allPickleballLists();
        for (const StoreCalendar &list : std::as_const(run->programLists)) {
            run->listTitles.insert(list.identifier, list.title);
            const ReminderPredicate predicate = m_store.predicateForReminders(only(list));
            QList<StoreReminder> existing = co_await m_store.fetchReminders(predicate);
            run->takeExisting(std::move(existing));
        }
        // Likewise whether each reminder rings at its session's due moment.
        for (size_t at = 0; at < relevant.size(); ++at) {
            if (at + loadAhead < relevant.size()) {
                if (const StoreReminder *later =
                        run->entries[size_t(relevant[at + loadAhead].entry)].existing)
                    startLoading(later->alarms);
            }
            Candidate &candidate = relevant[at];
            // Looked up only after all lists are read, since a later list may have replaced the
            // session's reminder.
            const StoreReminder *reminder = run->entries[size_t(candidate.entry)].existing;
            candidate.alarmAtDue = reminder && candidate.opens &&
                                   hasAlarmNear(*reminder, run->dueFor(*candidate.opens));
        }
        // The last attempt goes straight on to writing. This bounds the loop even when the store
        // changes at every turn.
        if (attempt == readsBeforeWriting)
            break;
        // Taken after the reading is done: a different count after the pause means that what was
        // read may be out of date, and the loop goes round once more.
        const quint64 readAt = m_store.changeCount();
        co_await sleepFor(noTime, never);
        context.cancellation.throwIfCancelled();
        if (m_store.changeCount() == readAt)
            break;
    }

    try {
        // Every list the run needs is found or made before anything is staged, so a list that
        // cannot be made leaves nothing behind.
        for (const Candidate &candidate : relevant) {
            const QString &club = candidate.club;
            // Sessions of one club share a list, so it is looked up or made once. Without grouping
            // all candidates carry the empty name and this runs a single time.
            if (run->listsByClub.contains(club))
                continue;
            // A list the run already read is the store's first of that title.
            std::optional<StoreCalendar> list =
                listTitled(run->programLists, EventKitNaming::title(club));
            // A list missing from the run's reading is looked for again in the store and, if need
            // be, saved at once, in a dry run too.
            if (!list)
                list = co_await getOrCreateList(club);
            run->listsByClub.insert(club, *list);
            run->listTitles.insert(list->identifier, list->title);
        }
        run->takeRemembered(m_titles);
        // A candidate adds one title at most, so this room is enough for the whole pass.
        run->titles.reserve(relevant.size());
        for (const Candidate &candidate : relevant) {
            const StoreCalendar list = run->listsByClub.value(candidate.club);
            // Set for each session, as the lines that `processSession` adds take their club from
            // it.
            run->result.currentClub = run->clubOfList(list.title);
            processSession(*run, candidate, list);
        }
        if (run->options.sweep)
            sweepStale(*run);
        m_titles = std::move(run->titles);
        // The `sessionId` of each remembered title is a view into this text. Moving a QString
        // hands over its buffer, so the views hold. They do point here and not into a reminder's
        // notes, because titles are built only for given sessions, whose ids were entered first.
        // The old titles are replaced one line earlier, before the text they view goes away.
        m_titleSessionIds = std::move(run->sessionIds);
        // The files are written off the GUI thread; the store shows none of them until all are.
        if (!run->options.dryRun)
            co_await m_store.commitInBackground();
        // Refusals are tallied apart because the staging methods see the run as const; they join
        // the result only after the commit has gone through.
        run->result.unwritten = run->refused.unwritten;
        run->result.writeError = run->refused.writeError;
    } catch (...) {
        // Nothing of this run reached the store, so there is nothing for its entry to undo.
        m_store.reset();
        clearUndoLists();
        // The run may have taken titles out of the remembered ones.
        m_titles.clear();
        throw;
    }
    co_return run->result;
}

void ReminderSyncService::clearUndoLists()
{
    m_recentlyDeletedReminders.clear();
    m_recentlyCreatedReminderIds.clear();
    m_recentlyUpdatedReminderSnapshots.clear();
    m_recentlyCompletedSessionIds.clear();
}

// The empty name leads to the base list, so without grouping all sessions share that one list.
QString ReminderSyncService::clubNameForList(Run &run, const Session &session)
{
    return run.options.groupByLocation ? run.clubOf(session).first : QString();
}

// The booked check comes first, so a booked session that overlaps another booking is settled as
// booked and not as a conflict. In both cases a session without a reminder gets none; `settle`
// only ends one that is there. What remains is handed to `processOrdinary`.
void ReminderSyncService::processSession(Run &run, const Candidate &candidate,
                                         const StoreCalendar &list)
{
    const Session &session = *candidate.session;
    const StoreReminder *reminder = run.entries[size_t(candidate.entry)].existing;
    if (countsAsBooked(session)) {
        if (reminder)
            settle(run, session, *reminder, list,
                   run.options.bookedReminderAction == BookedReminderAction::deleteReminder,
                   QStringLiteral("booked"), QStringLiteral("booked — marked complete"));
        return;
    }
    if (conflictsWithBooked(run, session)) {
        if (reminder)
            settle(run, session, *reminder, list,
                   run.options.conflictReminderAction == ConflictReminderAction::deleteReminder,
                   QStringLiteral("conflicts with booked session"),
                   QStringLiteral("conflicts with booked session — marked complete"));
        return;
    }
    processOrdinary(run, candidate, list);
}

// Deletes the reminder, or marks it complete and puts it in the session's list. One that is
// complete and in place is left alone, so repeated syncs neither rewrite nor report it. One that
// is complete but in another list is only moved, which counts as an update and not as a new
// completion. `reminder` is a copy, so the changes made here do not reach the run's own.
void ReminderSyncService::settle(Run &run, const Session &session, StoreReminder reminder,
                                 const StoreCalendar &list, bool deleteIt,
                                 const QString &deletedReason, const QString &completedReason)
{
    const QString label = logLabel(run, session);
    if (deleteIt) {
        // Taken first but recorded only once the store has accepted the removal, so the undo list
        // holds no reminder that is still there.
        const ReminderSnapshot before = snapshot(reminder, run.listTitle(reminder));
        if (!stageRemove(run, reminder))
            return;
        // A dry run still reports and counts the change; it only leaves the undo lists alone,
        // since nothing was written.
        if (!run.options.dryRun)
            m_recentlyDeletedReminders.append(before);
        run.addLine(QStringLiteral("✗ ") + label + QStringLiteral(" (") + deletedReason +
                    QLatin1Char(')'));
        ++run.result.deleted;
        return;
    }
    // Compared by title and not by identifier: a reminder in a second list of the same title
    // counts as being in place.
    const bool sameList = run.listTitle(reminder) == list.title;
    if (reminder.completed && sameList)
        return;
    if (reminder.completed) {
        // Has to be taken before the list changes, as it carries the title of the old list.
        const ReminderSnapshot before = snapshot(reminder, run.listTitle(reminder));
        reminder.calendarId = list.identifier;
        if (!stageSave(run, reminder))
            return;
        if (!run.options.dryRun)
            m_recentlyUpdatedReminderSnapshots.append(before);
        run.addLine(QStringLiteral("✓ ") + label + QStringLiteral(" (moved to ") + list.title +
                    QLatin1Char(')'));
        ++run.result.updated;
        return;
    }
    reminder.completed = true;
    reminder.completionDate = m_clock.now();
    reminder.calendarId = list.identifier;
    if (!stageSave(run, reminder))
        return;
    // Recorded by session id and not as a snapshot, which is the form `uncompleteReminders` takes.
    if (!run.options.dryRun)
        m_recentlyCompletedSessionIds.append(session.id);
    run.addLine(QStringLiteral("✓ ") + label + QStringLiteral(" (") + completedReason +
                QLatin1Char(')'));
    ++run.result.updated;
}

// Before booking opens, makes the reminder or brings its title, list and alarm up to date. Once
// booking is open, an existing reminder only has its title and list corrected, and a missing one
// is not made, as there is no opening left to be reminded of.
void ReminderSyncService::processOrdinary(Run &run, const Candidate &candidate,
                                          const StoreCalendar &list)
{
    const Session &session = *candidate.session;
    const StoreReminder *reminder = run.entries[size_t(candidate.entry)].existing;
    const QString zone = run.zoneOf(session);
    const QString sessionClub = run.clubOf(session).second;
    // The title may leave out the location only for a session at the home club. With no home club
    // known, the location is shown for every session.
    const bool forceLocation = run.homeClubName.isEmpty() || run.homeClubName != sessionClub;
    const QDateTime now = m_clock.now();
    const std::optional<QDateTime> &opens = candidate.opens;
    // The exact opening moment already counts as open, and so does a session without an opening
    // time. This also decides whether the waitlist appears in the title.
    const bool bookingOpen = !opens || now >= *opens;
    const QString &title = reminderTitle(run, candidate.entry,
                                         {.session = titleSession(session, zone),
                                          .format = run.options.titleFormat,
                                          .forceShowLocation = forceLocation,
                                          .includeWaitlist = bookingOpen});
    // False when there is no reminder at all, so each use below comes after or together with a
    // check of `reminder`.
    const bool sameList = reminder && run.listTitle(*reminder) == list.title;

    if (bookingOpen) {
        if (!reminder)
            return;
        if (sameList && isTitled(*reminder, title))
            return;
        // Kept for the report, which tells a mere move between lists from a changed title.
        const QString oldTitle = reminder->title.value_or(QString());
        StoreReminder changed = *reminder;
        changed.title = title;
        changed.calendarId = list.identifier;
        if (!writeRecorded(run, *reminder, changed))
            return;
        ++run.result.updated;
        if (oldTitle == title) {
            run.addLine(QStringLiteral("✓ ") + title + QStringLiteral(" (moved to ") + list.title +
                        QLatin1Char(')'));
        } else {
            run.addLine(SyncLogService::buildUpdateEntry({.oldTitle = oldTitle,
                                                          .newTitle = title,
                                                          .isReminder = true,
                                                          .titleSplices = {},
                                                          .extraNotes = {}})
                            .value_or(QStringLiteral("✓ ") + title));
        }
        return;
    }

    // `opens` has a value here: a session without one was handled as open above.
    const QDateTime due = run.dueFor(*opens);
    if (!reminder) {
        const std::optional<StoreReminder> written =
            upsertReminder(run, session, list, nullptr, title, due, zone);
        if (!written)
            return;
        if (!run.options.dryRun)
            m_recentlyCreatedReminderIds.append(written->identifier);
        ++run.result.created;
        run.addLine(SyncLogService::createEntry(logLabel(run, session), {}));
        return;
    }
    // Stops an unchanged reminder from being rewritten, reported and put in the undo list at each
    // sync. All three must hold; a reminder with the right title but an alarm two minutes off goes
    // on to be rewritten.
    if (sameList && isTitled(*reminder, title) && candidate.alarmAtDue)
        return;
    const std::optional<QString> line = formatReminderUpdateDetail(*reminder, title, due, zone);
    const ReminderSnapshot before = snapshot(*reminder, run.listTitle(*reminder));
    if (!upsertReminder(run, session, list, reminder, title, due, zone))
        return;
    if (!run.options.dryRun)
        m_recentlyUpdatedReminderSnapshots.append(before);
    // A change for which no line comes back is still written and can be undone, but it is neither
    // counted nor reported.
    if (line) {
        ++run.result.updated;
        run.addLine(*line);
    }
}

// Gives the session's reminder title, reusing the last sync's when it was built from the same
// parts under the same locale, and remembers it for the next sync. The reference leads into
// `run.titles`, so use it before another title is added.
const QString &ReminderSyncService::reminderTitle(Run &run, qsizetype entry, TitleParts parts)
{
    Run::Entry &known = run.entries[size_t(entry)];
    // Taken once: a second session with the same id builds its own.
    SessionTitle *remembered = std::exchange(known.remembered, nullptr);
    if (remembered && remembered->kept.isBuiltFrom(parts, run.localeId)) {
        run.titles.push_back(std::move(*remembered));
        // The moved title still views the id text of the last sync, which is replaced at the end
        // of this one, so it is pointed at this run's text.
        run.titles.back().sessionId = known.id;
    } else {
        // Built ahead of the entry because `parts` is moved into that entry.
        QString built = SessionTitleFormatter::reminderCompactTitle(parts);
        run.titles.push_back({.sessionId = known.id,
                              .kept = {.parts = std::move(parts),
                                       .localeId = run.localeId,
                                       .title = std::move(built)}});
    }
    QString &title = run.titles.back().kept.title;
    // Holding the reminder's own copy of an equal title, the next sync compares the two by
    // address instead of reading both.
    const StoreReminder *reminder = known.existing;
    if (reminder && reminder->title && !title.isSharedWith(*reminder->title) &&
        title == *reminder->title)
        title = *reminder->title;
    return title;
}

// Saves `after` and notes the state before it for undo, but only if the save was accepted. Callers
// count and report only on true.
bool ReminderSyncService::writeRecorded(Run &run, const StoreReminder &before, StoreReminder after)
{
    const ReminderSnapshot snapshotBefore = snapshot(before, run.listTitle(before));
    if (!stageSave(run, after))
        return false;
    if (!run.options.dryRun)
        m_recentlyUpdatedReminderSnapshots.append(snapshotBefore);
    return true;
}

bool ReminderSyncService::stageSave(const Run &run, StoreReminder &reminder)
{
    // The store has said once, when it read the file, that it will not rewrite it.
    if (reminder.parsedWithErrors)
        return false;
    // In a dry run the save counts as accepted and the store is never called. Otherwise the change
    // is only staged, and becomes lasting with the commit at the end of the sync.
    return run.options.dryRun || saveUncommitted(reminder, run.context.runId, &run.refused);
}

// Unlike `stageSave`, this has no check for reminders parsed with errors; whether such a one can
// be removed is left to the store.
bool ReminderSyncService::stageRemove(const Run &run, const StoreReminder &reminder)
{
    return run.options.dryRun || removeUncommitted(reminder, run.context.runId, &run.refused);
}

// Stages a save, with `false` holding back the commit. A refusal by the store is logged and
// tallied and costs just this reminder, so the caller can go on with the others. Exceptions of
// other kinds pass through; in a sync they drop the whole run.
bool ReminderSyncService::saveUncommitted(StoreReminder &reminder,
                                          const std::optional<QString> &runId, SyncResult *failures)
{
    try {
        m_store.save(reminder, false);
        return true;
    } catch (const EventStoreError &error) {
        logWarning(QStringLiteral("Reminder %1 not saved: %2")
                       .arg(reminder.identifier, error.description()),
                   runId);
        noteUnwritten(failures, error.description());
        return false;
    }
}

// The counterpart of `saveUncommitted`: a refused removal leaves the reminder where it is, and
// false tells the caller not to record or report it.
bool ReminderSyncService::removeUncommitted(const StoreReminder &reminder,
                                            const std::optional<QString> &runId,
                                            SyncResult *failures)
{
    try {
        m_store.remove(reminder, false);
        return true;
    } catch (const EventStoreError &error) {
        logWarning(QStringLiteral("Reminder %1 not removed: %2")
                       .arg(reminder.identifier, error.description()),
                   runId);
        noteUnwritten(failures, error.description());
        return false;
    }
}

bool ReminderSyncService::conflictsWithBooked(const Run &run, const Session &session)
{
    return run.bookedSpans->overlapsOtherThan(session);
}

// Handles the reminders whose session was not processed. If the session was given and is in the
// rating range, it has begun or lies beyond the window, and its reminder is marked complete. If it
// is out of the rating range or was not given at all, the reminder is removed. With ids a given
// but too far ahead, b given but out of range and c not given, a is completed while b and c go.
void ReminderSyncService::sweepStale(Run &run)
{
    for (const qsizetype index : run.existingOrder) {
        const Run::Entry &entry = run.entries[size_t(index)];
        const QString id = entry.id.toString();
        // A copy, because the completion below must not alter what the entries point at.
        StoreReminder reminder = *entry.existing;
        // No candidate supplies a club here, so the line is filed under the list that holds the
        // reminder.
        run.result.currentClub = clubOfListTitle(run.listTitle(reminder));
        const Session *given = entry.input;
        // Without a session there is nothing to build a label from, and the reminder's own title
        // has to do.
        const QString label = given ? logLabel(run, *given)
                                    : reminder.title.value_or(QStringLiteral("Unknown reminder"));
        const bool outOfRange = run.options.outOfRatingRangeIds.contains(id);
        if (given && !outOfRange) {
            // Completed by an earlier sync or by hand: left alone, so it is not reported again
            // each time.
            if (reminder.completed)
                continue;
            reminder.completed = true;
            reminder.completionDate = m_clock.now();
            if (!stageSave(run, reminder))
                continue;
            if (!run.options.dryRun)
                m_recentlyCompletedSessionIds.append(id);
            run.addLine(QStringLiteral("✓ ") + label +
                        QStringLiteral(" (past look-ahead window — marked complete)"));
            ++run.result.updated;
            continue;
        }
        const QString reason = outOfRange ? QStringLiteral("(outside your DUPR range)")
                                          : QStringLiteral("(removed from schedule)");
        const ReminderSnapshot before = snapshot(reminder, run.listTitle(reminder));
        if (!stageRemove(run, reminder))
            continue;
        if (!run.options.dryRun)
            m_recentlyDeletedReminders.append(before);
        run.addLine(QStringLiteral("✗ ") + label + QLatin1Char(' ') + reason);
        ++run.result.deleted;
    }
}

// Uses the default title format and not the run's, so the lines of the log look alike whatever
// format the reminders have.
QString ReminderSyncService::logLabel(Run &run, const Session &session)
{
    return SessionTitleFormatter::compactTitle(
        {.session = titleSession(session, run.zoneOf(session)),
         .format = TitleFormatConfig::defaultFormat()});
}

// MARK: lists

QCoro::Task<StoreCalendar> ReminderSyncService::getOrCreateList(QString clubName)
{
    const QString title = EventKitNaming::title(clubName);
    // Asks the store afresh instead of relying on what a run has read, and takes the first list
    // with the exact title, so that no second one is made beside it.
    for (const StoreCalendar &list : m_store.calendars(EntityType::reminder)) {
        if (list.title == title)
            co_return list;
    }
    StoreCalendar list = m_store.makeReminderList();
    list.title = title;
    // Without any source the list is handed over with none set.
    if (const std::optional<StoreSource> source =
            bestReminderSource(m_store.sources(), m_store.calendars(EntityType::reminder)))
        list.sourceId = source->identifier;
    else
        list.sourceId.reset();
    // Commits at once, so a later reset of the store does not take the list back. `sync` makes its
    // lists before it stages anything, which keeps reminders out of this commit.
    m_store.saveCalendar(list, true);
    co_return list;
}

// Keeps the store's order. `listTitled`, `learnReminders` and `findReminder` rely on it to settle
// on the first of several lists.
QList<StoreCalendar> ReminderSyncService::allPickleballLists() const
{
    QList<StoreCalendar> lists;
    for (const StoreCalendar &list : m_store.calendars(EntityType::reminder)) {
        if (EventKitNaming::isProgramTitle(list.title))
            lists.append(list);
    }
    return lists;
}

// Reads one list by session id. Reminders without an id in their notes are left out; of several
// with the same id the last one stays, since inserting replaces.
QCoro::Task<QHash<QString, StoreReminder>>
ReminderSyncService::fetchExistingReminders(StoreCalendar list)
{
    const ReminderPredicate predicate = m_store.predicateForReminders(only(list));
    const QList<StoreReminder> reminders = co_await m_store.fetchReminders(predicate);
    QHash<QString, StoreReminder> byId;
    for (const StoreReminder &reminder : reminders) {
        if (!reminder.notes)
            continue;
        if (const std::optional<QString> id = ReminderNotes::extractId(*reminder.notes))
            byId.insert(*id, reminder);
    }
    co_return byId;
}

// Prefers sources that already hold reminder lists, and among those a local one, else the first.
// With a remote source A that holds lists and an empty local source B, A is chosen; if neither
// holds a list, both are candidates and the local B wins. None only when there are no sources.
std::optional<StoreSource>
ReminderSyncService::bestReminderSource(const QList<StoreSource> &sources,
                                        const QList<StoreCalendar> &reminderLists)
{
    QList<StoreSource> holdingLists;
    for (const StoreSource &source : sources) {
        const bool holds = std::any_of(
            reminderLists.cbegin(), reminderLists.cend(),
            [&](const StoreCalendar &list) { return list.sourceId == source.identifier; });
        if (holds)
            holdingLists.append(source);
    }
    const QList<StoreSource> &candidates = holdingLists.isEmpty() ? sources : holdingLists;
    const auto local =
        std::find_if(candidates.cbegin(), candidates.cend(), [](const StoreSource &source) {
            return source.kind == StoreSource::Kind::local;
        });
    if (local != candidates.cend())
        return *local;
    if (candidates.isEmpty())
        return std::nullopt;
    return candidates.first();
}

// MARK: writing one reminder

std::optional<StoreReminder>
ReminderSyncService::upsertReminder(const Run &run, const Session &session,
                                    const StoreCalendar &list, const StoreReminder *existing,
                                    const QString &title, const QDateTime &dueDate,
                                    const QString &gymTimezone)
{
    // Starting from a copy keeps whatever is not set below, such as the completed mark; a null
    // `existing` starts from a new reminder.
    StoreReminder reminder = existing ? *existing : m_store.makeReminder();
    reminder.title = title;
    reminder.calendarId = list.identifier;
    const QDateTime start = session.startDate();
    const QString sessionTime =
        IcuDateTime::format(start, notesPattern, IcuDateTime::posixLocale, gymTimezone);
    const QString opensTime =
        IcuDateTime::format(session.bookingOpensDate().value_or(start), notesPattern,
                            IcuDateTime::posixLocale, gymTimezone);
    reminder.notes = ReminderNotes::makeNotes(sessionTime, opensTime, session.id, reminder.notes);
    // Must come before the due components are overwritten on the next line: the old due moment is
    // what tells the program's alarm from the member's own.
    reminder.alarms = movedAlarms(reminder.alarms, dueMoment(reminder, gymTimezone), dueDate);
    reminder.dueDateComponents = dueComponents(dueDate, gymTimezone);
    if (!stageSave(run, reminder))
        return std::nullopt;
    return reminder;
}

// Moves the program's alarm with the due moment, collapses its copies to the first and keeps
// every other alarm.
QList<StoreAlarm> ReminderSyncService::movedAlarms(const QList<StoreAlarm> &alarms,
                                                   const std::optional<QDateTime> &oldDue,
                                                   const QDateTime &dueDate)
{
    // First the alarms that followed the old due moment are dropped, then one at the new moment is
    // ensured. With the due moment going from 10:00 to 10:30 and alarms at 09:00 and 10:00, the
    // one at 10:00 goes, the one at 09:00 stays and 10:30 is added.
    QList<StoreAlarm> kept;
    for (const StoreAlarm &alarm : alarms) {
        // The last condition spares an alarm that still fits. If the due moment moves from
        // 10:00:00 to 10:00:30, an alarm at 10:00:00 is near both and is kept as the program's
        // alarm.
        const bool followedOldDue =
            isPlainAbsolute(alarm) && oldDue &&
            secondsApart(*alarm.absoluteDate, *oldDue) < alarmToleranceSeconds &&
            secondsApart(*alarm.absoluteDate, dueDate) >= alarmToleranceSeconds;
        if (!followedOldDue)
            kept.append(alarm);
    }
    QList<StoreAlarm> result;
    bool haveProgramAlarm = false;
    for (const StoreAlarm &alarm : std::as_const(kept)) {
        // Nearness to the new due moment is all that marks the program's alarm, so an alarm that
        // the member set within that minute is taken for it too.
        const bool isProgramAlarm =
            isPlainAbsolute(alarm) &&
            secondsApart(*alarm.absoluteDate, dueDate) < alarmToleranceSeconds;
        if (isProgramAlarm && haveProgramAlarm)
            continue;
        haveProgramAlarm = haveProgramAlarm || isProgramAlarm;
        result.append(alarm);
    }
    // Reached for a new reminder, for one whose old alarm was dropped above, and for one whose
    // alarm the member had deleted.
    if (!haveProgramAlarm)
        result.append(StoreAlarm::absolute(dueDate));
    return result;
}

// Holds what undo needs, without the reminder's identifier: a removed reminder comes back as a new
// one, and a changed one is found again by the session id in its notes. Of the alarms the absolute
// dates are kept. An unknown list falls back to the base title.
ReminderSnapshot ReminderSyncService::snapshot(const StoreReminder &reminder,
                                               const std::optional<QString> &listTitle)
{
    QList<QDateTime> alarmDates;
    for (const StoreAlarm &alarm : reminder.alarms) {
        if (alarm.absoluteDate)
            alarmDates.append(*alarm.absoluteDate);
    }
    return {.title = reminder.title.value_or(QString()),
            .notes = reminder.notes,
            .dueDateComponents = reminder.dueDateComponents,
            .alarmDates = alarmDates,
            .listTitle = listTitle.value_or(EventKitNaming::baseTitle)};
}

std::optional<QString>
ReminderSyncService::formatReminderUpdateDetail(const StoreReminder &existing,
                                                const QString &expectedTitle,
                                                const QDateTime &dueDate, const QString &tz)
{
    const QString oldTitle = existing.title.value_or(QString());
    const std::optional<QDateTime> alarm = reportedAlarm(existing, tz);
    // Times are shown in the session's zone, and the fixed locale keeps the wording the same under
    // any system language.
    const auto formatted = [&](const QDateTime &instant) {
        return IcuDateTime::format(instant, updateLinePattern, IcuDateTime::posixLocale, tz);
    };
    QStringList notes;
    // No alarm gives an "added" note, and one more than a minute off shows both times, such as
    // "booking alert: ~~May 3, 10:00 AM~~ → May 3, 10:30 AM". One within the minute gives no note,
    // so the line then rests on the titles alone.
    if (!alarm)
        notes.append(QStringLiteral("booking alert added: ") + formatted(dueDate));
    else if (secondsApart(*alarm, dueDate) > alarmToleranceSeconds)
        notes.append(QStringLiteral("booking alert: ~~") + formatted(*alarm) +
                     QStringLiteral("~~ → ") + formatted(dueDate));
    return SyncLogService::buildUpdateEntry({.oldTitle = oldTitle,
                                             .newTitle = expectedTitle,
                                             .isReminder = true,
                                             .titleSplices = {},
                                             .extraNotes = notes});
}

// The program's alarm of the old due moment when there is one, else the first absolute alarm: a
// member's alarm listed first is not the one that moves.
std::optional<QDateTime> ReminderSyncService::reportedAlarm(const StoreReminder &reminder,
                                                            const QString &zone)
{
    if (const std::optional<QDateTime> oldDue = dueMoment(reminder, zone)) {
        for (const StoreAlarm &alarm : reminder.alarms) {
            if (isPlainAbsolute(alarm) &&
                secondsApart(*alarm.absoluteDate, *oldDue) < alarmToleranceSeconds)
                return alarm.absoluteDate;
        }
    }
    // The fallback is wider than the search above: an alarm with a structured location also counts
    // if it has a date.
    for (const StoreAlarm &alarm : reminder.alarms) {
        if (alarm.absoluteDate)
            return alarm.absoluteDate;
    }
    return std::nullopt;
}

// MARK: maintenance

QCoro::Task<QSet<QString>> ReminderSyncService::completedSessionIds()
{
    QSet<QString> ids;
    // Missing access gives an empty set here, where `sync` and the clearing methods throw.
    if (!m_store.hasReminderAccess())
        co_return ids;
    // The lists are fetched once, before the first await; one that is added while a fetch is
    // pending is not visited.
    for (const StoreCalendar &list : allPickleballLists()) {
        const ReminderPredicate predicate =
            m_store.predicateForCompletedReminders(std::nullopt, std::nullopt, only(list));
        const QList<StoreReminder> completed = co_await m_store.fetchReminders(predicate);
        for (const StoreReminder &reminder : completed) {
            if (!reminder.notes)
                continue;
            if (const std::optional<QString> id = ReminderNotes::extractId(*reminder.notes))
                ids.insert(*id);
        }
    }
    co_return ids;
}

// Marks the session's reminder complete and writes that at once. The place remembered from an
// earlier call is tried first, at the cost of a single fetch; only when it no longer fits are all
// lists read. Missing access or a session without a reminder ends it quietly, and a refused save
// is only logged.
QCoro::Task<> ReminderSyncService::markCompleted(QString sessionId)
{
    if (!m_store.hasReminderAccess())
        co_return;
    std::optional<StoreReminder> reminder = co_await knownReminder(sessionId);
    if (!reminder)
        reminder = co_await learnReminders(sessionId);
    if (!reminder)
        co_return;
    reminder->completed = true;
    reminder->completionDate = m_clock.now();
    try {
        m_store.save(*reminder, true);
    } catch (const EventStoreError &error) {
        // Drops whatever the failed save left staged, so that a later commit does not write it
        // after all.
        m_store.reset();
        logWarning(QStringLiteral("Reminder of session %1 not marked complete: %2")
                       .arg(sessionId, error.description()));
    }
}

// Only while it is still the session's reminder in the same list.
QCoro::Task<std::optional<StoreReminder>> ReminderSyncService::knownReminder(QString sessionId)
{
    const auto known = m_knownReminders.constFind(sessionId);
    if (known == m_knownReminders.cend())
        co_return std::nullopt;
    // Copied because another call may clear `m_knownReminders` while the fetch below is pending,
    // which would leave the iterator dangling.
    const KnownReminder where = *known;
    std::optional<StoreReminder> reminder = co_await m_store.fetchReminder(where.identifier);
    // The identifier alone is not enough: the reminder may have been moved, or its notes may name
    // another session by now. On any mismatch the caller reads the lists again.
    const bool same = reminder && reminder->calendarId == where.listId && reminder->notes &&
                      ReminderNotes::extractId(*reminder->notes) == sessionId;
    co_return same ? reminder : std::nullopt;
}

QCoro::Task<std::optional<StoreReminder>> ReminderSyncService::learnReminders(QString sessionId)
{
    // Begins anew so that places which no longer hold do not survive. The places of all sessions
    // are learned along the way, which spares the next `markCompleted` for another session this
    // walk.
    m_knownReminders.clear();
    std::optional<StoreReminder> wanted;
    for (const StoreCalendar &list : allPickleballLists()) {
        const QHash<QString, StoreReminder> existing = co_await fetchExistingReminders(list);
        for (auto reminder = existing.cbegin(); reminder != existing.cend(); ++reminder) {
            // The first list that holds the session wins, in agreement with `findReminder`.
            if (m_knownReminders.contains(reminder.key()))
                continue;
            m_knownReminders.insert(reminder.key(), {reminder->identifier, list.identifier});
            if (reminder.key() == sessionId)
                wanted = *reminder;
        }
    }
    co_return wanted;
}

// Removes the program's reminders from all its lists in one commit, with or without the completed
// ones, and returns how many. If any removal is refused, none is made.
QCoro::Task<int> ReminderSyncService::clearAllPickleballReminders(bool includeCompleted)
{
    if (!m_store.hasReminderAccess())
        throw ReminderError::noPermission();
    QList<ReminderSnapshot> snapshots;
    try {
        for (const StoreCalendar &list : allPickleballLists()) {
            const ReminderPredicate predicate = includeCompleted
                                                    ? m_store.predicateForReminders(only(list))
                                                    : m_store.predicateForIncompleteReminders(
                                                          std::nullopt, std::nullopt, only(list));
            const QList<StoreReminder> reminders = co_await m_store.fetchReminders(predicate);
            snapshots += removeProgramReminders(reminders, list);
        }
        m_store.commit();
    } catch (...) {
        m_store.reset();
        throw;
    }
    // Set only after the commit, so a failure leaves the former undo list as it was.
    m_recentlyDeletedReminders = snapshots;
    co_return int(snapshots.size());
}

// Removes the program's reminders from the list of one club, or from the base list for an empty
// name. The list itself stays. If there is no such list the result is empty and the undo list
// keeps its content.
QCoro::Task<ReminderSyncService::DeletedReminders>
ReminderSyncService::deleteAllReminders(QString forClubName)
{
    if (!m_store.hasReminderAccess())
        throw ReminderError::noPermission();
    const QString title = EventKitNaming::title(forClubName);
    const QList<StoreCalendar> lists = m_store.calendars(EntityType::reminder);
    const std::optional<StoreCalendar> list = listTitled(lists, title);
    if (!list)
        co_return DeletedReminders{};
    DeletedReminders deleted;
    try {
        const ReminderPredicate predicate = m_store.predicateForReminders(only(*list));
        const QList<StoreReminder> reminders = co_await m_store.fetchReminders(predicate);
        deleted.snapshots = removeProgramReminders(reminders, *list);
        if (!deleted.snapshots.isEmpty())
            m_store.commit();
    } catch (...) {
        m_store.reset();
        throw;
    }
    deleted.count = int(deleted.snapshots.size());
    m_recentlyDeletedReminders = deleted.snapshots;
    co_return deleted;
}

// Stages the removal of every program reminder of the list; the first refusal ends it.
QList<ReminderSnapshot>
ReminderSyncService::removeProgramReminders(const QList<StoreReminder> &reminders,
                                            const StoreCalendar &list)
{
    QList<ReminderSnapshot> snapshots;
    for (const StoreReminder &reminder : reminders) {
        // The marker in the notes is enough here; the id behind it is not read. Reminders that the
        // member added to the list carry no marker and stay.
        if (!reminder.notes || !reminder.notes->contains(ReminderNotes::prefix))
            continue;
        snapshots.append(snapshot(reminder, list.title));
        // Called directly and not through `removeUncommitted`, because a refusal has to reach the
        // caller's catch, whose reset also drops the removals staged before it.
        m_store.remove(reminder, false);
    }
    return snapshots;
}

// MARK: undo

QCoro::Task<QStringList>
ReminderSyncService::restoreReminderSnapshots(QList<ReminderSnapshot> snapshots)
{
    QStringList identifiers;
    if (snapshots.isEmpty())
        co_return identifiers;
    const QList<StoreCalendar> lists = m_store.calendars(EntityType::reminder);
    for (const ReminderSnapshot &snapshot : std::as_const(snapshots)) {
        // Lists are not made again for an undo: a snapshot whose list is gone is passed over, and
        // its reminder is missing from the returned identifiers.
        const std::optional<StoreCalendar> list = listTitled(lists, snapshot.listTitle);
        if (!list)
            continue;
        // The restored reminder is a new one, so its identifier differs from the removed one's;
        // the caller needs the returned value to take the restoring back.
        StoreReminder reminder = m_store.makeReminder();
        reminder.title = snapshot.title;
        reminder.notes = snapshot.notes;
        reminder.calendarId = list->identifier;
        reminder.dueDateComponents = snapshot.dueDateComponents;
        for (const QDateTime &date : snapshot.alarmDates)
            reminder.alarms.append(StoreAlarm::absolute(date));
        if (saveUncommitted(reminder, std::nullopt))
            identifiers.append(reminder.identifier);
    }
    commitOrReset();
    co_return identifiers;
}

// Reopens the completed reminders of the given sessions, in each list that holds one, and returns
// the identifiers of those it changed. The changes of all lists are staged and land in one commit.
QCoro::Task<QStringList> ReminderSyncService::uncompleteReminders(QStringList sessionIds)
{
    QStringList identifiers;
    if (sessionIds.isEmpty())
        co_return identifiers;
    for (const StoreCalendar &list : allPickleballLists()) {
        const QHash<QString, StoreReminder> existing = co_await fetchExistingReminders(list);
        for (const QString &id : std::as_const(sessionIds)) {
            // A reminder that is already open is neither written nor returned, so undoing this
            // step later does not touch it.
            if (!existing.contains(id) || !existing.value(id).completed)
                continue;
            StoreReminder reminder = existing.value(id);
            reminder.completed = false;
            reminder.completionDate.reset();
            if (saveUncommitted(reminder, std::nullopt))
                identifiers.append(reminder.identifier);
        }
    }
    if (!identifiers.isEmpty())
        commitOrReset();
    co_return identifiers;
}

// Removes reminders by identifier, but only those found in the program's own lists; an identifier
// from elsewhere has no effect. Either all that were found are removed or, on an error, none.
QCoro::Task<> ReminderSyncService::deleteReminders(QStringList identifiers)
{
    if (identifiers.isEmpty())
        co_return;
    const QSet<QString> wanted(identifiers.cbegin(), identifiers.cend());
    bool removedAny = false;
    try {
        for (const StoreCalendar &list : allPickleballLists()) {
            const ReminderPredicate predicate = m_store.predicateForReminders(only(list));
            const QList<StoreReminder> reminders = co_await m_store.fetchReminders(predicate);
            for (const StoreReminder &reminder : reminders) {
                if (!wanted.contains(reminder.identifier))
                    continue;
                m_store.remove(reminder, false);
                removedAny = true;
            }
        }
        if (removedAny)
            m_store.commit();
    } catch (...) {
        m_store.reset();
        throw;
    }
}

// Puts changed reminders back to their earlier values and returns the values they had until now,
// so that the same call with the result reverses it. Entries without a session id, without their
// list or without a present reminder are passed over.
QCoro::Task<QList<ReminderSnapshot>>
ReminderSyncService::restoreReminderUpdateSnapshots(QList<ReminderSnapshot> snapshots)
{
    QList<ReminderSnapshot> replaced;
    const QList<StoreCalendar> lists = m_store.calendars(EntityType::reminder);
    for (const ReminderSnapshot &snapshotToRestore : std::as_const(snapshots)) {
        const std::optional<QString> id = snapshotToRestore.notes
                                              ? ReminderNotes::extractId(*snapshotToRestore.notes)
                                              : std::nullopt;
        const std::optional<StoreCalendar> list = listTitled(lists, snapshotToRestore.listTitle);
        if (!id || !list)
            continue;
        std::optional<StoreReminder> reminder = co_await findReminder(*id);
        if (!reminder)
            continue;
        // Taken before the fields are overwritten, with the list title looked up from the
        // reminder's present list.
        const ReminderSnapshot before = snapshot(*reminder, listTitleOf(*reminder, lists));
        reminder->title = snapshotToRestore.title;
        reminder->notes = snapshotToRestore.notes;
        reminder->calendarId = list->identifier;
        // A snapshot without a due date leaves the present one in place.
        if (snapshotToRestore.dueDateComponents)
            reminder->dueDateComponents = snapshotToRestore.dueDateComponents;
        if (saveUncommitted(*reminder, std::nullopt))
            replaced.append(before);
    }
    if (!replaced.isEmpty())
        commitOrReset();
    co_return replaced;
}

QCoro::Task<std::optional<StoreReminder>> ReminderSyncService::findReminder(QString sessionId)
{
    for (const StoreCalendar &list : allPickleballLists()) {
        const QHash<QString, StoreReminder> existing = co_await fetchExistingReminders(list);
        if (existing.contains(sessionId))
            co_return existing.value(sessionId);
    }
    co_return std::nullopt;
}

// None for a reminder without a list, or one whose list is not in `lists`.
std::optional<QString> ReminderSyncService::listTitleOf(const StoreReminder &reminder,
                                                        const QList<StoreCalendar> &lists)
{
    for (const StoreCalendar &list : lists) {
        if (reminder.calendarId == list.identifier)
            return list.title;
    }
    return std::nullopt;
}

// A failed commit must not leave its changes staged, or the next commit would carry them along.
// The error still goes on to the caller.
void ReminderSyncService::commitOrReset()
{
    try {
        m_store.commit();
    } catch (...) {
        m_store.reset();
        throw;
    }
}
