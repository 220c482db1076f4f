/*
 * Keeps the program's calendars in step with the booked sessions. An event carries its session's
 * id behind a marker in its notes, and later runs find it by that. A sync reads the existing
 * events, passes over the sessions to stage new and changed events, commits them, and then sweeps
 * away events whose session is no longer booked. Moves between calendars, healing, delete-all and
 * the restores work on the same store, and the `m_recently...` members collect what an undo needs.
 * Staged changes have to be committed or reset before anything that writes at once, or they would
 * go out with it.
 */
#include "Services/EventStore/CalendarSyncService.h"

#include "Models/Club.h"
#include "Platform/AsyncSleep.h"
#include "Platform/CancellationToken.h"
#include "Platform/Clock.h"
#include "Platform/EventStore/CalendarEventService.h"
#include "Platform/EventStore/EventStore.h"
#include "Platform/EventStore/EventStoreError.h"
#include "Platform/EventStore/StoreQueries.h"
#include "Platform/FileTaggedLog.h"
#include "Platform/IcuDateTime.h"
#include "Platform/UserDefaults.h"
#include "Services/EventStore/CalendarError.h"
#include "Services/EventStore/EventKitNaming.h"
#include "Services/EventStore/SyncLogService.h"
#include "SessionClassifier/SessionTitleFormatter.h"
#include "Stores/SessionHistoryStore.h"

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <utility>

namespace {

constexpr qint64 day = 86'400;
constexpr qint64 firstAlarmOffset = -7'500;
constexpr qint64 secondAlarmOffset = -300;
// One hour on each side of a played session. An event that overlaps this wider span still counts
// as the session's own, so one shifted by half an hour is not created a second time.
constexpr qint64 healingMargin = 3'600;
constexpr qint64 emptinessSpan = 94'608'000; // 1,095 days
// Three times `emptinessSpan`, or 3,285 days, so `calendarIsEmpty` reads three spans back and one
// ahead.
constexpr qint64 emptinessLookBack = 283'824'000;
const QString unknownSession = QStringLiteral("Unknown session");
// Changes a move or a delete-all stages before one commit: a commit costs a flush of the file
// system whatever its size, and a batch the store refuses is redone one change at a time.
constexpr qsizetype changesPerCommit = 250;
// How long the pass over booked sessions holds the event loop at a time, and how often it starts
// afresh after the calendars changed under it before it runs whole.
constexpr qint64 passSliceMs = 4;
// Starts 1 and 2 give way to the event loop and may be broken off. Start 3 does not, so calendars
// that keep changing cannot hold the sync up without end.
constexpr int passStarts = 3;

// A failed operation leaves nothing staged for a later commit to write. Other copies of the
// program stay out of the store from the operation's reads to its last write.
class StageGuard
{
public:
    explicit StageGuard(CalendarEventService &store)
        : m_store(store)
    {
        store.beginUpdate();
    }
    ~StageGuard()
    {
        // A higher number than at construction means this scope is being left by a throw. Testing
        // for any exception at all would also reset the stage of a guard built while another
        // exception was already unwinding.
        if (std::uncaught_exceptions() > m_exceptions)
            resetStage();
        // Runs on both ways out and after the reset, so the store is not given free while refused
        // changes are still staged.
        m_store.endUpdate();
    }
    StageGuard(const StageGuard &) = delete;
    StageGuard &operator=(const StageGuard &) = delete;

private:
    void resetStage()
    {
        // An exception leaving a destructor during unwinding ends the program, so a failing reset
        // must not get past this function.
        try {
            m_store.reset();
        } catch (...) {
            // The operation's own error is the one the caller sees.
            return;
        }
    }

    CalendarEventService &m_store;
    int m_exceptions = std::uncaught_exceptions();
};

// Tests whether a value is there, not whether it differs from zero: {absent, 0, 5} gives 0.
std::optional<int> firstPresent(std::initializer_list<std::optional<int>> values)
{
    for (const std::optional<int> &value : values) {
        if (value)
            return value;
    }
    return std::nullopt;
}

// Gathers everything a title is built from in one value, so that `eventTitle` can compare it with
// the parts of a remembered title. For the waitlist total and the free spots, the registration's
// figure goes before the reservation's, and the session's own figure comes last.
TitleParts titleParts(const Session &session, const QString &timeZone,
                      const TitleFormatConfig &format, bool forceShowLocation)
{
    // A program or special priority key is no session type of its own.
    const TitleSession facts{
        session.name,
        fromRawValue<SessionType>(session.sessionType).value_or(SessionType::unknown),
        session.location,
        session.clubId,
        session.startDate(),
        session.endDate(),
        timeZone,
        session.waitlistPosition,
        firstPresent({session.registrationTotalWaitlisted, session.reservationTotalWaitlisted,
                      session.waitlistCount}),
        firstPresent({session.registrationRemainingSpots, session.reservationRemainingSpots,
                      session.spotsRemaining}),
        session.registrationTotalSpots};
    return {.session = facts, .format = format, .forceShowLocation = forceShowLocation};
}

QString sessionTitle(const Session &session, const QString &timeZone,
                     const TitleFormatConfig &format, bool forceShowLocation)
{
    return SessionTitleFormatter::compactTitle(
        titleParts(session, timeZone, format, forceShowLocation));
}

// The session's club zone when the club is known, else the home club's.
QString sessionZone(const Session &session, const QString &gymTimezone)
{
    const std::optional<Club> club = Club::matching(session.location);
    // A club whose zone does not pass the check is treated like an unknown club, so titles are not
    // formatted in a zone ICU cannot use.
    if (club && IcuDateTime::isValidZone(club->timezone))
        return club->timezone;
    return gymTimezone;
}

// The home club's name in lower case; sessions elsewhere show their location in the title.
QString homeClubKey(const QString &homeLocation)
{
    for (const Club &club : Club::known()) {
        if (club.location.compare(homeLocation, Qt::CaseInsensitive) == 0)
            return club.name.toLower();
    }
    // A home location outside the club table still yields a key, made by the same formatter that
    // `showsLocation` applies to the session's location, so the two can be compared.
    return SessionTitleFormatter::clubName(homeLocation).toLower();
}

// Both sides are in lower case, so spelling differences in case do not matter. Without a home key
// there is nothing to compare with, and the location is shown for every session.
bool showsLocation(const Session &session, const QString &homeKey)
{
    return homeKey.isEmpty() ||
           homeKey != SessionTitleFormatter::clubName(session.location).toLower();
}

// Separates the program's events from others in the same calendars. `appEvents` drops what has no
// marker, so an event somebody added by hand is neither swept, moved nor deleted with the rest.
bool hasMarker(const StoreEvent &event)
{
    return event.notes && event.notes->contains(CalendarSyncService::notePrefix);
}

bool timeChanged(const StoreEvent &event, const Session &session)
{
    const auto differs = [](const QDateTime &a, const QDateTime &b) {
        // Up to one second counts as the same time: a difference of 1,000 ms is ignored, 1,001 ms
        // is a change. Without this, fractions of a second lost in storage would make an event
        // look changed on each sync.
        return std::abs(a.msecsTo(b)) > 1000;
    };
    return differs(event.startDate, session.startDate()) ||
           differs(event.endDate, session.endDate());
}

// An absent location and an empty one are the same here. From "A" to "B" the note reads "location:
// ~~A~~ → B", from nothing to "B" it reads "location: → B", and from "A" to nothing it ends in
// "(none)".
std::optional<QString> locationNote(const StoreEvent &event, const Session &session)
{
    const QString oldLocation = event.location.value_or(QString());
    const QString &newLocation = session.location;
    if (oldLocation == newLocation)
        return std::nullopt;
    if (oldLocation.isEmpty())
        return QStringLiteral("location: → ") + newLocation;
    if (!newLocation.isEmpty())
        return QStringLiteral("location: ~~") + oldLocation + QStringLiteral("~~ → ") + newLocation;
    return QStringLiteral("location: ~~") + oldLocation + QStringLiteral("~~ → (none)");
}

// Describes the title, the times and the location only. For an event that merely changes its
// calendar the two titles are equal and neither a splice nor a note is added.
std::optional<QString> formatUpdateDetail(const Session &session, const StoreEvent &existing,
                                          const QString &expectedTitle, const QString &timeZone)
{
    SyncLogService::UpdateChange change{existing.title, expectedTitle, false, {}, {}};
    if (timeChanged(existing, session)) {
        const auto range = [&timeZone](const QDateTime &start, const QDateTime &end) {
            return SessionTitleFormatter::formatDateTimeRange(start, end, timeZone,
                                                              TitleDateFormat::compactMonthDay,
                                                              TitleTimeFormat::compact12Hour);
        };
        change.titleSplices << SyncLogService::TitleSplice{
            range(existing.startDate, existing.endDate),
            range(session.startDate(), session.endDate())};
    }
    if (const std::optional<QString> note = locationNote(existing, session))
        change.extraNotes << *note;
    return SyncLogService::buildUpdateEntry(change);
}

// One turn of the event loop for the window.
QCoro::Task<> nextTurn()
{
    // Waits on a token of its own and not on the run's, so a Stop does not throw from here. The
    // pass looks at the run's token itself once the turn is over.
    const std::chrono::milliseconds noTime(0);
    const CancellationToken uncancelled = CancellationToken::none();
    co_await sleepFor(noTime, uncancelled);
}

QList<StoreCalendar> programCalendarsOf(const QList<StoreCalendar> &calendars)
{
    QList<StoreCalendar> result;
    for (const StoreCalendar &calendar : calendars) {
        if (EventKitNaming::isProgramTitle(calendar.title))
            result << calendar;
    }
    return result;
}

QDateTime secondsFrom(const QDateTime &instant, qint64 seconds)
{
    return instant.addSecs(seconds);
}

} // namespace

