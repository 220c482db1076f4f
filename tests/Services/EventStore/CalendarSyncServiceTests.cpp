/*
 * Tests what the sync writes to the store, what it reports to the member and what it keeps for
 * undo, which are three separate results. A test usually prepares a calendar or event, runs `sync`
 * and then compares the stored event, the detail lines and the service's lists of recent changes.
 * Tables of cases cover single changes to an event, repeated syncs, note parsing and missing
 * calendar access. The last tests make the store refuse writes: a refused calendar ends the sync
 * with an error, while a refused event is logged and skipped.
 */
#include "CalendarSyncFixture.h"

#include "Platform/EventStore/EventStoreError.h"
#include "Services/EventStore/CalendarError.h"
#include "SessionClassifier/SessionTitleFormatter.h"
#include "Stores/LogCapture.h"

#include <functional>

namespace {

// Uses the same formatter as the program, so these tests check which session, zone and location
// option the sync passes on, not the wording of titles. The session type is fixed and matches the
// "allLevels" that the fixture's sessions carry.
QString defaultTitle(const Session &session, const QString &zone, bool forceShowLocation = false)
{
    TitleParts parts;
    parts.session.name = session.name;
    parts.session.sessionType = SessionType::allLevels;
    parts.session.location = session.location;
    parts.session.clubId = session.clubId;
    parts.session.startDate = session.startDate();
    parts.session.endDate = session.endDate();
    parts.session.timeZone = zone;
    parts.format = TitleFormatConfig::defaultFormat();
    parts.forceShowLocation = forceShowLocation;
    return SessionTitleFormatter::compactTitle(parts);
}

const QString denver = QStringLiteral("America/Denver");
// Titles at Pallisridge are expected in this zone although the options name Denver, so the zone
// follows the club and not just the gym setting.
const QString phoenix = QStringLiteral("America/Phoenix");

// Gives the tests a suite name of their own while the setup stays in the shared fixture.
class CalendarSync : public CalendarSyncFixture
{};

TEST_F(CalendarSync, CreatesOneEventPerBookedSessionInItsClubCalendar)
{
    const Session atHome = session(QStringLiteral("h1"), fromNow(2 * day));
    const Session away =
        session(QStringLiteral("a1"), fromNow(3 * day), true, QStringLiteral("Pallisridge"));
    // Not booked, so it must appear neither among the events nor in the booking history.
    const Session open = session(QStringLiteral("o1"), fromNow(4 * day), false);

    const CalendarSyncService::SyncResult result = service.sync({atHome, away, open}, options());

    EXPECT_EQ(result.created, 2);
    // Lines come in the order of the sessions. They show the short title; the stored event for the
    // away club, checked below, has its location forced into the title.
    EXPECT_EQ(result.details, (QStringList{QStringLiteral("+ ") + defaultTitle(atHome, denver),
                                           QStringLiteral("+ ") + defaultTitle(away, phoenix)}));
    EXPECT_EQ(result.detailClubs,
              (QStringList{QStringLiteral("Nettleholt"), QStringLiteral("Pallisridge")}));
    // Holds the club of the last session written.
    EXPECT_EQ(result.currentClub, QStringLiteral("Pallisridge"));

    ASSERT_EQ(service.recentlyCreatedEventIds().size(), 2);
    const StoreEvent homeEvent = *event(service.recentlyCreatedEventIds().at(0));
    EXPECT_EQ(calendarTitle(homeEvent), QStringLiteral("Pickleball @ Nettleholt"));
    EXPECT_EQ(homeEvent.title, defaultTitle(atHome, denver));
    EXPECT_EQ(homeEvent.notes, QStringLiteral("vc-session-id:h1"));
    EXPECT_EQ(homeEvent.location, atHome.location);
    EXPECT_EQ(homeEvent.startDate, atHome.startDate());
    EXPECT_EQ(homeEvent.endDate, atHome.endDate());
    // The first alarm is 2 hours 5 minutes before the start, the second 5 minutes.
    EXPECT_EQ(homeEvent.alarms,
              (QList<StoreAlarm>{StoreAlarm::relative(-7'500), StoreAlarm::relative(-300)}));
    const StoreEvent awayEvent = *event(service.recentlyCreatedEventIds().at(1));
    EXPECT_EQ(calendarTitle(awayEvent), QStringLiteral("Pickleball @ Pallisridge"));
    EXPECT_EQ(awayEvent.title, defaultTitle(away, phoenix, true));

    // The two booked sessions are recorded; the open one is not.
    EXPECT_EQ(SessionHistoryStore::times(defaults, SessionHistoryStore::bookedKey).keys().size(),
              2);
    EXPECT_FALSE(store.hasPendingChanges());
}

TEST_F(CalendarSync, WithoutGroupingEverythingGoesToOneCalendarAndLinesHaveNoClub)
{
    CalendarSyncService::SyncOptions withoutGroups = options();
    withoutGroups.groupByLocation = false;
    const StoreCalendar club = calendar(QStringLiteral("Pickleball @ Nettleholt"), local);
    const Session moved = session(QStringLiteral("m"), fromNow(day));
    // Title, start and length already match the session, so the calendar is the only thing left to
    // change.
    addEvent(club, marker(moved.id), moved.startDate(), 90 * 60, defaultTitle(moved, denver));

    const auto result = service.sync({moved, session(QStringLiteral("n"), fromNow(2 * day), true,
                                                     QStringLiteral("Pallisridge"))},
                                     withoutGroups);

    // A single line, for the created session, with an empty club. The moved event adds no line.
    EXPECT_EQ(result.detailClubs, QStringList{QString()});
    for (const StoreEvent &written : allEvents())
        EXPECT_EQ(calendarTitle(written), QStringLiteral("Pickleball"));
    // Moving it is a change to undo, but nothing a member needs to read.
    EXPECT_EQ(result.updated, 0);
    EXPECT_EQ(service.recentlyUpdatedEventSnapshots().size(), 1);
    // The undo snapshot names the calendar the event came from, which is what an undo needs to put
    // it back.
    EXPECT_EQ(service.recentlyUpdatedEventSnapshots().first().calendarTitle,
              QStringLiteral("Pickleball @ Nettleholt"));
}

QString timeRange(const QDateTime &start, const QDateTime &end)
{
    return SessionTitleFormatter::formatDateTimeRange(
        start, end, denver, TitleDateFormat::compactMonthDay, TitleTimeFormat::compact12Hour);
}

// One row changes either the stored event or the session, and says whether the sync should then
// write and what it should report.
struct UpdateCase
{
    const char *name;
    // Runs before the event is saved and before the sync, so it can change either side of the
    // comparison.
    std::function<void(StoreEvent &, Session &)> change;
    bool written;
    // What the update line shows; none when there is no line.
    std::function<QString(const Session &)> lineShows;
};

class CalendarSyncUpdate : public CalendarSyncFixture,
                           public ::testing::WithParamInterface<UpdateCase>
{};

TEST_P(CalendarSyncUpdate, UpdatesOnlyWhatChanged)
{
    const UpdateCase &c = GetParam();
    const StoreCalendar club = calendar(QStringLiteral("Pickleball @ Nettleholt"), local);
    Session booked = session(QStringLiteral("s"), fromNow(2 * day));
    StoreEvent existing;
    existing.calendarId = club.identifier;
    existing.title = defaultTitle(booked, denver);
    existing.notes = marker(booked.id);
    existing.startDate = booked.startDate();
    existing.endDate = booked.endDate();
    existing.location = booked.location;
    // Differs from the alarms the sync gives new events, so an update that reset them would be
    // noticed.
    existing.alarms = {StoreAlarm::relative(-60)};
    c.change(existing, booked);
    store.save(existing, Span::thisEvent);
    // Copied after the save, so it is the event as the store holds it when the sync starts.
    const StoreEvent before = existing;

    const auto result = service.sync({booked}, options());

    const StoreEvent after = *event(existing.identifier);
    // Compares the whole event, so a write to any field the row did not expect shows up here.
    EXPECT_EQ(after != before, c.written);
    EXPECT_EQ(service.recentlyUpdatedEventSnapshots().size(), c.written ? 1 : 0);
    EXPECT_EQ(after.alarms, before.alarms);
    EXPECT_EQ(result.created, 0);
    // A row with `nullptr` has an empty function, which tests false: no update may be counted and
    // no line reported.
    if (!c.lineShows) {
        EXPECT_EQ(result.updated, 0);
        EXPECT_TRUE(result.details.isEmpty()) << result.details.join(u'\n').toStdString();
        return;
    }
    EXPECT_EQ(result.updated, 1);
    ASSERT_EQ(result.details.size(), 1);
    EXPECT_TRUE(result.details.first().startsWith(QStringLiteral("✓ ")));
    EXPECT_TRUE(result.details.first().contains(c.lineShows(booked)))
        << result.details.first().toStdString();
    EXPECT_EQ(after.startDate, booked.startDate());
    EXPECT_EQ(after.location, booked.location);
}

INSTANTIATE_TEST_SUITE_P(
    CalendarSync, CalendarSyncUpdate,
    ::testing::Values(
        UpdateCase{"Unchanged", [](StoreEvent &, Session &) {}, false, nullptr},
        UpdateCase{
            "StartOneSecondOff",
            [](StoreEvent &event, Session &) { event.startDate = event.startDate.addMSecs(1000); },
            false, nullptr},
        UpdateCase{
            "StartOneAndAHalfSecondsOff",
            [](StoreEvent &event, Session &) { event.startDate = event.startDate.addMSecs(1500); },
            true,
            [](const Session &session) -> QString {
                // The start was 1.5 seconds off, too little to show in a range given in hours and
                // minutes, so the old and new halves read the same. The row before, with 1 second,
                // is not written at all: the tolerance lies from 1 second up to below 1.5.
                const QString range = timeRange(session.startDate(), session.endDate());
                return QStringLiteral("~~") + range + QStringLiteral("~~ → ") + range;
            }},
        UpdateCase{"TitleChanged",
                   [](StoreEvent &event, Session &) { event.title = QStringLiteral("Drill"); },
                   true, [](const Session &) -> QString { return QStringLiteral("~~Drill~~ → "); }},
        UpdateCase{"NoTitle", [](StoreEvent &event, Session &) { event.title.reset(); }, true,
                   // Everything in the title is new; the court is the piece the line marks.
                   [](const Session &) -> QString { return QStringLiteral(" | + Court 3 @"); }},
        UpdateCase{"LocationWasEmpty", [](StoreEvent &event, Session &) { event.location.reset(); },
                   true,
                   [](const Session &) -> QString {
                       // With no old location there is no struck-out part, and the arrow follows
                       // the colon directly.
                       return QStringLiteral(" (location: → Court 3, Nettleholt)");
                   }},
        UpdateCase{"LocationBecameEmpty",
                   [](StoreEvent &event, Session &session) {
                       // The event's title is made again for a session without a location, so that
                       // the title does not count as a second change.
                       session.location.clear();
                       event.title = defaultTitle(session, denver, true);
                   },
                   true,
                   [](const Session &) -> QString {
                       return QStringLiteral(" (location: ~~Court 3, Nettleholt~~ → (none))");
                   }},
        UpdateCase{"OtherClubCalendarOfTheSameAccount",
                   [](StoreEvent &, Session &session) {
                       // The event lies in the Nettleholt calendar while the session now names
                       // Pallisridge. The row expects an update of the existing event, not a new
                       // one.
                       session.location = QStringLiteral("Court 3, Pallisridge");
                   },
                   true,
                   [](const Session &) -> QString {
                       return QStringLiteral(
                           "(location: ~~Court 3, Nettleholt~~ → Court 3, Pallisridge)");
                   }}),
    [](const ::testing::TestParamInfo<UpdateCase> &test) { return std::string(test.param.name); });

// One row changes the session or the options between two syncs; `written` says whether the second
// sync should update the event.
struct ResyncCase
{
    const char *name;
    std::function<void(Session &, CalendarSyncService::SyncOptions &)> change;
    bool written;
};

class CalendarSyncResync : public CalendarSyncFixture,
                           public ::testing::WithParamInterface<ResyncCase>
{};

// A sync remembers the titles it made; one stands in only for a session and a format unchanged
// since, so the next sync writes what a service that never synced would.
TEST_P(CalendarSyncResync, ASecondSyncWritesTheTitleOfWhatChanged)
{
    Session booked = session(QStringLiteral("s"), fromNow(2 * day));
    CalendarSyncService::SyncOptions given = options();
    // Creates the event and lets the service remember the title it made.
    service.sync({booked}, given);
    GetParam().change(booked, given);

    const auto second = service.sync({booked}, given);

    EXPECT_EQ(second.updated, GetParam().written ? 1 : 0);
    // A new service over the same store has no remembered titles. Had the second sync written an
    // outdated title, this one would find a difference and count an update.
    CalendarSyncService unremembering{store, defaults, clock};
    const auto check = unremembering.sync({booked}, given);
    EXPECT_EQ(check.updated, 0) << check.details.join(u'\n').toStdString();
    // The changes must land in the event from the first sync, without a second one beside it.
    ASSERT_EQ(allEvents().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    CalendarSync, CalendarSyncResync,
    ::testing::Values(ResyncCase{"Unchanged", [](Session &, CalendarSyncService::SyncOptions &) {},
                                 false},
                      ResyncCase{"NameChanged",
                                 [](Session &session, CalendarSyncService::SyncOptions &) {
                                     session.name = QStringLiteral("Drill 4.0+");
                                 },
                                 true},
                      ResyncCase{"StartMoved",
                                 [](Session &session, CalendarSyncService::SyncOptions &) {
                                     // An hour in milliseconds, added to both ends so that the
                                     // length stays 90 minutes.
                                     session.startTimestamp += 3'600'000;
                                     session.endTimestamp += 3'600'000;
                                 },
                                 true},
                      ResyncCase{"SeparatorChanged",
                                 [](Session &, CalendarSyncService::SyncOptions &options) {
                                     // The session itself stays the same here, so a title
                                     // remembered by session alone would be wrong.
                                     options.titleFormat.separator = TitleSeparator::bullet;
                                 },
                                 true}),
    [](const ::testing::TestParamInfo<ResyncCase> &test) { return std::string(test.param.name); });

TEST_F(CalendarSync, AnEventInAnotherAccountKeepsItsCalendarButGetsTheNewValues)
{
    const StoreSource server = store.addSource(QStringLiteral("Work"), StoreSource::Kind::other);
    const StoreCalendar elsewhere = calendar(QStringLiteral("Pickleball @ Nettleholt"), server);
    // Both accounts hold a calendar of the same name and the local one is preferred. The event
    // must still be found by its marker and stay where it is, with only its values renewed.
    calendar(QStringLiteral("Pickleball @ Nettleholt"), local);
    service.setPreferredAccountId(local.identifier);
    const Session booked = session(QStringLiteral("x"), fromNow(day));
    const StoreEvent existing = addEvent(elsewhere, marker(booked.id), booked.startDate());

    const auto result = service.sync({booked}, options());

    const StoreEvent after = *event(existing.identifier);
    EXPECT_EQ(after.calendarId, elsewhere.identifier);
    EXPECT_EQ(after.title, defaultTitle(booked, denver));
    EXPECT_EQ(result.updated, 1);
}

TEST_F(CalendarSync, NotesWithTheSessionIdKeepTheMembersText)
{
    const StoreCalendar club = calendar(QStringLiteral("Pickleball @ Nettleholt"), local);
    const Session booked = session(QStringLiteral("42"), fromNow(day));
    // The marker is on the second line, so the sync has to find it after the member's own text.
    // The old title makes it write the event, and that write must leave the notes alone.
    const QString notes = QStringLiteral("bring water\nvc-session-id:42");
    const StoreEvent existing = addEvent(club, notes, booked.startDate());
    service.sync({booked}, options());
    EXPECT_EQ(event(existing.identifier)->notes, notes);
}

// The notes of an event and the session id expected from them; an empty `id` means that no marker
// was found.
struct NoteCase
{
    const char *name;
    std::optional<QString> notes;
    std::optional<QString> id;
};

class NoteId : public ::testing::TestWithParam<NoteCase>
{};

TEST_P(NoteId, ReadsTheSessionId)
{
    EXPECT_EQ(CalendarSyncService::extractNoteId(GetParam().notes), GetParam().id);
}

// An id followed by a line break is taken as it stands up to the break, so " 42" keeps its leading
// blank. On the last line the blanks after the id are dropped. Text before the marker does not
// matter, and a number without the marker is no id.
INSTANTIATE_TEST_SUITE_P(
    CalendarSync, NoteId,
    ::testing::Values(
        NoteCase{"MarkerAndId", QStringLiteral("vc-session-id:42"), QStringLiteral("42")},
        NoteCase{"LineBreakKeepsBlanks", QStringLiteral("vc-session-id: 42\nmore"),
                 QStringLiteral(" 42")},
        NoteCase{"LastLineTrimmed", QStringLiteral("vc-session-id:42  "), QStringLiteral("42")},
        NoteCase{"AfterTheMembersLine", QStringLiteral("mine\nvc-session-id:42"),
                 QStringLiteral("42")},
        NoteCase{"NoMarker", QStringLiteral("session 42"), std::nullopt},
        NoteCase{"NoNotes", std::nullopt, std::nullopt}),
    [](const ::testing::TestParamInfo<NoteCase> &test) { return std::string(test.param.name); });

TEST_F(CalendarSync, DryRunMakesTheCalendarButWritesNoEvent)
{
    const StoreCalendar club = calendar(QStringLiteral("Pickleball @ Nettleholt"), local);
    // Its marker names a session that is not among the synced ones, so it counts as unbooked and
    // would be deleted in a real run.
    addEvent(club, marker(QStringLiteral("gone")), fromNow(day));
    CalendarSyncService::SyncOptions dry = options();
    dry.dryRun = true;
    const Session away =
        session(QStringLiteral("a"), fromNow(2 * day), true, QStringLiteral("Pallisridge"));
    // Taken after the preparations, whose own writes would otherwise be counted.
    const int commitsBefore = store.commitCount();

    const auto result = service.sync({away}, dry);

    EXPECT_EQ(result.created, 1);
    EXPECT_EQ(result.deleted, 1);
    // Creations are listed before deletions, each with the dry run prefix.
    EXPECT_EQ(result.details,
              (QStringList{QStringLiteral("[DRY RUN] + ") + defaultTitle(away, phoenix),
                           QStringLiteral("[DRY RUN] ✗ Old title (unbooked)")}));
    EXPECT_EQ(allEvents().size(), 1);
    // Only the new calendar was written.
    EXPECT_EQ(store.commitCount(), commitsBefore + 1);
    EXPECT_EQ(store.calendars(EntityType::event).size(), 2);
    EXPECT_TRUE(service.recentlyCreatedEventIds().isEmpty());
    EXPECT_TRUE(service.recentlyDeletedPastEvents().isEmpty());
    // The booking history is kept even in a dry run.
    EXPECT_TRUE(SessionHistoryStore::times(defaults, SessionHistoryStore::bookedKey)
                    .contains(QStringLiteral("a")));
}

class CalendarSyncWithoutAccess : public CalendarSyncFixture,
                                  public ::testing::WithParamInterface<AuthorizationStatus>
{};

TEST_P(CalendarSyncWithoutAccess, FailsAndKeepsThePreviousUndoLists)
{
    // A sync that works fills the undo list, so the failed calls below have something they could
    // wrongly clear.
    service.sync({session(QStringLiteral("s"), fromNow(day))}, options());
    const QStringList created = service.recentlyCreatedEventIds();
    const QList<StoreEvent> events = allEvents();
    ASSERT_EQ(created.size(), 1);

    // From here each call has to notice the missing access by itself. `sync`,
    // `clearAllPickleballEvents` and `moveEvents` throw, while `healPlayedSessions` and
    // `reconcileEventCalendars` return 0.
    store.access().setStatus(EntityType::event, GetParam());
    try {
        service.sync({session(QStringLiteral("t"), fromNow(day))}, options());
        // Reached only if `sync` did not throw; it ends the test at once.
        FAIL() << "no error";
    } catch (const CalendarError &error) {
        EXPECT_EQ(error.description(),
                  QStringLiteral("Calendar access not granted. Enable it in Settings → Calendar."));
    }
    EXPECT_THROW(service.clearAllPickleballEvents(true), CalendarError);
    EXPECT_THROW(service.moveEvents(local.identifier, true, {}), CalendarError);
    EXPECT_EQ(service.healPlayedSessions({session(QStringLiteral("p"), fromNow(-day))}, {}), 0);
    EXPECT_EQ(service.reconcileEventCalendars(true), 0);
    EXPECT_EQ(service.recentlyCreatedEventIds(), created);

    // Access is granted again so that the events are read under the same conditions as at the
    // start.
    store.access().setStatus(EntityType::event, AuthorizationStatus::fullAccess);
    EXPECT_EQ(allEvents(), events);
}

// Write-only access counts as no access here, the same as a refusal or a question not yet
// answered.
INSTANTIATE_TEST_SUITE_P(CalendarSync, CalendarSyncWithoutAccess,
                         ::testing::Values(AuthorizationStatus::writeOnly,
                                           AuthorizationStatus::denied,
                                           AuthorizationStatus::notDetermined,
                                           AuthorizationStatus::restricted));

TEST_F(CalendarSync, ACalendarThatCannotBeMadeEndsTheSyncAndKeepsWhatWasWritten)
{
    // The number is how many saves pass before the refusal: the first club's calendar is made, the
    // second one's is not.
    store.refuse(InMemoryEventStore::Operation::saveCalendar, 1);
    const Session first = session(QStringLiteral("1"), fromNow(day));
    const Session second =
        session(QStringLiteral("2"), fromNow(2 * day), true, QStringLiteral("Pallisridge"));

    EXPECT_THROW(service.sync({first, second}, options()), EventStoreError);

    // The first session was written before the error. It stays in the store and in the undo list,
    // so the member can still take it back.
    ASSERT_EQ(service.recentlyCreatedEventIds().size(), 1);
    EXPECT_EQ(event(service.recentlyCreatedEventIds().first())->notes, marker(first.id));
    EXPECT_EQ(allEvents().size(), 1);
    EXPECT_FALSE(store.hasPendingChanges());
}

TEST_F(CalendarSync, ARefusedSaveIsNeitherCountedNorReportedNorUndone)
{
    LogCapture capture;
    // With 0 the very first event save is refused. The sync returns normally, with nothing
    // counted, and leaves the reason in a warning.
    store.refuse(InMemoryEventStore::Operation::saveItem, 0, QStringLiteral("Disk full."));

    const auto result = service.sync({session(QStringLiteral("1"), fromNow(day))}, options());

    EXPECT_EQ(result.created, 0);
    EXPECT_TRUE(result.details.isEmpty());
    EXPECT_TRUE(service.recentlyCreatedEventIds().isEmpty());
    // Flushed first so that warnings still waiting to be written are included in the count.
    capture.log().flush();
    ASSERT_EQ(capture.warnings().size(), 1);
    EXPECT_TRUE(capture.warnings().first().contains(QStringLiteral("Disk full.")));
}

} // namespace
