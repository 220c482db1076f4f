/*
 * Checks which events a sync takes away again, and with what line, snapshot and count. One
 * table-driven test places a single event at a chosen distance from now, sets the history, options
 * and fetched sessions its case asks for, runs the sync and compares the outcome. A case without a
 * line expects the event to stay; a case with one expects exactly that line and a snapshot of the
 * event. A separate test covers an event that two removal rules could claim.
 */
#include "CalendarSyncFixture.h"

namespace {

// The defaults describe a marked, titled event that was never seen booked, with sessions and
// reservations fetched; a case sets just what departs from that.
struct SweepCase
{
    const char *name;
    qint64 startOffset; // seconds from now; every event lasts 90 minutes
    bool seenBooked = false;
    bool cancelled = false;
    bool played = false;
    bool withSessions = true;
    bool reservationsFetched = true;
    bool removePastEvents = false;
    bool marked = true;
    bool titled = true;
    bool refuseRemoval = false;
    const char *line = nullptr; // nullptr: the event stays
};

class CalendarSweep : public CalendarSyncFixture, public ::testing::WithParamInterface<SweepCase>
{};

TEST_P(CalendarSweep, RemovesOnlyEventsThatNoLongerBelong)
{
    const SweepCase &c = GetParam();
    const QString id = QStringLiteral("s");
    const StoreCalendar club = calendar(QStringLiteral("Pickleball @ Nettleholt"), local);
    const StoreEvent swept = addEvent(club, c.marked ? marker(id) : QStringLiteral("my own notes"),
                                      fromNow(c.startOffset), 90 * 60,
                                      c.titled ? QStringLiteral("Old title") : QString());
    // An empty string would still be a title, so it is reset and saved to give an event with none.
    if (!c.titled) {
        StoreEvent untitled = swept;
        untitled.title.reset();
        store.save(untitled, Span::thisEvent);
    }
    if (c.seenBooked)
        markHistory(SessionHistoryStore::bookedKey, id);
    if (c.cancelled)
        markHistory(SessionHistoryStore::canceledKey, id);
    CalendarSyncService::SyncOptions sweepOptions = options();
    sweepOptions.reservationsFetched = c.reservationsFetched;
    sweepOptions.removePastEvents = c.removePastEvents;
    if (c.played)
        sweepOptions.playedIds = {id};
    // An unbooked session of another id makes the list non-empty without naming the swept event;
    // an empty list leads to a different line, "left/cancelled today".
    QList<Session> sessions;
    if (c.withSessions)
        sessions << session(QStringLiteral("other"), fromNow(3 * day), false);
    if (c.refuseRemoval)
        store.refuse(InMemoryEventStore::Operation::removeItem);

    const auto result = service.sync(sessions, sweepOptions);

    // A removal that the store refuses ends here too: no line, no count and no snapshot for an
    // event that is still there.
    if (c.line == nullptr) {
        EXPECT_TRUE(result.details.isEmpty()) << result.details.join(u'\n').toStdString();
        EXPECT_EQ(result.deleted, 0);
        EXPECT_TRUE(event(swept.identifier));
        EXPECT_TRUE(service.recentlyDeletedPastEvents().isEmpty());
        return;
    }
    EXPECT_EQ(result.details, QStringList{QString::fromUtf8(c.line)});
    EXPECT_EQ(result.detailClubs, QStringList{QStringLiteral("Nettleholt")});
    EXPECT_EQ(result.deleted, 1);
    EXPECT_FALSE(event(swept.identifier));
    ASSERT_EQ(service.recentlyDeletedPastEvents().size(), 1);
    const CalendarEventSnapshot &kept = service.recentlyDeletedPastEvents().first();
    EXPECT_EQ(kept.calendarTitle, QStringLiteral("Pickleball @ Nettleholt"));
    EXPECT_EQ(kept.notes, marker(id));
    EXPECT_EQ(kept.startDate, swept.startDate);
}

// The case table lies outside the fixture and cannot use the names the tests find in it.
constexpr qint64 hour = 3'600;
constexpr qint64 day = 86'400;

// The offsets mark the limits. An event starting 3 hours ago ended 1.5 hours ago, while one
// starting half an hour ago runs for another hour and is not past yet. Events never seen booked
// are looked for 3 days back but not 8; removal of past events reaches back at least 30 days and
// needs no fetched reservations.
INSTANTIATE_TEST_SUITE_P(
    CalendarSync, CalendarSweep,
    ::testing::Values(
        SweepCase{.name = "FutureEventNoLongerBooked",
                  .startOffset = day,
                  .line = "✗ Old title (unbooked)"},
        SweepCase{.name = "WithoutReservationsNothingGoes",
                  .startOffset = day,
                  .reservationsFetched = false},
        SweepCase{.name = "EndedTodayAndSeenBooked", .startOffset = -3 * hour, .seenBooked = true},
        SweepCase{.name = "EndedTodayButCancelled",
                  .startOffset = -3 * hour,
                  .seenBooked = true,
                  .cancelled = true,
                  .line = "✗ Old title (unbooked)"},
        SweepCase{.name = "EarlierTodayWithoutFetchedSessions",
                  .startOffset = -3 * hour,
                  .withSessions = false,
                  .line = "✗ Old title (left/cancelled today)"},
        SweepCase{.name = "PriorDayNeverBooked",
                  .startOffset = -3 * day,
                  .line = "✗ Old title (cancelled — prior day)"},
        SweepCase{.name = "PriorDaySeenBooked", .startOffset = -3 * day, .seenBooked = true},
        SweepCase{.name = "EightDaysAgoNotLookedAt", .startOffset = -8 * day},
        SweepCase{.name = "PlayedSessionStays", .startOffset = -3 * day, .played = true},
        SweepCase{.name = "PastRemovalTakesPlayedSessions",
                  .startOffset = -30 * day,
                  .seenBooked = true,
                  .played = true,
                  .removePastEvents = true,
                  .line = "✗ Old title (past)"},
        SweepCase{.name = "PastRemovalWithoutReservations",
                  .startOffset = -30 * day,
                  .reservationsFetched = false,
                  .removePastEvents = true,
                  .line = "✗ Old title (past)"},
        SweepCase{.name = "EventUnderWayIsNoPastEvent",
                  .startOffset = -hour / 2,
                  .played = true,
                  .removePastEvents = true},
        SweepCase{.name = "EventWithoutMarkerNeverTouched",
                  .startOffset = -3 * day,
                  .removePastEvents = true,
                  .marked = false},
        SweepCase{.name = "UntitledEvent",
                  .startOffset = day,
                  .titled = false,
                  .line = "✗ Unknown session (unbooked)"},
        SweepCase{.name = "RefusedRemovalLeavesNoLine", .startOffset = day, .refuseRemoval = true}),
    [](const ::testing::TestParamInfo<SweepCase> &test) { return std::string(test.param.name); });

class CalendarSweepOrder : public CalendarSyncFixture
{};

TEST_F(CalendarSweepOrder, FetchedSessionGivesTheLineItsTitleAndNoEventIsCountedTwice)
{
    const StoreCalendar club = calendar(QStringLiteral("Pickleball @ Nettleholt"), local);
    const Session dropped = session(QStringLiteral("d"), fromNow(-2 * hour), false);
    addEvent(club, marker(dropped.id), dropped.startDate());
    CalendarSyncService::SyncOptions everything = options();
    everything.removePastEvents = true;

    // The session is not booked, its event began two hours ago and removal of past events is on,
    // so two rules could take it. The unbooked rule has to come first and the past rule must then
    // leave it out, or the count would be 2.
    const auto result = service.sync({dropped}, everything);

    ASSERT_EQ(result.details.size(), 1);
    // The line takes its title from the fetched session; without one it would show the event's
    // own.
    EXPECT_TRUE(result.details.first().startsWith(QStringLiteral("✗ 3.0-3.5 | Mar 10, ")))
        << result.details.first().toStdString();
    EXPECT_TRUE(result.details.first().endsWith(QStringLiteral(" (unbooked)")));
    EXPECT_EQ(result.deleted, 1);
}

} // namespace