struct CalendarSyncService::ExistingEvents
{
    QHash<QString, StoreEvent> byId;
    // Session ids in the order they were first found, so the sweeps run in a fixed order.
    QStringList order;

    void insert(const QString &sessionId, StoreEvent event)
    {
        if (!byId.contains(sessionId))
            order << sessionId;
        // For an id found twice the later event replaces the earlier one, while its place in
        // `order` stays where the id was first seen.
        byId.insert(sessionId, std::move(event));
    }
};

// A session's event as the pass over booked sessions writes it, with what the run reports of it.
struct CalendarSyncService::PendingSave
{
    // As it was before the store gave it an identifier, for a save made again on its own.
    StoreEvent event;
    // Set once the store has taken the event, by `stageSave` or by the single save in
    // `takeCommitted`. It stays empty in a dry run.
    QString identifier;
    std::optional<CalendarEventSnapshot> before; // set for an update
    // The line for the run's report. An update without one is still written, but `countSave` does
    // not count it.
    std::optional<QString> line;
    QString club;
};

// The state of one sync, passed from the pass through the commits to the sweeps. It refers to the
// sessions, options and context instead of copying them, and `sessionsById` points into the
// session list, so all of these must outlive it and the list must not change meanwhile.
struct CalendarSyncService::SyncRun
{
    const QList<Session> &sessions;
    const SyncOptions &options;
    const RunContext &context;
    QString prefix{};
    SyncResult result{};
    ExistingEvents existing{};
    // Session ids the unbooked sweeps leave alone: every booked session the pass meets and, from
    // `endPass` on, the played ids.
    QSet<QString> keep{};
    // Identifiers of events already removed, or counted as removed in a dry run. The windows of
    // the sweeps can overlap, and this keeps an event from being handled twice.
    QSet<QString> removed{};
    QHash<QString, const Session *> sessionsById{};
    // Staged and not yet committed.
    QList<PendingSave> saves{};
    // The booking history, read by the first sweep that asks: nothing else writes it while a sync
    // runs, and a sweep that finds every event still booked never needs it.
    std::optional<QHash<QString, double>> seenBooked{};
    std::optional<QHash<QString, double>> cancelled{};
    // The titles this run used, to be remembered for the next.
    QHash<QString, RememberedTitle> titles{};
    QString localeId = IcuDateTime::currentLocaleId();
    // The pass stages every save for one commit at its end instead of committing in batches.
    bool oneCommit = false;
    // The pass only works out its saves, into `planned`, for them to be staged together later.
    bool planOnly = false;
    QList<PendingSave> planned{};

    void addLine(const QString &line)
    {
        result.details << prefix + line;
        // Brings `detailClubs` up to the length of `details`, so that the same index in both lists
        // gives a line and its club.
        while (result.detailClubs.size() < result.details.size())
            result.detailClubs << result.currentClub;
    }
};

// What the pass over booked sessions works out once and keeps from one session to the next.
struct CalendarSyncService::PassState
{
    // What a session's location decides, worked out once per location: the club table, the zone
    // and the club name cost more than the rest of an unchanged session's pass.
    struct Place
    {
        // Empty when events are not grouped by location; all sessions then share one entry in
        // `clubCalendars`, and so one calendar.
        QString clubName;
        QString zone;
        bool showsLocation = false;
    };

    QString homeKey;
    std::optional<QString> targetId;
    // Read once at the start of the pass. `getOrCreateCalendar` adds what it creates, so a new
    // calendar is found for the next club lookup without asking the store again.
    QList<StoreCalendar> known;
    QHash<QString, StoreCalendar> clubCalendars;
    QHash<QString, Place> places;
};

// One event on its way to another calendar. It holds enough to repeat the move on its own when the
// store refuses the batch it was staged in.
struct CalendarSyncService::PendingRefile
{
    StoreEvent event;
    StoreCalendar source;
    StoreCalendar destination;
    bool crossAccount = false;
    // Filled only for a move within an account; for a move across accounts it stays blank and must
    // not be offered for undo.
    CalendarEventSnapshot before;
};

// The snapshot waits here until the removal is committed and only then joins the undo list, so
// undo does not bring back an event that was never deleted.
struct CalendarSyncService::PendingRemoval
{
    StoreEvent event;
    CalendarEventSnapshot snapshot;
};

struct CalendarSyncService::RefileRun
{
    bool groupByLocation = false;
    std::optional<QString> targetId;
    const RunContext &context;
    int count = 0;
    // Keyed by club name, with the empty name for the single calendar used when events are not
    // grouped.
    QHash<QString, StoreCalendar> destinations;
    // Calendars that lost an event to another account. Only these are looked at for removal at the
    // end, so a calendar that was empty before the move is left standing.
    QList<StoreCalendar> emptied;
    // Staged and not yet committed.
    QList<PendingRefile> batch;
};

CalendarSyncService::CalendarSyncService(CalendarEventService &store, UserDefaults &historyDefaults,
                                         const Clock &clock)
    : m_store(store)
    , m_historyDefaults(historyDefaults)
    , m_clock(clock)
{}

CalendarSyncService::~CalendarSyncService() = default;

void CalendarSyncService::setPreferredAccountId(std::optional<QString> accountId)
{
    m_preferredAccountId = std::move(accountId);
}

QList<CalendarAccount> CalendarSyncService::availableAccounts() const
{
    return m_store.eventAccounts();
}

// Collects the facts and leaves the choice to `resolveTargetId`: the preferred account, the
// accounts there are, those that already hold program calendars, and the account of the default
// calendar. An account holding three program calendars appears three times in the list.
std::optional<QString> CalendarSyncService::targetAccountId() const
{
    QStringList calendarAccountIds;
    for (const StoreCalendar &calendar : allPickleballCalendars()) {
        if (const std::optional<QString> id = m_store.accountId(calendar))
            calendarAccountIds << *id;
    }
    std::optional<QString> defaultAccountId;
    if (const std::optional<StoreCalendar> calendar = m_store.defaultCalendarForNewEvents())
        defaultAccountId = m_store.accountId(*calendar);
    return CalendarAccount::resolveTargetId(m_preferredAccountId, availableAccounts(),
                                            calendarAccountIds, defaultAccountId);
}

// Called before anything is read or staged, so a refusal leaves the store as it was.
// `reconcileEventCalendars` and `healPlayedSessions` return 0 in the same situation instead of
// throwing.
void CalendarSyncService::requireAccess() const
{
    if (!m_store.hasCalendarAccess())
        throw CalendarError::noPermission();
}

// Goes by the title alone and looks in every account, so calendars left in an account that is no
// longer the target are still swept, moved and searched.
QList<StoreCalendar> CalendarSyncService::allPickleballCalendars() const
{
    return programCalendarsOf(m_store.calendars(EntityType::event));
}

QList<StoreEvent> CalendarSyncService::appEvents(const QList<StoreCalendar> &calendars,
                                                 const QDateTime &from, const QDateTime &to) const
{
    if (calendars.isEmpty())
        return {};
    // One query: the store gives the events calendar by calendar, in calendar order.
    QList<StoreEvent> events = m_store.events(m_store.predicateForEvents(from, to, calendars));
    events.removeIf([](const StoreEvent &event) { return !hasMarker(event); });
    return events;
}

StoreCalendar CalendarSyncService::getOrCreateCalendar(const QString &clubName,
                                                       const std::optional<QString> &accountId)
{
    // Reads the list afresh for callers that keep none. The overload adds a new calendar to this
    // local list only, so such a caller has to remember the result itself, as `refile` does in
    // `destinations`.
    QList<StoreCalendar> known = m_store.calendars(EntityType::event);
    return getOrCreateCalendar(clubName, accountId, known);
}

StoreCalendar CalendarSyncService::getOrCreateCalendar(const QString &clubName,
                                                       const std::optional<QString> &accountId,
                                                       QList<StoreCalendar> &known)
{
    const QString title = EventKitNaming::title(clubName);
    for (const StoreCalendar &calendar : std::as_const(known)) {
        if (calendar.title != title)
            continue;
        // Without an account any calendar of that title will do. With one, a calendar of the same
        // title in a different account is passed over and a new one may be created beside it.
        if (!accountId || m_store.accountId(calendar) == accountId)
            return calendar;
    }
    StoreCalendar calendar = m_store.makeCalendar(accountId);
    calendar.title = title;
    m_store.saveCalendar(calendar, true);
    // Keeps the caller's list complete. Without this the next lookup of the same title would miss
    // the calendar and create it again.
    known << calendar;
    return calendar;
}

// Prefers the calendar in the target account and falls back on the first of that title elsewhere.
// It creates nothing: with no such calendar the result is absent and the restores skip the
// snapshot.
std::optional<StoreCalendar>
CalendarSyncService::calendarTitled(const QString &title,
                                    const std::optional<QString> &targetId) const
{
    std::optional<StoreCalendar> first;
    for (const StoreCalendar &calendar : m_store.calendars(EntityType::event)) {
        if (calendar.title != title)
            continue;
        if (m_store.accountId(calendar) == targetId)
            return calendar;
        if (!first)
            first = calendar;
    }
    return first;
}

// True only when both accounts are known and differ. An event without a calendar, or a calendar
// without an account, counts as the same account and is then handled as a plain change of
// calendar.
bool CalendarSyncService::isCrossAccount(const StoreEvent &event,
                                         const StoreCalendar &calendar) const
{
    if (!event.calendarId)
        return false;
    const std::optional<StoreCalendar> own = m_store.calendar(*event.calendarId);
    if (!own)
        return false;
    const std::optional<QString> ownAccount = m_store.accountId(*own);
    const std::optional<QString> targetAccount = m_store.accountId(calendar);
    return ownAccount && targetAccount && *ownAccount != *targetAccount;
}

// Writes the copy at once instead of staging it. The returned event is the one that went through
// the save, so `refileAtOnce` can remove exactly this copy should the original refuse to go.
std::optional<StoreEvent> CalendarSyncService::copyEvent(const StoreEvent &event,
                                                         const StoreCalendar &calendar,
                                                         const RunContext &context)
{
    StoreEvent copy = copyOf(event, calendar);
    try {
        m_store.save(copy, Span::thisEvent);
    } catch (const EventStoreError &error) {
        logWarning(QStringLiteral("Could not copy calendar event to ") + calendar.title +
                       QStringLiteral(": ") + error.description(),
                   context.runId);
        return std::nullopt;
    }
    return copy;
}

// Starts from a new event, so the original's identifier is not carried over and both can exist
// side by side until the original is removed. A field that is to survive a move between accounts
// has to be listed here.
StoreEvent CalendarSyncService::copyOf(const StoreEvent &event, const StoreCalendar &calendar) const
{
    StoreEvent copy = m_store.makeEvent();
    copy.title = event.title;
    copy.startDate = event.startDate;
    copy.endDate = event.endDate;
    copy.allDay = event.allDay;
    copy.timeZone = event.timeZone;
    copy.location = event.location;
    copy.notes = event.notes;
    copy.url = event.url;
    copy.availability = event.availability;
    copy.alarms = event.alarms;
    copy.calendarId = calendar.identifier;
    return copy;
}

bool CalendarSyncService::calendarIsEmpty(const StoreCalendar &calendar) const
{
    const QDateTime now = m_clock.now();
    const QDateTime end = secondsFrom(now, emptinessSpan);
    // Reads in steps of 1,095 days: the windows start at -3,285, -2,190, -1,095 and 0 days from
    // now, and the last ends at +1,095. It stops at the first window that holds an event.
    for (QDateTime from = secondsFrom(now, -emptinessLookBack); from < end;
         from = secondsFrom(from, emptinessSpan)) {
        const QDateTime to = std::min(secondsFrom(from, emptinessSpan), end);
        // Asks for all events and not only the marked ones, so a calendar with an entry somebody
        // made by hand counts as in use and is not removed.
        if (!m_store.events(m_store.predicateForEvents(from, to, {{calendar}})).isEmpty())
            return false;
    }
    return true;
}

CalendarSyncService::ExistingEvents
CalendarSyncService::fetchExistingEvents(const QList<StoreCalendar> &calendars,
                                         const QList<Session> &sessions) const
{
    ExistingEvents existing;
    // With no sessions there is no latest start to end the window at, and `max_element` would give
    // an iterator that must not be dereferenced.
    if (sessions.isEmpty() || calendars.isEmpty())
        return existing;
    const auto latest = std::max_element(
        sessions.cbegin(), sessions.cend(),
        [](const Session &a, const Session &b) { return a.startTimestamp < b.startTimestamp; });
    const QDateTime from = IcuDateTime::startOfDay(m_clock.now());
    // The window runs from the start of today to 24 hours after the latest start. If today is 10
    // March and the last session starts on 14 March at 18:00, it ends on 15 March at 18:00.
    const QDateTime to = secondsFrom(latest->startDate(), day);
    // Calendar by calendar in store order, so a later calendar's event replaces an earlier one.
    QList<StoreEvent> events = m_store.events(m_store.predicateForEvents(from, to, calendars));
    existing.byId.reserve(events.size());
    for (StoreEvent &event : events) {
        if (const std::optional<QString> id = extractNoteId(event.notes))
            existing.insert(*id, std::move(event));
    }
    return existing;
}

// Takes the text from behind the first marker up to the line break: the marker followed by "abc",
// a line break and "bring water" gives "abc". Text before the marker is ignored. Notes without the
// marker give no id, which is how foreign events are told apart.
std::optional<QString> CalendarSyncService::extractNoteId(const std::optional<QString> &notes)
{
    if (!notes)
        return std::nullopt;
    const qsizetype marker = notes->indexOf(notePrefix);
    if (marker < 0)
        return std::nullopt;
    const qsizetype start = marker + notePrefix.size();
    const qsizetype lineBreak = notes->indexOf(QLatin1Char('\n'), start);
    if (lineBreak >= 0)
        return notes->mid(start, lineBreak - start);
    return notes->mid(start).trimmed();
}

// Looks 730 days back and 365 ahead, calendar by calendar, and returns the first event with that
// id. An event outside this window is reported as not found.
std::optional<StoreEvent> CalendarSyncService::findEvent(const QString &sessionId) const
{
    const QDateTime now = m_clock.now();
    const QDateTime from = secondsFrom(now, -730 * day);
    const QDateTime to = secondsFrom(now, 365 * day);
    for (const StoreCalendar &calendar : allPickleballCalendars()) {
        for (const StoreEvent &event :
             m_store.events(m_store.predicateForEvents(from, to, {{calendar}}))) {
            if (extractNoteId(event.notes) == sessionId)
                return event;
        }
    }
    return std::nullopt;
}

// Records the calendar by title, because `calendarTitled` looks it up by title when the snapshot
// is restored. An event whose calendar is unset or unknown is filed under the base title.
CalendarEventSnapshot CalendarSyncService::snapshot(const StoreEvent &event,
                                                    const QString &missingTitle) const
{
    std::optional<StoreCalendar> calendar;
    if (event.calendarId)
        calendar = m_store.calendar(*event.calendarId);
    return {calendar ? calendar->title : EventKitNaming::baseTitle,
            event.title.value_or(missingTitle),
            event.startDate,
            event.endDate,
            event.location,
            event.notes};
}

// Turns a store error into a log entry and `false`, so one refused event does not end the caller's
// loop. On success the store has filled in the event's identifier. `failures` is null for callers
// that do not report a sync result.
bool CalendarSyncService::saveEvent(StoreEvent &event, const RunContext &context,
                                    SyncResult *failures)
{
    // The store lists it once a launch as a file it will not rewrite.
    if (event.parsedWithErrors)
        return false;
    try {
        m_store.save(event, Span::thisEvent);
        return true;
    } catch (const EventStoreError &error) {
        logWarning(QStringLiteral("Calendar event \"") + event.title.value_or(unknownSession) +
                       QStringLiteral("\" was not saved: ") + error.description(),
                   context.runId);
        if (failures)
            failures->noteUnwritten(error.description());
        return false;
    }
}

QCoro::Task<> CalendarSyncService::readAhead()
{
    co_await m_store.readAhead();
}

CalendarSyncService::SyncResult CalendarSyncService::sync(const QList<Session> &sessions,
                                                          const SyncOptions &options,
                                                          RunContext context)
{
    requireAccess();
    StageGuard guard(m_store);
    SyncRun run{.sessions = sessions,
                .options = options,
                .context = context,
                .prefix = options.dryRun ? QStringLiteral("[DRY RUN] ") : QString()};
    beginSync(run);
    // Brings down the last batch, which is usually not full. It must happen before the sweeps,
    // since their removals are written at once and would take staged saves with them.
    commitSaves(run);
    finishSync(run);
    return run.result;
}

QCoro::Task<CalendarSyncService::SyncResult>
CalendarSyncService::syncInBackground(QList<Session> sessions, SyncOptions options,
                                      RunContext context)
{
    requireAccess();
    StageGuard guard(m_store);
    SyncRun run{.sessions = sessions,
                .options = options,
                .context = context,
                .prefix = options.dryRun ? QStringLiteral("[DRY RUN] ") : QString(),
                .oneCommit = true,
                .planOnly = true};
    // The pass works out its saves in slices with the event loop running between them, and
    // stages them together afterwards, so nothing of it shows before its one commit. Should the
    // calendars change between two slices, the pass starts again from a fresh read; the last
    // allowed start runs whole.
    for (int start = 1;; ++start) {
        // Repeated on each start, because the events read before an interruption may no longer
        // match the store.
        prepareSync(run);
        PassState pass = startPass(run);
        const bool sliced = start < passStarts;
        QElapsedTimer slice;
        slice.start();
        bool interrupted = false;
        for (const Session &session : std::as_const(sessions)) {
            passOver(run, pass, session);
            if (!sliced || slice.elapsed() < passSliceMs)
                continue;
            // Taken after the session's own work, so a calendar the pass has just created does not
            // count as a change from outside. A different number after the turn means the events
            // read earlier may be stale.
            const quint64 changesBefore = m_store.changeCount();
            co_await nextTurn();
            if (context.cancellation.isCancelled() || m_store.changeCount() != changesBefore) {
                interrupted = true;
                break;
            }
            slice.restart();
        }
        // A Stop leaves the loop here as well, without another start; the check below the loop
        // then throws.
        if (!interrupted || context.cancellation.isCancelled())
            break;
        restartPass(run);
    }
    // A Stop while the pass works ends the sync before it stages anything.
    context.cancellation.throwIfCancelled();
    endPass(run);
    stagePlanned(run);
    // Every save of the pass lands in one commit, whose files are written off the GUI thread.
    const QList<PendingSave> batch = std::exchange(run.saves, {});
    std::optional<QString> refusal;
    if (!batch.isEmpty()) {
        try {
            co_await m_store.commitInBackground();
        } catch (const EventStoreError &error) {
            // Keeps only the text. `takeCommitted` takes it as the sign to write the events again
            // one at a time, so a refused batch does not end the sync.
            refusal = error.description();
        }
        takeCommitted(run, batch, refusal);
    }
    // Each sweep reads the calendars afresh and writes its removals at once, so the window may
    // have a turn between them.
    co_await nextTurn();
    sweepUnbookedSessions(run);
    // Read once for both sweeps below. Should midnight pass during the turn between them, they
    // still agree on where today begins and leave no gap.
    const QDateTime now = m_clock.now();
    co_await nextTurn();
    sweepPriorDays(run, now);
    co_await nextTurn();
    sweepToday(run, now);
    co_return run.result;
}

void CalendarSyncService::beginSync(SyncRun &run)
{
    prepareSync(run);
    passOverBookedSessions(run);
}

void CalendarSyncService::prepareSync(SyncRun &run)
{
    const QList<Session> &sessions = run.sessions;
    // The undo lists describe one sync at a time, so they are emptied before a new one and again
    // on each fresh start of the pass.
    m_recentlyDeletedPastEvents.clear();
    m_recentlyCreatedEventIds.clear();
    m_recentlyUpdatedEventSnapshots.clear();
    // Sized up front: growing a table of ten thousand sessions step by step costs more than
    // filling it.
    run.sessionsById.reserve(sessions.size());
    run.keep.reserve(sessions.size());
    run.titles.reserve(sessions.size());
    for (const Session &session : sessions) {
        // For an id listed twice the first session stays. The map holds pointers into the run's
        // session list and serves `logTitle`.
        if (!run.sessionsById.contains(session.id))
            run.sessionsById.insert(session.id, &session);
    }
    run.existing = fetchExistingEvents(allPickleballCalendars(), sessions);
}

// Throws away what a broken-off pass worked out; `prepareSync` then fills the maps again. `saves`
// needs no clearing, because in a planning pass `passOver` commits whatever it stages before it
// returns.
void CalendarSyncService::restartPass(SyncRun &run)
{
    run.result = {};
    run.existing = {};
    run.keep.clear();
    run.sessionsById.clear();
    run.titles.clear();
    run.planned.clear();
}

void CalendarSyncService::finishSync(SyncRun &run)
{
    sweepUnbookedSessions(run);
    const QDateTime now = m_clock.now();
    sweepPriorDays(run, now);
    sweepToday(run, now);
}

void CalendarSyncService::sweepUnbookedSessions(SyncRun &run)
{
    // Notes the kept ids in the history, so that a later sync can tell a session that stayed
    // booked until its end from one that was given up.
    SessionHistoryStore::markBooked(run.keep, m_historyDefaults, m_clock);
    QList<StoreEvent> unbooked;
    for (const QString &id : run.existing.order) {
        if (!run.keep.contains(id))
            unbooked << run.existing.byId.value(id);
    }
    sweepUnbooked(run, unbooked, QStringLiteral("(unbooked)"), std::nullopt);
}

// Covers the seven days before today: on 10 March from 3 March, 00:00, to 10 March, 00:00.
// Everything in there is treated as ended, so an event goes only when the history does not show
// its session as booked to the end.
void CalendarSyncService::sweepPriorDays(SyncRun &run, const QDateTime &now)
{
    const QDateTime today = IcuDateTime::startOfDay(now);
    const QDateTime weekAgo = IcuDateTime::startOfDay(secondsFrom(now, -7 * day));
    if (weekAgo < today)
        sweepUnbooked(run, appEvents(allPickleballCalendars(), weekAgo, today),
                      QStringLiteral("(cancelled — prior day)"), true);
}

void CalendarSyncService::sweepToday(SyncRun &run, const QDateTime &now)
{
    const QList<Session> &sessions = run.sessions;
    const QDateTime today = IcuDateTime::startOfDay(now);
    const QList<StoreCalendar> calendars = allPickleballCalendars();
    // The window runs from the start of today to the first session's start. With a first session
    // at 18:00 it covers 00:00 to 18:00; with no sessions it ends now.
    QDateTime earliest = now;
    if (!sessions.isEmpty()) {
        earliest = std::min_element(sessions.cbegin(), sessions.cend(),
                                    [](const Session &a, const Session &b) {
                                        return a.startTimestamp < b.startTimestamp;
                                    })
                       ->startDate();
    }
    // The list may begin with a session from an earlier day. The window would then be turned
    // round, so it is skipped.
    if (today < earliest)
        sweepUnbooked(run, appEvents(calendars, today, earliest),
                      QStringLiteral("(left/cancelled today)"), std::nullopt);
    if (run.options.removePastEvents)
        removePastEvents(run, calendars);

    if (!run.options.dryRun)
        m_store.commit();
}

CalendarSyncService::PassState CalendarSyncService::startPass(const SyncRun &run) const
{
    return {.homeKey = homeClubKey(run.options.homeLocation),
            .targetId = targetAccountId(),
            .known = m_store.calendars(EntityType::event),
            .clubCalendars = {},
            .places = {}};
}

void CalendarSyncService::passOverBookedSessions(SyncRun &run)
{
    PassState pass = startPass(run);
    for (const Session &session : run.sessions)
        passOver(run, pass, session);
    endPass(run);
}

void CalendarSyncService::endPass(SyncRun &run)
{
    // A played session may no longer be listed as booked. Adding its id here, before the sweeps,
    // keeps its event from being taken for an abandoned booking.
    run.keep.unite(run.options.playedIds);
    // Replaces the remembered titles as a whole, so those of sessions that have left the list do
    // not pile up.
    m_titles = std::move(run.titles);
}

// Decides for one session whether its event is missing, outdated or fine. The result is counted in
// a dry run, put into `planned` by a planning pass, or staged straight away.
void CalendarSyncService::passOver(SyncRun &run, PassState &pass, const Session &session)
{
    const SyncOptions &options = run.options;
    // The id stays out of `keep`, so an event that exists for this session is left to the sweeps.
    if (!session.booked)
        return;
    // Done before any of the returns below, since an event that needs no change has to be kept as
    // well.
    run.keep.insert(session.id);
    auto place = pass.places.constFind(session.location);
    if (place == pass.places.cend())
        place = pass.places.insert(
            session.location,
            {.clubName = options.groupByLocation ? SessionTitleFormatter::clubName(session.location)
                                                 : QString(),
             .zone = sessionZone(session, options.gymTimezone),
             .showsLocation = showsLocation(session, pass.homeKey)});
    const QString clubName = place->clubName;
    if (!pass.clubCalendars.contains(clubName)) {
        // A new calendar is written at once; the saves so far must not ride on its commit.
        stagePlanned(run);
        commitSaves(run);
        pass.clubCalendars.insert(clubName,
                                  getOrCreateCalendar(clubName, pass.targetId, pass.known));
    }
    const StoreCalendar calendar = pass.clubCalendars.value(clubName);
    run.result.currentClub = EventKitNaming::clubLabel(calendar.title);

    const QString zone = place->zone;
    const bool forceShowLocation = place->showsLocation;
    const QString expectedTitle = eventTitle(
        run, session.id, titleParts(session, zone, options.titleFormat, forceShowLocation));

    const auto found = run.existing.byId.constFind(session.id);
    const StoreEvent *existing = found == run.existing.byId.cend() ? nullptr : &*found;
    StoreCalendar calendarToWrite = calendar;
    std::optional<QString> updateLine;
    std::optional<CalendarEventSnapshot> before;
    if (existing) {
        const bool sameCalendar = existing->calendarId == calendar.identifier;
        const bool acrossAccounts = !sameCalendar && isCrossAccount(*existing, calendar);
        // An event in another account is updated where it is. Moving it would take a copy and a
        // removal, which is the work of `reconcileEventCalendars`.
        if (acrossAccounts)
            calendarToWrite = *m_store.calendar(*existing->calendarId);
        // A different calendar is a reason to write only within the account. Across accounts the
        // event would otherwise look outdated on each sync without ever being moved.
        const bool needsUpdate = (!sameCalendar && !acrossAccounts) ||
                                 existing->title != expectedTitle ||
                                 timeChanged(*existing, session) ||
                                 existing->location.value_or(QString()) != session.location;
        if (!needsUpdate)
            return;
        updateLine = formatUpdateDetail(session, *existing, expectedTitle, zone);
        before = snapshot(*existing, QString());
    }

    PendingSave pending{
        .event = existing ? *existing : m_store.makeEvent(),
        .identifier = {},
        .before = before,
        .line = existing
                    ? updateLine
                    : QStringLiteral("+ ") +
                          sessionTitle(session, zone, TitleFormatConfig::defaultFormat(), false),
        .club = run.result.currentClub};
    // Counts and reports the change as a real run would, and returns before anything is staged.
    if (options.dryRun) {
        countSave(run, pending);
        return;
    }
    StoreEvent &event = pending.event;
    event.title = expectedTitle;
    event.startDate = session.startDate();
    event.endDate = session.endDate();
    event.location = session.location;
    // Notes that already name this session are left alone, so text somebody added to them survives
    // an update.
    if (extractNoteId(event.notes) != session.id)
        event.notes = notePrefix + session.id;
    event.calendarId = calendarToWrite.identifier;
    // Alarms are set on new events only. An existing event keeps its own, including any the user
    // changed or deleted.
    if (!existing)
        event.alarms = {StoreAlarm::relative(firstAlarmOffset),
                        StoreAlarm::relative(secondAlarmOffset)};
    if (run.planOnly)
        run.planned << std::move(pending);
    else
        stageSave(run, std::move(pending));
}

QString CalendarSyncService::eventTitle(SyncRun &run, const QString &sessionId,
                                        const TitleParts &parts) const
{
    const auto known = m_titles.constFind(sessionId);
    // A remembered title is used again only if both the parts and the locale are the same as when
    // it was built; a change of either formats it anew.
    const QString title = known != m_titles.cend() && known->isBuiltFrom(parts, run.localeId)
                              ? known->title
                              : SessionTitleFormatter::compactTitle(parts);
    // Stored even when the title was reused, because `endPass` keeps only what this run has put
    // here.
    run.titles.insert(sessionId, {.parts = parts, .localeId = run.localeId, .title = title});
    return title;
}

void CalendarSyncService::stagePlanned(SyncRun &run)
{
    for (PendingSave &pending : std::exchange(run.planned, {}))
        stageSave(run, std::move(pending));
}

void CalendarSyncService::stageSave(SyncRun &run, PendingSave pending)
{
    // The store lists it once a launch as a file it will not rewrite.
    if (pending.event.parsedWithErrors)
        return;
    // The store works on a copy. `pending.event` keeps the state without a new identifier, so that
    // after a reset it can be saved again as if it had never been staged.
    StoreEvent staged = pending.event;
    try {
        m_store.save(staged, Span::thisEvent, false);
    } catch (const EventStoreError &error) {
        logWarning(QStringLiteral("Calendar event \"") + staged.title.value_or(unknownSession) +
                       QStringLiteral("\" was not saved: ") + error.description(),
                   run.context.runId);
        run.result.noteUnwritten(error.description());
        return;
    }
    pending.identifier = staged.identifier;
    run.saves << pending;
    // Normally every 250 saves go out together: 600 changes make two commits here and a last one
    // of 100 from the caller. With `oneCommit` they pile up for the background commit.
    if (run.saves.size() >= changesPerCommit && !run.oneCommit)
        commitSaves(run);
}

// Events are written in batches, each one commit: a commit's flushes cost about the same for one
// event as for hundreds. A batch the store refuses is written again one event at a time.
void CalendarSyncService::commitSaves(SyncRun &run)
{
    // Empties the run's list before the commit, so a save belongs to one batch only and cannot be
    // written or counted again.
    const QList<PendingSave> batch = std::exchange(run.saves, {});
    if (batch.isEmpty())
        return;
    std::optional<QString> refusal;
    try {
        m_store.commit();
    } catch (const EventStoreError &error) {
        refusal = error.description();
    }
    takeCommitted(run, batch, refusal);
}

void CalendarSyncService::takeCommitted(SyncRun &run, const QList<PendingSave> &batch,
                                        const std::optional<QString> &refusal)
{
    // `countSave` switches the current club to that of each saved event. The club the pass is
    // working on is put back at the end, so later lines are filed correctly.
    const QString club = run.result.currentClub;
    if (!refusal) {
        for (const PendingSave &pending : batch)
            countSave(run, pending);
        run.result.currentClub = club;
        return;
    }
    logDebug(QStringLiteral("Calendar events saved one by one: ") + *refusal, run.context.runId);
    // Clears the refused batch out of the stage. Otherwise the first single save below would try
    // to commit all of it again.
    m_store.reset();
    // Each entry is copied, because the save fills in the event's identifier and the batch itself
    // is constant.
    for (PendingSave pending : batch) {
        if (!saveEvent(pending.event, run.context, &run.result))
            continue;
        pending.identifier = pending.event.identifier;
        countSave(run, pending);
    }
    run.result.currentClub = club;
}

// Runs only once an event is really written, or in a dry run, so the counts and undo lists do not
// include refused saves.
void CalendarSyncService::countSave(SyncRun &run, const PendingSave &pending)
{
    // A dry run has changed nothing, so it leaves nothing to undo.
    if (!run.options.dryRun) {
        if (pending.before)
            m_recentlyUpdatedEventSnapshots << *pending.before;
        else
            m_recentlyCreatedEventIds << pending.identifier;
    }
    // A creation is always counted, an update only if it has a line to show. The undo snapshot
    // above is kept either way.
    if (!pending.before)
        ++run.result.created;
    else if (pending.line)
        ++run.result.updated;
    if (pending.line) {
        run.result.currentClub = pending.club;
        run.addLine(*pending.line);
    }
}

void CalendarSyncService::sweepUnbooked(SyncRun &run, const QList<StoreEvent> &events,
                                        const QString &suffix, std::optional<bool> forceEnded)
{
    // Without a fresh list of reservations a missing id proves nothing, and going on would delete
    // the events of sessions that are still booked.
    if (!run.options.reservationsFetched)
        return;
    for (const StoreEvent &event : events) {
        const std::optional<QString> id = extractNoteId(event.notes);
        if (!id || run.keep.contains(*id))
            continue;
        // `true` declares all the events ended, as for prior days. Without a value the event's own
        // end decides, so a session still running counts as given up once it is no longer booked.
        const bool ended = forceEnded.value_or(event.endDate < m_clock.now());
        if (ended && bookedUntilItEnded(run, *id))
            continue;
        removeForSweep(run, event, suffix);
    }
}

bool CalendarSyncService::bookedUntilItEnded(SyncRun &run, const QString &sessionId) const
{
    if (!run.seenBooked) {
        run.seenBooked =
            SessionHistoryStore::times(m_historyDefaults, SessionHistoryStore::bookedKey);
        run.cancelled =
            SessionHistoryStore::times(m_historyDefaults, SessionHistoryStore::canceledKey);
    }
    // Both are needed: the id was seen as booked at some time, and no cancellation was recorded.
    // An id the history does not know gives `false`, and its event is removed.
    return run.seenBooked->contains(sessionId) && !run.cancelled->contains(sessionId);
}

void CalendarSyncService::removePastEvents(SyncRun &run, const QList<StoreCalendar> &calendars)
{
    const QDateTime now = m_clock.now();
    // Goes back 365 days and judges by the end time alone. Neither `keep` nor the history is
    // asked, as the user has chosen not to keep past events.
    for (const StoreEvent &event : appEvents(calendars, secondsFrom(now, -365 * day), now)) {
        // An event still under way is no past event; removing it would only make the next sync
        // create it again.
        if (!(event.endDate < now))
            continue;
        removeForSweep(run, event, QStringLiteral("(past)"));
    }
}

void CalendarSyncService::removeForSweep(SyncRun &run, const StoreEvent &event,
                                         const QString &suffix)
{
    if (run.removed.contains(event.identifier))
        return;
    std::optional<StoreCalendar> calendar;
    if (event.calendarId)
        calendar = m_store.calendar(*event.calendarId);
    // Must be set before `addLine`, which files the line under the current club. An unknown
    // calendar gives an empty club.
    run.result.currentClub = calendar ? EventKitNaming::clubLabel(calendar->title) : QString();
    const QString line = QStringLiteral("✗ ") + logTitle(run, event) + QLatin1Char(' ') + suffix;
    if (run.options.dryRun) {
        // Counted once, as the real run would remove it once.
        run.removed.insert(event.identifier);
        run.addLine(line);
        ++run.result.deleted;
        return;
    }
    try {
        m_store.remove(event, Span::thisEvent);
    } catch (const EventStoreError &error) {
        logWarning(QStringLiteral("Calendar event \"") + event.title.value_or(unknownSession) +
                       QStringLiteral("\" was not removed: ") + error.description(),
                   run.context.runId);
        // The identifier is not added to `removed`, so a later sweep of the same run that meets
        // the event tries again.
        run.result.noteUnwritten(error.description());
        return;
    }
    run.removed.insert(event.identifier);
    run.addLine(line);
    ++run.result.deleted;
    // Recorded after the removal has succeeded; `event` is the caller's value and still holds all
    // fields.
    m_recentlyDeletedPastEvents << snapshot(event, unknownSession);
}

// Prefers the session's own title in the default format, so a line reads the same whatever title
// format the calendar uses. For a session this run does not know, the event's stored title has to
// do.
QString CalendarSyncService::logTitle(const SyncRun &run, const StoreEvent &event) const
{
    if (const std::optional<QString> id = extractNoteId(event.notes)) {
        if (const Session *session = run.sessionsById.value(*id)) {
            return sessionTitle(*session, sessionZone(*session, run.options.gymTimezone),
                                TitleFormatConfig::defaultFormat(), false);
        }
    }
    return event.title.value_or(unknownSession);
}

int CalendarSyncService::countEventsOutside(const QString &accountId) const
{
    const QDateTime now = m_clock.now();
    int count = 0;
    for (const StoreCalendar &calendar : allPickleballCalendars()) {
        // A calendar whose account is unknown compares as different, so its events count as
        // outside. The window is the one `reconcileEventCalendars` uses, so both look at the same
        // events.
        if (m_store.accountId(calendar) == accountId)
            continue;
        count +=
            int(appEvents({calendar}, secondsFrom(now, -730 * day), secondsFrom(now, 365 * day))
                    .size());
    }
    return count;
}

int CalendarSyncService::moveEvents(const QString &toAccountId, bool groupByLocation,
                                    const QString &homeLocation, RunContext context)
{
    requireAccess();
    StageGuard guard(m_store);
    const std::optional<QString> previous = m_preferredAccountId;
    // Set before the calendars are reconciled, since `targetAccountId` reads it there. If the
    // account turns out to accept no calendar, the earlier choice is put back.
    m_preferredAccountId = toAccountId;

    QString clubName;
    if (groupByLocation) {
        for (const Club &club : Club::known()) {
            if (club.location.compare(homeLocation, Qt::CaseInsensitive) == 0) {
                clubName = club.name;
                break;
            }
        }
    }
    const QString probeTitle = EventKitNaming::title(clubName);
    const QList<StoreCalendar> calendars = m_store.calendars(EntityType::event);
    // Looks for a calendar the target account already has. If there is none, creating one serves
    // as the test whether the account takes calendars, before a single event has been moved.
    const bool present =
        std::any_of(calendars.cbegin(), calendars.cend(), [&](const StoreCalendar &calendar) {
            return calendar.title == probeTitle && m_store.accountId(calendar) == toAccountId;
        });
    if (!present) {
        StoreCalendar calendar = m_store.makeCalendar(toAccountId);
        calendar.title = probeTitle;
        try {
            m_store.saveCalendar(calendar, true);
        } catch (const EventStoreError &error) {
            m_preferredAccountId = previous;
            QString name = QStringLiteral("that account");
            for (const CalendarAccount &account : availableAccounts()) {
                if (account.id == toAccountId) {
                    name = account.displayName();
                    break;
                }
            }
            logWarning(QStringLiteral("Calendar account ") + name +
                           QStringLiteral(" rejected a new calendar: ") + error.description(),
                       context.runId);
            throw CalendarError::accountRejectedCalendar(name);
        }
    }
    // Opens a second StageGuard within this one, so the store's `beginUpdate` and `endUpdate` have
    // to nest. The new account stays the preferred one from here on.
    return reconcileEventCalendars(groupByLocation, std::move(context));
}

// Puts each of the program's events into the calendar its location and the target account call
// for, and returns how many moved. An event already in place costs no write, so a second run with
// the same settings moves nothing.
int CalendarSyncService::reconcileEventCalendars(bool groupByLocation, RunContext context)
{
    if (!m_store.hasCalendarAccess())
        return 0;
    const QList<StoreCalendar> calendars = allPickleballCalendars();
    if (calendars.isEmpty())
        return 0;
    StageGuard guard(m_store);
    RefileRun run{groupByLocation, targetAccountId(), context, 0, {}, {}, {}};
    const QDateTime now = m_clock.now();
    for (const StoreCalendar &calendar : calendars) {
        for (const StoreEvent &event :
             appEvents({calendar}, secondsFrom(now, -730 * day), secondsFrom(now, 365 * day)))
            refile(run, event, calendar);
    }
    // The last moves have to be written first; the emptiness check below would otherwise judge the
    // calendars before those were final.
    commitRefiles(run);
    for (const StoreCalendar &calendar : run.emptied) {
        if (!calendarIsEmpty(calendar))
            continue;
        try {
            m_store.removeCalendar(calendar, true);
        } catch (const EventStoreError &error) {
            // A calendar that cannot be removed does no harm to the moved events, so this is only
            // logged and the count stands.
            logDebug(QStringLiteral("Calendar \"") + calendar.title + QStringLiteral("\" kept: ") +
                         error.description(),
                     context.runId);
        }
    }
    return run.count;
}

void CalendarSyncService::refile(RefileRun &run, const StoreEvent &event,
                                 const StoreCalendar &source)
{
    const QString clubName =
        run.groupByLocation ? SessionTitleFormatter::clubName(event.location.value_or(QString()))
                            : QString();
    if (!run.destinations.contains(clubName)) {
        // A new calendar is written at once; the staged moves must not ride on its commit.
        commitRefiles(run);
        run.destinations.insert(clubName, getOrCreateCalendar(clubName, run.targetId));
    }
    const StoreCalendar destination = run.destinations.value(clubName);
    // Also covers an event met again because it was moved into a calendar that comes later in the
    // loop.
    if (event.calendarId == destination.identifier)
        return;

    const bool crossAccount = isCrossAccount(event, destination);
    // Only a move within the account is undone from a snapshot.
    const PendingRefile pending{event, source, destination, crossAccount,
                                crossAccount ? CalendarEventSnapshot{}
                                             : snapshot(event, QString())};
    if (pending.crossAccount) {
        // The original's removal is staged first: when the store refuses it, nothing of this
        // event is staged and the event simply stays where it was.
        try {
            m_store.remove(event, Span::thisEvent, false);
        } catch (const EventStoreError &error) {
            logWarning(QStringLiteral("Could not move calendar event \"") +
                           event.title.value_or(unknownSession) + QStringLiteral("\" to ") +
                           destination.title + QStringLiteral(": ") + error.description(),
                       run.context.runId);
            return;
        }
    }
    try {
        stageRefile(pending);
    } catch (const EventStoreError &) {
        // A staged removal cannot be taken back on its own: the whole stage goes, and the batch
        // and this event are written the old way.
        m_store.reset();
        // Taken out of the run before the single moves, so the commit at the end does not write
        // them again. The earlier moves go first and this event last, which keeps the order.
        const QList<PendingRefile> batch = std::exchange(run.batch, {});
        for (const PendingRefile &earlier : batch)
            refileAtOnce(run, earlier);
        refileAtOnce(run, pending);
        return;
    }
    run.batch << pending;
    if (run.batch.size() >= changesPerCommit)
        commitRefiles(run);
}

void CalendarSyncService::stageRefile(const PendingRefile &pending)
{
    // Within the account the same event is saved under its new calendar and keeps its identity.
    // Across accounts a copy is staged, and its partner, the removal of the original, was staged
    // by `refile`.
    StoreEvent moved =
        pending.crossAccount ? copyOf(pending.event, pending.destination) : pending.event;
    moved.calendarId = pending.destination.identifier;
    m_store.save(moved, Span::thisEvent, false);
}

void CalendarSyncService::commitRefiles(RefileRun &run)
{
    const QList<PendingRefile> batch = std::exchange(run.batch, {});
    if (batch.isEmpty())
        return;
    try {
        m_store.commit();
    } catch (const EventStoreError &error) {
        logDebug(QStringLiteral("Calendar events moved one by one: ") + error.description(),
                 run.context.runId);
        // Drops the refused stage before the moves are made again; the single writes must not
        // carry the whole batch along.
        m_store.reset();
        for (const PendingRefile &pending : batch)
            refileAtOnce(run, pending);
        return;
    }
    // Counted only after the commit, so the total, the undo snapshots and the emptied calendars
    // reflect moves that took place.
    for (const PendingRefile &pending : batch)
        countRefile(run, pending);
}

void CalendarSyncService::refileAtOnce(RefileRun &run, const PendingRefile &pending)
{
    const StoreEvent &event = pending.event;
    if (!pending.crossAccount) {
        StoreEvent moved = event;
        moved.calendarId = pending.destination.identifier;
        if (saveEvent(moved, run.context))
            countRefile(run, pending);
        return;
    }
    // Here the copy is written before the original is removed. If the work breaks off in between,
    // the event exists twice for a while but is not lost.
    const std::optional<StoreEvent> copy = copyEvent(event, pending.destination, run.context);
    if (!copy)
        return;
    try {
        m_store.remove(event, Span::thisEvent);
    } catch (const EventStoreError &error) {
        // The event stays where it was; its copy goes, so that it never exists twice.
        logWarning(QStringLiteral("Could not move calendar event \"") +
                       event.title.value_or(unknownSession) + QStringLiteral("\" to ") +
                       pending.destination.title + QStringLiteral(": ") + error.description(),
                   run.context.runId);
        try {
            m_store.remove(*copy, Span::thisEvent);
        } catch (const EventStoreError &copyError) {
            logWarning(QStringLiteral("Calendar event \"") + event.title.value_or(unknownSession) +
                           QStringLiteral("\" now exists twice: ") + copyError.description(),
                       run.context.runId);
        }
        return;
    }
    countRefile(run, pending);
}

// Only moves within an account can be undone from a snapshot. For the others the source is noted
// once, however many events left it.
void CalendarSyncService::countRefile(RefileRun &run, const PendingRefile &pending)
{
    ++run.count;
    if (!pending.crossAccount)
        m_recentlyUpdatedEventSnapshots << pending.before;
    else if (!run.emptied.contains(pending.source))
        run.emptied << pending.source;
}

int CalendarSyncService::healPlayedSessions(const QList<Session> &sessions,
                                            const HealOptions &options, RunContext context)
{
    if (!m_store.hasCalendarAccess())
        return 0;
    QList<StoreCalendar> known = m_store.calendars(EntityType::event);
    const QList<StoreCalendar> calendars = programCalendarsOf(known);
    if (calendars.isEmpty())
        return 0;
    StageGuard guard(m_store);
    const std::optional<QString> targetId = targetAccountId();
    const QString homeKey = homeClubKey(options.homeLocation);
    const QDateTime now = m_clock.now();
    QList<Session> played;
    for (const Session &session : sessions) {
        // Only sessions that are over are healed; running and future ones belong to the sync.
        if (session.endDate() < now)
            played << session;
    }
    // One read of the store for all of them: a read per session costs the whole store each time.
    QHash<QString, QList<StoreEvent>> eventsBySession = eventsOfSessions(calendars, played);
    // A session from 18:00 to 20:00 accepts an event that overlaps 17:00 to 21:00.
    const auto inSpan = [](const Session &session) {
        return EventPredicate{.start = secondsFrom(session.startDate(), -healingMargin),
                              .end = secondsFrom(session.endDate(), healingMargin),
                              .calendarIds = std::nullopt};
    };
    int count = 0;
    for (const Session &session : std::as_const(played)) {
        const EventPredicate span = inSpan(session);
        // A reference, and an empty list when the session has no events yet, so that the moved or
        // new event can be put back into it further down.
        QList<StoreEvent> &candidates = eventsBySession[session.id];
        const auto found =
            std::find_if(candidates.cbegin(), candidates.cend(), [&](const StoreEvent &event) {
                return StoreQueries::overlaps(span, event);
            });
        const StoreCalendar destination = getOrCreateCalendar(
            options.groupByLocation ? SessionTitleFormatter::clubName(session.location) : QString(),
            targetId, known);

        if (found != candidates.cend()) {
            // An event in the right calendar needs nothing. One in another account stays there, as
            // in the sync.
            if (found->calendarId == destination.identifier || isCrossAccount(*found, destination))
                continue;
            const CalendarEventSnapshot before = snapshot(*found, QString());
            StoreEvent moved = *found;
            moved.calendarId = destination.identifier;
            if (!saveEvent(moved, context))
                continue;
            m_recentlyUpdatedEventSnapshots << before;
            // Puts the moved event in place of the old one. Should the same session id come up
            // again in the list, it is found in the right calendar and not moved twice.
            candidates.replace(found - candidates.cbegin(), moved);
            ++count;
            continue;
        }
        // With past events being removed, a new one would only be swept away by the next sync.
        if (options.removePastEvents)
            continue;
        StoreEvent event = m_store.makeEvent();
        event.title = sessionTitle(session, sessionZone(session, options.gymTimezone),
                                   options.titleFormat, showsLocation(session, homeKey));
        event.startDate = session.startDate();
        event.endDate = session.endDate();
        event.location = session.location;
        event.notes = notePrefix + session.id;
        event.calendarId = destination.identifier;
        if (!saveEvent(event, context))
            continue;
        m_recentlyCreatedEventIds << event.identifier;
        // Makes the new event visible to a second entry with the same id, which would otherwise
        // create a duplicate.
        candidates.prepend(event);
        ++count;
    }
    if (count >= 1)
        m_store.commit();
    return count;
}

QHash<QString, QList<StoreEvent>>
CalendarSyncService::eventsOfSessions(const QList<StoreCalendar> &calendars,
                                      const QList<Session> &sessions) const
{
    QHash<QString, QList<StoreEvent>> bySession;
    if (sessions.isEmpty())
        return bySession;
    const auto earliest = std::min_element(
        sessions.cbegin(), sessions.cend(),
        [](const Session &a, const Session &b) { return a.startTimestamp < b.startTimestamp; });
    // The latest end is looked for on its own, because the session that starts last need not end
    // last: 18:00 to 21:00 ends after 19:00 to 20:00.
    const auto lastEnd = std::max_element(
        sessions.cbegin(), sessions.cend(),
        [](const Session &a, const Session &b) { return a.endTimestamp < b.endTimestamp; });
    const QDateTime from = secondsFrom(earliest->startDate(), -healingMargin);
    const QDateTime to = secondsFrom(lastEnd->endDate(), healingMargin);
    // In the store's order, calendar by calendar, so that a session's first event is the one a
    // read of its own span would find first.
    for (StoreEvent &event : m_store.events(m_store.predicateForEvents(from, to, calendars))) {
        if (const std::optional<QString> id = extractNoteId(event.notes))
            bySession[*id].append(std::move(event));
    }
    return bySession;
}

int CalendarSyncService::clearAllPickleballEvents(bool includePast)
{
    requireAccess();
    StageGuard guard(m_store);
    m_recentlyDeletedPastEvents.clear();
    const QDateTime now = m_clock.now();
    const QDateTime from = includePast ? secondsFrom(now, -365 * day) : now;
    const QDateTime to = secondsFrom(now, 365 * day);
    int count = 0;
    QList<PendingRemoval> batch;
    for (const StoreCalendar &calendar : allPickleballCalendars()) {
        const QList<StoreEvent> events = appEvents({calendar}, from, to);
        // Adds the calendar's events before they are removed. That is sound because a refusal
        // throws, and the count is then not returned.
        count += int(events.size());
        for (const StoreEvent &event : events) {
            try {
                m_store.remove(event, Span::thisEvent, false);
            } catch (const EventStoreError &) {
                // What went before the failure is kept, and can be undone.
                commitRemovals(batch);
                throw;
            }
            // Takes the title of the calendar in hand, which spares a lookup for each event.
            batch << PendingRemoval{event,
                                    {calendar.title, event.title.value_or(unknownSession),
                                     event.startDate, event.endDate, event.location, event.notes}};
            if (batch.size() >= changesPerCommit)
                commitRemovals(batch);
        }
    }
    commitRemovals(batch);
    return count;
}

void CalendarSyncService::commitRemovals(QList<PendingRemoval> &batch)
{
    // Empties the caller's batch first, so that it is not committed again even when this function
    // throws.
    const QList<PendingRemoval> removals = std::exchange(batch, {});
    if (removals.isEmpty())
        return;
    try {
        m_store.commit();
    } catch (const EventStoreError &) {
        // One at a time, the removals before the one the store refuses are kept.
        m_store.reset();
        for (const PendingRemoval &removal : removals) {
            // A refusal throws from here to the caller. The removals before it are already written
            // and recorded for undo, and the ones after it are not tried.
            m_store.remove(removal.event, Span::thisEvent);
            m_recentlyDeletedPastEvents << removal.snapshot;
        }
        return;
    }
    for (const PendingRemoval &removal : removals)
        m_recentlyDeletedPastEvents << removal.snapshot;
}

// Creates each snapshot as a new event and returns the identifiers the store gave, in the form
// `deleteCalendarEvents` takes. A snapshot whose calendar no longer exists, or whose save is
// refused, is left out, so the result may be shorter than the input.
QStringList
CalendarSyncService::restoreCalendarSnapshots(const QList<CalendarEventSnapshot> &snapshots,
                                              RunContext context)
{
    if (snapshots.isEmpty())
        return {};
    StageGuard guard(m_store);
    const std::optional<QString> targetId = targetAccountId();
    QStringList identifiers;
    for (const CalendarEventSnapshot &stored : snapshots) {
        const std::optional<StoreCalendar> calendar =
            calendarTitled(stored.calendarTitle, targetId);
        if (!calendar)
            continue;
        StoreEvent event = m_store.makeEvent();
        event.title = stored.title;
        event.startDate = stored.startDate;
        event.endDate = stored.endDate;
        event.location = stored.location;
        event.notes = stored.notes;
        event.calendarId = calendar->identifier;
        if (saveEvent(event, context))
            identifiers << event.identifier;
    }
    m_store.commit();
    return identifiers;
}

// Puts updated events back to their earlier state and returns the state each had until now, which
// can be handed in again to reverse the step.
QList<CalendarEventSnapshot>
CalendarSyncService::restoreCalendarUpdateSnapshots(const QList<CalendarEventSnapshot> &snapshots,
                                                    RunContext context)
{
    StageGuard guard(m_store);
    const std::optional<QString> targetId = targetAccountId();
    QList<CalendarEventSnapshot> replaced;
    for (const CalendarEventSnapshot &stored : snapshots) {
        const std::optional<QString> sessionId = extractNoteId(stored.notes);
        if (!sessionId)
            continue;
        // Finds the event by its session id, as a snapshot holds no identifier. An event that has
        // since been deleted is skipped and not created anew.
        std::optional<StoreEvent> event = findEvent(*sessionId);
        if (!event)
            continue;
        const std::optional<StoreCalendar> calendar =
            calendarTitled(stored.calendarTitle, targetId);
        if (!calendar)
            continue;
        // Must be taken before the fields below are overwritten, because it is what the caller
        // gets back.
        const CalendarEventSnapshot current = snapshot(*event, QString());
        event->title = stored.title;
        event->startDate = stored.startDate;
        event->endDate = stored.endDate;
        event->location = stored.location;
        event->calendarId = calendar->identifier;
        if (saveEvent(*event, context))
            replaced << current;
    }
    if (!replaced.isEmpty())
        m_store.commit();
    return replaced;
}

void CalendarSyncService::deleteCalendarEvents(const QStringList &identifiers, RunContext context)
{
    StageGuard guard(m_store);
    bool found = false;
    for (const QString &identifier : identifiers) {
        const std::optional<StoreCalendarItem> item = m_store.calendarItem(identifier);
        // The lookup covers calendar items of other kinds too. An identifier that finds nothing,
        // or finds something other than an event, is passed over.
        if (!item || !std::holds_alternative<StoreEvent>(*item))
            continue;
        found = true;
        try {
            // A refused removal is logged and the loop goes on, so one stubborn event does not
            // keep the others.
            m_store.remove(std::get<StoreEvent>(*item), Span::thisEvent);
        } catch (const EventStoreError &error) {
            logWarning(QStringLiteral("Calendar event ") + identifier +
                           QStringLiteral(" was not removed: ") + error.description(),
                       context.runId);
        }
    }
    if (found)
        m_store.commit();
}
