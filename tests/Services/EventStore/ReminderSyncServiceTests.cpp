/*
 * Checks what a reminder sync writes, reports and leaves for undo, from the first reminder to
 * refused writes and missing access. Most tests sync once to create reminders, change a session,
 * an option, the clock or a stored reminder, then sync again and examine that second result.
 * Boundaries and report lines are tables of cases run through parameterized suites derived from
 * the shared fixture. GoogleTest builds a new fixture for each case, so store, clock and undo
 * lists start fresh every time. The expected texts are Denver times and follow from the clock's
 * start, ten days before Jan 11, 5:00 AM there.
 */
#include "ReminderSyncFixture.h"

#include "Stores/LogCapture.h"
#include "support/ForwardingReminderStore.h"

#include <functional>

namespace {

using ReminderSync = ReminderSyncFixture;

TEST_F(ReminderSync, NewReminderIsDueItsOffsetBeforeTheOpeningWithOneAlarmAndTheThreeLines)
{
    const Session made = session(QStringLiteral("s1"));
    // The title and the line are built from the session type and times, so the session's own name,
    // "Open Play s1", is not expected in them.
    const SyncResult result = sync({made});

    EXPECT_EQ(result.created, 1);
    ASSERT_EQ(result.details.size(), 1);
    EXPECT_TRUE(
        result.details.first().startsWith(QStringLiteral("+ All Levels | Jan 11, 5–6:30AM")));
    // With grouping off a line has no club, yet it still gets an entry, so both lists keep the
    // same length.
    EXPECT_EQ(result.detailClubs, QStringList{QString()});
    const std::optional<StoreReminder> reminder = reminderOf(made.id);
    ASSERT_TRUE(reminder);
    EXPECT_TRUE(reminder->title->startsWith(QStringLiteral("Book: All Levels | Jan 11, 5–6:30AM")));
    EXPECT_EQ(listTitleOf(*reminder), single);
    EXPECT_EQ(reminder->alarms, QList<StoreAlarm>{StoreAlarm::absolute(due(made))});
    EXPECT_EQ(reminder->dueDate(), due(made));
    EXPECT_EQ(reminder->dueDateComponents->timeZone, zone);
    // 10 Jan 2025 12:00 UTC is 5:00 AM in Denver; booking opens 190 hours earlier.
    EXPECT_EQ(*reminder->notes, QStringLiteral("Session: Sat 1/11 5:00 AM\nOpens: Fri 1/3 7:00 "
                                               "AM\nvc-session-id:s1"));
    EXPECT_FALSE(reminder->completed);
    EXPECT_EQ(service.recentlyCreatedReminderIds(), QStringList{reminder->identifier});
}

TEST_F(ReminderSync, SteadyStateWritesNothing)
{
    const QList<Session> sessions{session(QStringLiteral("s1")), session(QStringLiteral("s2"))};
    sync(sessions);
    // Taken after the first sync, so the difference below belongs to the second one alone.
    const int commits = store.commitCount();

    const SyncResult again = sync(sessions);

    EXPECT_EQ(again, SyncResult{});
    // A sync with nothing to change still commits once; the empty result and the empty snapshots
    // show that no reminder was rewritten.
    EXPECT_EQ(store.commitCount(), commits + 1);
    EXPECT_FALSE(store.hasPendingChanges());
    EXPECT_TRUE(service.recentlyUpdatedReminderSnapshots().isEmpty());
}

TEST_F(ReminderSync, MemberLinesInTheNotesSurviveEveryRewriteBelowABlankLine)
{
    Session made = session(QStringLiteral("s1"));
    sync({made});
    StoreReminder reminder = *reminderOf(made.id);
    // One member line goes above the program's three and one below, to show that both are
    // collected in their order under the blank line.
    reminder.notes = QStringLiteral("bring the blue paddle\n") + *reminder.notes +
                     QStringLiteral("\nask about league");
    store.save(reminder, true);

    // The opening is moved in seconds and the start and end in milliseconds, all by one hour: 7:00
    // becomes 8:00 and 5:00 becomes 6:00.
    made.bookingOpensAt = IcuDateTime::iso8601(opens(made).addSecs(3600));
    made.startTimestamp += 3'600'000;
    made.endTimestamp += 3'600'000;
    sync({made});

    EXPECT_EQ(*reminderOf(made.id)->notes,
              QStringLiteral("Session: Sat 1/11 6:00 AM\nOpens: Fri 1/3 8:00 AM\n"
                             "vc-session-id:s1\n\nbring the blue paddle\nask about league"));
}

struct WindowCase
{
    const char *name;
    // Offset of the session's start from the clock; `relevant` tells whether a reminder is
    // expected for it.
    qint64 startsInSeconds;
    bool relevant;
};

class ReminderSyncWindow : public ReminderSyncFixture,
                           public ::testing::WithParamInterface<WindowCase>
{};

TEST_P(ReminderSyncWindow, StartDecidesWhetherTheSessionIsInTheLookAhead)
{
    Session made = session(QStringLiteral("s1"), GetParam().startsInSeconds);
    // The opening is put one second ahead in every case. With the usual lead of 190 hours, a
    // session starting in one second would have been open for days and would get no reminder for
    // that reason, which would hide the effect of the window.
    made.bookingOpensAt = IcuDateTime::iso8601(clock.now().addSecs(1));

    EXPECT_EQ(sync({made}).created, GetParam().relevant ? 1 : 0);
}

// Has to match the lookAheadDays of the fixture. The window leaves out its beginning and includes
// its end: a start at exactly now is out, one at exactly 1,209,600 seconds is in.
constexpr qint64 fourteenDays = 14 * 86'400;

INSTANTIATE_TEST_SUITE_P(Edges, ReminderSyncWindow,
                         ::testing::Values(WindowCase{"ExactlyAtTheWindowEnd", fourteenDays, true},
                                           WindowCase{"OneSecondBeyond", fourteenDays + 1, false},
                                           WindowCase{"OneSecondAfterNow", 1, true},
                                           WindowCase{"ExactlyNow", 0, false}),
                         caseName<WindowCase>);

TEST_F(ReminderSync, BookedSessionCompletesItsReminderButAWaitlistedOneKeepsAnOrdinaryReminder)
{
    Session bookedOne = session(QStringLiteral("s1"));
    Session waitlisted = session(QStringLiteral("s2"), 300 * hour);
    // Both sessions get their reminder while unbooked, so that the second sync has something to
    // complete.
    sync({bookedOne, waitlisted});
    bookedOne.booked = true;
    waitlisted.booked = true;
    // A waitlist position outweighs the booked flag: the session counts as not booked, and its
    // reminder stays open.
    waitlisted.waitlistPosition = 2;

    const SyncResult result = sync({bookedOne, waitlisted});

    EXPECT_EQ(result.updated, 1);
    ASSERT_EQ(result.details.size(), 1);
    EXPECT_TRUE(result.details.first().endsWith(QStringLiteral(" (booked — marked complete)")));
    EXPECT_TRUE(reminderOf(bookedOne.id)->completed);
    EXPECT_FALSE(reminderOf(waitlisted.id)->completed);
    // The undo list names sessions, not reminders, and holds just the one completed here.
    EXPECT_EQ(service.recentlyCompletedSessionIds(), QStringList{bookedOne.id});
}

struct ClashCase
{
    const char *name;
    // Seconds from the end of the booked session to the start of the other one; 0 means they
    // touch.
    qint64 otherStartsAfterEndSeconds; // negative overlaps
    bool clashes;
};

class ReminderSyncClash : public ReminderSyncFixture,
                          public ::testing::WithParamInterface<ClashCase>
{};

TEST_P(ReminderSyncClash, OnlyAStrictOverlapWithABookedSessionClashes)
{
    options.conflictReminderAction = ConflictReminderAction::deleteReminder;
    const Session held = booked(session(QStringLiteral("held")));
    // Timestamps are milliseconds and session() takes seconds. The booked session lasts 5400
    // seconds, so with -60 the other one starts 5340 seconds after it, one minute before its end.
    const qint64 heldLength = (held.endTimestamp - held.startTimestamp) / 1000;
    const Session other = session(QStringLiteral("other"),
                                  240 * hour + heldLength + GetParam().otherStartsAfterEndSeconds);
    // The other session is synced alone first, so that its reminder exists and a clash has
    // something to delete.
    sync({other});

    const SyncResult result = sync({held, other});

    EXPECT_EQ(result.deleted, GetParam().clashes ? 1 : 0);
    EXPECT_EQ(reminderOf(other.id).has_value(), !GetParam().clashes);
}

// Back-to-back sessions don't clash: an end equal to the next start is no overlap, while a single
// shared minute is.
INSTANTIATE_TEST_SUITE_P(Boundaries, ReminderSyncClash,
                         ::testing::Values(ClashCase{"Touching", 0, false},
                                           ClashCase{"OneMinuteOverlap", -60, true},
                                           ClashCase{"OneMinuteApart", 60, false}),
                         caseName<ClashCase>);

// A long booked session that began before shorter ones still clashes with what it covers.
TEST_F(ReminderSync, ClashIsFoundBehindBookedSessionsThatStartLaterButEndSooner)
{
    options.conflictReminderAction = ConflictReminderAction::deleteReminder;
    const Session covered = session(QStringLiteral("covered"), 240 * hour);
    const Session clear = session(QStringLiteral("clear"), 300 * hour);
    sync({covered, clear});
    Session along = booked(session(QStringLiteral("along"), 200 * hour));
    // Runs from hour 200 to one minute past the start of `covered` at hour 240, so the two overlap
    // by that minute.
    along.endTimestamp = covered.startTimestamp + 60'000;
    QList<Session> given{covered, clear, along};
    // Five booked sessions start at hours 210 to 214 and the last ends at 215.5. Looking only at
    // the booked session that starts closest before `covered` would find one that is long over and
    // miss `along`.
    for (int index = 0; index < 5; ++index)
        given.append(booked(session(QStringLiteral("short%1").arg(index), (210 + index) * hour)));
    // A booked session after both others, so the search also has to stop at the right place;
    // `clear` ends at hour 301.5 and overlaps none.
    given.append(booked(session(QStringLiteral("later"), 320 * hour)));

    const SyncResult result = sync(given);

    EXPECT_EQ(result.deleted, 1);
    EXPECT_FALSE(reminderOf(covered.id).has_value());
    EXPECT_TRUE(reminderOf(clear.id).has_value());
}

// One line of the reminder sync's table of changes.
struct LineCase
{
    const char *name;
    // Runs before the sync under test. It may sync on its own, advance the clock, change options
    // or edit the sessions that are then passed in.
    std::function<void(ReminderSyncFixture &, QList<Session> &)> arrange;
    const char *linePrefix;
    const char *lineSuffix;
    int created;
    int updated;
    int deleted;
};

class ReminderSyncLines : public ReminderSyncFixture, public ::testing::WithParamInterface<LineCase>
{};

TEST_P(ReminderSyncLines, EachChangeHasItsLineAndItsCount)
{
    QList<Session> sessions{session(QStringLiteral("s1"))};
    // Results of syncs made inside `arrange` are dropped; the counts and the line below come from
    // the last sync alone.
    GetParam().arrange(*this, sessions);

    const SyncResult result = sync(sessions);

    // Has to stop the test when there is no line, since first() on an empty list is not allowed.
    // The message prints the lines that did come.
    ASSERT_EQ(result.details.size(), 1) << result.details.join(QLatin1Char('\n')).toStdString();
    // The expected texts hold signs such as ✓ and the en dash, so they are read as UTF-8.
    EXPECT_TRUE(result.details.first().startsWith(QString::fromUtf8(GetParam().linePrefix)))
        << result.details.first().toStdString();
    EXPECT_TRUE(result.details.first().endsWith(QString::fromUtf8(GetParam().lineSuffix)))
        << result.details.first().toStdString();
    EXPECT_EQ(result.created, GetParam().created);
    EXPECT_EQ(result.updated, GetParam().updated);
    EXPECT_EQ(result.deleted, GetParam().deleted);
    EXPECT_EQ(result.detailClubs.size(), result.details.size());
}

// Leaves everything as it is, so the sync under test is the first one and creates the reminder.
void existing(ReminderSyncFixture &, QList<Session> &) {}

INSTANTIATE_TEST_SUITE_P(Table, ReminderSyncLines,
                         ::testing::Values(
                             LineCase{"Created", existing, "+ All Levels | Jan 11, 5–6:30AM", "", 1,
                                      0, 0},
                             LineCase{"RewrittenWithAMovedAlarm",
                                      [](auto &test, QList<Session> &sessions) {
                                          // The opening goes from 7:00 to 6:00, so the alarm five
                                          // minutes before it goes from 6:55 to 5:55.
                                          test.sync(sessions);
                                          sessions.first().bookingOpensAt = IcuDateTime::iso8601(
                                              ReminderSyncFixture::opens(sessions.first())
                                                  .addSecs(-3600));
                                      },
                                      "✓ Book: All Levels | Jan 11",
                                      " (booking alert: ~~Jan 3, 6:55 AM~~ → Jan 3, 5:55 AM)", 0, 1,
                                      0},
                             LineCase{"OpenSessionTitleChanged",
                                      [](auto &test, QList<Session> &sessions) {
                                          // Booking opens 50 hours after the clock's start, so 60
                                          // hours later it is open while the session is still
                                          // ahead. An existing reminder is still rewritten then,
                                          // although a new one would not be made.
                                          test.sync(sessions);
                                          test.clock.advance(60 * 3'600'000);
                                          sessions.first().name =
                                              QStringLiteral("Open Play 3.0-3.5");
                                      },
                                      "✓ ", "", 0, 1, 0},
                             LineCase{"OpenSessionOnlyMoved",
                                      [](auto &test, QList<Session> &sessions) {
                                          test.sync(sessions);
                                          test.clock.advance(60 * 3'600'000);
                                          // This extra sync settles whatever the opening itself
                                          // changes, which leaves the move to the club list as the
                                          // one difference. For an open session such a move gets a
                                          // line; for one not yet open it stays silent.
                                          test.sync(sessions);
                                          test.options.groupByLocation = true;
                                      },
                                      "✓ Book: All Levels | Jan 11",
                                      " (moved to Pickleball @ Nettleholt)", 0, 1, 0},
                             LineCase{"BookedDelete",
                                      [](auto &test, QList<Session> &sessions) {
                                          // The action is set after the first sync, and the
                                          // booking follows, so the reminder exists when the
                                          // delete applies.
                                          test.sync(sessions);
                                          test.options.bookedReminderAction =
                                              BookedReminderAction::deleteReminder;
                                          sessions.first().booked = true;
                                      },
                                      "✗ All Levels | Jan 11, 5–6:30AM", " (booked)", 0, 0, 1},
                             LineCase{"BookedMarkComplete",
                                      [](auto &test, QList<Session> &sessions) {
                                          // No action is chosen here: marking complete is the
                                          // default for booked sessions.
                                          test.sync(sessions);
                                          sessions.first().booked = true;
                                      },
                                      "✓ All Levels | Jan 11, 5–6:30AM",
                                      " (booked — marked complete)", 0, 1, 0},
                             LineCase{"BookedCompletedInAnotherList",
                                      [](auto &test, QList<Session> &sessions) {
                                          test.sync(sessions);
                                          sessions.first().booked = true;
                                          // This sync completes the reminder. The next one finds
                                          // it completed already, so it reports the move and not
                                          // the completion.
                                          test.sync(sessions);
                                          test.options.groupByLocation = true;
                                      },
                                      "✓ All Levels | Jan 11, 5–6:30AM",
                                      " (moved to Pickleball @ Nettleholt)", 0, 1, 0},
                             LineCase{"ClashDelete",
                                      [](auto &test, QList<Session> &sessions) {
                                          test.sync(sessions);
                                          // The booked session starts at 5:30, half an hour into
                                          // the one from 5:00 to 6:30. No conflict action is set,
                                          // so this case also fixes deletion as the default.
                                          sessions.append(ReminderSyncFixture::booked(test.session(
                                              QStringLiteral("held"), 240 * 3600 + 1800)));
                                      },
                                      "✗ All Levels | Jan 11, 5–6:30AM",
                                      " (conflicts with booked session)", 0, 0, 1},
                             LineCase{"ClashMarkComplete",
                                      [](auto &test, QList<Session> &sessions) {
                                          test.sync(sessions);
                                          // Same overlap as in the case before, but with the
                                          // action changed, so the reminder is kept as completed
                                          // and counts as updated.
                                          test.options.conflictReminderAction =
                                              ConflictReminderAction::markComplete;
                                          sessions.append(ReminderSyncFixture::booked(test.session(
                                              QStringLiteral("held"), 240 * 3600 + 1800)));
                                      },
                                      "✓ All Levels | Jan 11, 5–6:30AM",
                                      " (conflicts with booked session — marked complete)", 0, 1,
                                      0},
                             LineCase{"StartedPastTheWindow",
                                      [](auto &test, QList<Session> &sessions) {
                                          test.sync(sessions);
                                          // 241 hours on, the session began an hour ago and runs
                                          // for another half hour. Having started is enough to put
                                          // it out of the window, and its reminder is completed,
                                          // not deleted.
                                          test.clock.advance(241 * 3'600'000);
                                      },
                                      "✓ All Levels | Jan 11, 5–6:30AM",
                                      " (past look-ahead window — marked complete)", 0, 1, 0},
                             LineCase{"OutsideTheRatingRange",
                                      [](auto &test, QList<Session> &sessions) {
                                          test.sync(sessions);
                                          // The session is still passed to the sync; being listed
                                          // by its id is what removes its reminder.
                                          test.options.outOfRatingRangeIds = {QStringLiteral("s1")};
                                      },
                                      "✗ All Levels | Jan 11, 5–6:30AM",
                                      " (outside your DUPR range)", 0, 0, 1},
                             LineCase{"GoneFromTheSchedule",
                                      [](auto &test, QList<Session> &sessions) {
                                          test.sync(sessions);
                                          // With the session gone from the input, the expected
                                          // line shows the reminder's title, including its "Book:
                                          // ", where the other deletions show the session's text.
                                          sessions.clear();
                                      },
                                      "✗ Book: All Levels | Jan 11, 5–6:30AM",
                                      " (removed from schedule)", 0, 0, 1}),
                         caseName<LineCase>);

TEST_F(ReminderSync, SessionWhoseBookingIsOpenNeverGetsANewReminder)
{
    // A start 100 hours ahead with a lead of 190 hours means that booking opened 90 hours ago.
    const Session open = session(QStringLiteral("s1"), 100 * hour);
    const SyncResult result = sync({open});

    EXPECT_EQ(result, SyncResult{});
    EXPECT_TRUE(allReminders().isEmpty());
}

struct AlarmCase
{
    const char *name;
    // Seconds by which the stored alarm is later than the due moment; `rewritten` tells whether
    // the sync should react to it.
    qint64 alarmAfterDueSeconds;
    bool rewritten;
};

class ReminderSyncAlarmTolerance : public ReminderSyncFixture,
                                   public ::testing::WithParamInterface<AlarmCase>
{};

TEST_P(ReminderSyncAlarmTolerance, AlarmWithinAMinuteOfTheDueMomentLeavesTheReminderAlone)
{
    const Session made = session(QStringLiteral("s1"));
    sync({made});
    StoreReminder reminder = *reminderOf(made.id);
    const QDateTime alarm = due(made).addSecs(GetParam().alarmAfterDueSeconds);
    // Changes the alarm in the store as a member would, leaving title, notes and due date as the
    // sync wrote them, so the alarm is the one thing that can cause a rewrite.
    reminder.alarms = {StoreAlarm::absolute(alarm)};
    store.save(reminder, true);

    const SyncResult result = sync({made});

    EXPECT_EQ(result.updated, GetParam().rewritten ? 1 : 0);
    if (GetParam().rewritten) {
        ASSERT_EQ(result.details.size(), 1);
        EXPECT_TRUE(result.details.first().endsWith(
            QStringLiteral(" (booking alert: ~~Jan 3, 6:56 AM~~ → Jan 3, 6:55 AM)")))
            << result.details.first().toStdString();
        // An alarm a minute or more away is the member's own and stays beside the new one.
        EXPECT_EQ(
            reminderOf(made.id)->alarms,
            (QList<StoreAlarm>{StoreAlarm::absolute(alarm), StoreAlarm::absolute(due(made))}));
    } else {
        // A tolerated alarm is left at its own second and not pulled back to the due moment.
        EXPECT_EQ(reminderOf(made.id)->alarms, QList<StoreAlarm>{StoreAlarm::absolute(alarm)});
    }
}

// The limit is inclusive: 60 seconds off is still accepted, and 61 is the first value that causes
// a rewrite. At 61 the alarm stands at 6:56:01, which the line shows as 6:56.
INSTANTIATE_TEST_SUITE_P(Seconds, ReminderSyncAlarmTolerance,
                         ::testing::Values(AlarmCase{"FiftyNine", 59, false},
                                           AlarmCase{"Sixty", 60, false},
                                           AlarmCase{"SixtyOne", 61, true}),
                         caseName<AlarmCase>);

TEST_F(ReminderSync, RewriteMovesTheProgramAlarmCollapsesItsCopiesAndKeepsTheOthers)
{
    Session made = session(QStringLiteral("s1"));
    sync({made});
    StoreReminder reminder = *reminderOf(made.id);
    // Has to be read before the opening is changed below, because due() computes from the session
    // as it is now.
    const QDateTime oldDue = due(made);
    StoreAlarm location = StoreAlarm::absolute(oldDue);
    // Marks the alarm as tied to a place. It has the same moment as the program's alarm, so this
    // flag alone sets it apart.
    location.hasStructuredLocation = true;
    const StoreAlarm memberHourBefore = StoreAlarm::absolute(oldDue.addSecs(-3600));
    // Two alarms, 59 seconds after and 30 seconds before the old due moment, both count as the
    // program's. The member's alarm an hour earlier is out of that range.
    reminder.alarms = {memberHourBefore, StoreAlarm::absolute(oldDue.addSecs(59)),
                       StoreAlarm::absolute(oldDue.addSecs(-30)), location};
    store.save(reminder, true);

    // Two hours later: the opening goes from 7:00 to 9:00 and the due moment from 6:55 to 8:55.
    made.bookingOpensAt = IcuDateTime::iso8601(opens(made).addSecs(7200));
    const SyncResult result = sync({made});

    EXPECT_EQ(result.updated, 1);
    ASSERT_EQ(result.details.size(), 1);
    // The line names the program's alarm of the old due moment, not the member's listed first.
    EXPECT_TRUE(result.details.first().endsWith(
        QStringLiteral(" (booking alert: ~~Jan 3, 6:55 AM~~ → Jan 3, 8:55 AM)")))
        << result.details.first().toStdString();
    // Both program alarms are gone and a single new one stands at the end; the kept alarms hold
    // their order in front of it.
    EXPECT_EQ(reminderOf(made.id)->alarms,
              (QList<StoreAlarm>{memberHourBefore, location, StoreAlarm::absolute(due(made))}));

    // The member's alarm now comes first, and the next sync still sees nothing to change.
    EXPECT_EQ(sync({made}), SyncResult{});
}

TEST_F(ReminderSync, DuplicateProgramAlarmsCollapseToTheFirst)
{
    Session made = session(QStringLiteral("s1"));
    sync({made});
    StoreReminder reminder = *reminderOf(made.id);
    // Both alarms lie within a minute of the due moment, so each would pass as the program's
    // alarm. The first one survives with its 20 seconds unchanged.
    const StoreAlarm first = StoreAlarm::absolute(due(made).addSecs(20));
    reminder.alarms = {first, StoreAlarm::absolute(due(made).addSecs(-20))};
    // An outdated title gives the sync a reason to rewrite the reminder.
    reminder.title = QStringLiteral("Book: an older title");
    store.save(reminder, true);

    sync({made});

    EXPECT_EQ(reminderOf(made.id)->alarms, QList<StoreAlarm>{first});
}

TEST_F(ReminderSync, LocationAlarmAtTheDueMomentIsKeptAndNeverCountsAsTheProgramsAlarm)
{
    const Session made = session(QStringLiteral("s1"));
    sync({made});
    StoreReminder reminder = *reminderOf(made.id);
    StoreAlarm location = StoreAlarm::absolute(due(made));
    location.hasStructuredLocation = true;
    // The location alarm replaces the program's, so the reminder has no alarm that the sync
    // accepts as its own and one has to be added.
    reminder.alarms = {location};
    store.save(reminder, true);

    const SyncResult result = sync({made});

    // The update line reads the first absolute alarm, which is at the due moment: nothing to say.
    EXPECT_TRUE(isQuiet(result));
    EXPECT_EQ(reminderOf(made.id)->alarms,
              (QList<StoreAlarm>{location, StoreAlarm::absolute(due(made))}));
}

TEST_F(ReminderSync, OfTwoCopiesInTwoListsTheLaterOneIsUsed)
{
    const Session made = session(QStringLiteral("s1"));
    // Both copies carry the same session id; their lists and titles are what differ.
    const StoreReminder earlier =
        addReminder(made, single, std::nullopt, QStringLiteral("Book: earlier copy"));
    const StoreReminder later = addReminder(made, QStringLiteral("Pickleball @ Nettleholt"),
                                            std::nullopt, QStringLiteral("Book: later copy"));
    // With grouping on, the later copy already sits in the list that the session belongs to.
    options.groupByLocation = true;

    const SyncResult result = sync({made});

    EXPECT_EQ(result.updated, 1);
    // The line shows the replaced title struck through, which tells which copy the sync worked on.
    EXPECT_TRUE(result.details.first().contains(QStringLiteral("~~later copy~~")))
        << result.details.first().toStdString();
    const QList<StoreReminder> all = allReminders();
    const auto stored = [&](const QString &identifier) {
        // The search result is dereferenced without a check, so this relies on both copies still
        // being in the store.
        return *std::find_if(all.cbegin(), all.cend(),
                             [&](const auto &each) { return each.identifier == identifier; });
    };
    // The whole reminder is compared: the unused copy is neither moved, rewritten nor deleted.
    EXPECT_EQ(stored(earlier.identifier), earlier);
    EXPECT_NE(stored(later.identifier).title, later.title);
}

TEST_F(ReminderSync, SwitchingGroupingOnMovesRemindersIntoClubLists)
{
    const Session notOpen = session(QStringLiteral("s1"));
    const Session elsewhere =
        session(QStringLiteral("s2"), 250 * hour, QStringLiteral("Court 3, Pallisridge"));
    sync({notOpen, elsewhere});

    options.groupByLocation = true;
    const SyncResult result = sync({notOpen, elsewhere});

    // Not yet open, title and alarm unchanged: moved without a line but with undo data.
    EXPECT_TRUE(isQuiet(result));
    EXPECT_EQ(listTitleOf(*reminderOf(notOpen.id)), QStringLiteral("Pickleball @ Nettleholt"));
    EXPECT_EQ(listTitleOf(*reminderOf(elsewhere.id)), QStringLiteral("Pickleball @ Pallisridge"));
    ASSERT_EQ(service.recentlyUpdatedReminderSnapshots().size(), 2);
    // The snapshot keeps the list the reminder was in before the move, which undo needs to put it
    // back.
    EXPECT_EQ(service.recentlyUpdatedReminderSnapshots().first().listTitle, single);
}

TEST_F(ReminderSync, DetailClubsFollowTheListOfEachLine)
{
    options.groupByLocation = true;
    const SyncResult result =
        sync({session(QStringLiteral("s1")),
              session(QStringLiteral("s2"), 250 * hour, QStringLiteral("Pallisridge"))});

    // Clubs stand in the order of the lines, by name alone, without the "Pickleball @ " of the
    // list title.
    EXPECT_EQ(result.detailClubs,
              (QStringList{QStringLiteral("Nettleholt"), QStringLiteral("Pallisridge")}));
}

TEST_F(ReminderSync, WithSweepOffNothingIsRemovedOrCompleted)
{
    const Session kept = session(QStringLiteral("s1"));
    // Its booking opened 188 hours ago, so a sync would not create a reminder for it. That is why
    // addReminder() puts one in the store below.
    const Session started = session(QStringLiteral("s2"), 2 * hour);
    const Session other = session(QStringLiteral("s3"), 260 * hour);
    sync({kept, other});
    addReminder(started);
    options.sweep = false;
    // Three hours on, the session that was two hours away has been running for an hour, which with
    // the sweep on would complete its reminder.
    clock.advance(3 * 3'600'000);

    // `other` is left out as if gone from the schedule, and `kept` is booked. Completing a booked
    // session is not part of the sweep, so it is the one update expected.
    const SyncResult result = sync({booked(kept), started});

    EXPECT_EQ(result.updated, 1);
    EXPECT_EQ(result.deleted, 0);
    EXPECT_TRUE(reminderOf(kept.id)->completed);
    EXPECT_TRUE(reminderOf(other.id).has_value());
    EXPECT_FALSE(reminderOf(started.id)->completed);
}

TEST_F(ReminderSync, MemberTodoWithoutTheMarkerIsNeverTouched)
{
    // Placed in the very list that the sync writes to, so the list alone doesn't protect it; what
    // sets it apart is the absence of a session id in its notes.
    const StoreReminder todo = addUserTodo(single, QStringLiteral("Buy new balls"));

    sync({session(QStringLiteral("s1"))});
    // Syncing with no sessions removes the reminder of s1, so the member's entry is the one left
    // to count.
    sync({});

    const QList<StoreReminder> all = allReminders();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all.first(), todo);
}

TEST_F(ReminderSync, DryRunGivesTheSameCountsAndLinesButWritesNothing)
{
    const QList<Session> first{session(QStringLiteral("s1")), session(QStringLiteral("s2"))};
    sync(first);
    // Several changes at once: s1 becomes booked, s2 is gone from the schedule, and s3 is new at
    // the same hour as the booked s1.
    const QList<Session> second{booked(first.at(0)), session(QStringLiteral("s3"))};
    options.groupByLocation = true;

    const QList<StoreReminder> before = allReminders();
    options.dryRun = true;
    const SyncResult dry = sync(second);

    EXPECT_EQ(allReminders(), before);
    EXPECT_FALSE(store.hasPendingChanges());
    // The first sync had filled the created list, so the checks here also show that a dry run
    // empties the undo lists without filling them again.
    EXPECT_TRUE(service.recentlyDeletedReminders().isEmpty());
    EXPECT_TRUE(service.recentlyCreatedReminderIds().isEmpty());
    EXPECT_TRUE(service.recentlyUpdatedReminderSnapshots().isEmpty());
    EXPECT_TRUE(service.recentlyCompletedSessionIds().isEmpty());
    // The club list is still made.
    EXPECT_EQ(store.calendars(EntityType::reminder).size(), 2);

    options.dryRun = false;
    // Runs on the same reminders the dry run saw, which is what makes the two results comparable.
    const SyncResult real = sync(second);
    EXPECT_EQ(dry.created, real.created);
    EXPECT_EQ(dry.updated, real.updated);
    EXPECT_EQ(dry.deleted, real.deleted);
    // Sizes are checked before the loop indexes both lists with one counter, and the check for
    // lines keeps the loop from passing without comparing anything.
    ASSERT_EQ(dry.details.size(), real.details.size());
    ASSERT_FALSE(real.details.isEmpty());
    for (qsizetype index = 0; index < real.details.size(); ++index)
        EXPECT_EQ(dry.details.at(index), QStringLiteral("[DRY RUN] ") + real.details.at(index));
    EXPECT_EQ(dry.detailClubs, real.detailClubs);
}

class ReminderSyncWithoutAccess : public ReminderSyncFixture,
                                  public ::testing::WithParamInterface<AuthorizationStatus>
{};

TEST_P(ReminderSyncWithoutAccess, SyncFailsBeforeTheUndoListsAreEmptied)
{
    // A sync with access comes first, so the undo lists hold something that a failed sync could
    // lose.
    sync({session(QStringLiteral("s1"))});
    const QStringList created = service.recentlyCreatedReminderIds();
    store.access().setStatus(EntityType::reminder, GetParam());

    // An empty schedule would normally remove the reminder; here the sync stops at the access
    // check. Had it succeeded, std::get would throw and fail the test.
    EXPECT_EQ(std::get<QString>(trySync({})),
              QStringLiteral("Reminders access not granted. Enable it in Settings → Reminders."));
    // The earlier sync can still be undone after one that was turned away.
    EXPECT_EQ(service.recentlyCreatedReminderIds(), created);
    // Unlike sync(), these two calls don't report the missing access: one gives an empty answer,
    // the other returns without a commit.
    EXPECT_TRUE(QCoro::waitFor(service.completedSessionIds()).isEmpty());
    const int commits = store.commitCount();
    QCoro::waitFor(service.markCompleted(QStringLiteral("s1")));
    EXPECT_EQ(store.commitCount(), commits);
}

INSTANTIATE_TEST_SUITE_P(Statuses, ReminderSyncWithoutAccess,
                         ::testing::Values(AuthorizationStatus::writeOnly,
                                           AuthorizationStatus::denied,
                                           AuthorizationStatus::restricted,
                                           AuthorizationStatus::notDetermined),
                         [](const auto &status) {
                             // Names the cases in the test output. The last branch takes every
                             // other status, so a status added to the values above needs its own
                             // branch here, or two cases would share a name.
                             switch (status.param) {
                             case AuthorizationStatus::writeOnly:
                                 return std::string("WriteOnly");
                             case AuthorizationStatus::denied:
                                 return std::string("Denied");
                             case AuthorizationStatus::restricted:
                                 return std::string("Restricted");
                             default:
                                 return std::string("NotDetermined");
                             }
                         });

TEST_F(ReminderSync, RefusedCommitWritesNothingAndFailsWithTheStoresError)
{
    const Session made = session(QStringLiteral("s1"));
    // Saving is still allowed, so the reminder gets as far as being staged and the run fails at
    // the final commit.
    store.refuse(InMemoryEventStore::Operation::commit, 0, QStringLiteral("Disk full."));

    EXPECT_EQ(std::get<QString>(trySync({made})), QStringLiteral("Disk full."));
    EXPECT_TRUE(allReminders().isEmpty());
    // The staged reminder has to be dropped, or a later commit on the same store would write it
    // after all.
    EXPECT_FALSE(store.hasPendingChanges());
    // Nothing was written, so nothing is left to undo.
    EXPECT_TRUE(service.recentlyCreatedReminderIds().isEmpty());
}

TEST_F(ReminderSync, RefusedSaveIsNeitherCountedNorRecordedAndTheRunGoesOn)
{
    // Created before the sync, so that the warnings logged during it are caught.
    LogCapture capture;
    const Session first = session(QStringLiteral("s1"));
    const Session second = session(QStringLiteral("s2"), 250 * hour);
    store.refuse(InMemoryEventStore::Operation::saveItem, 0, QStringLiteral("No room."));

    // sync() would fail the test on an error, so this also shows that a refused save does not end
    // the run, unlike a refused commit.
    const SyncResult result = sync({first, second});

    EXPECT_EQ(result.created, 0);
    EXPECT_TRUE(result.details.isEmpty());
    EXPECT_TRUE(service.recentlyCreatedReminderIds().isEmpty());
    // Flushed before the warnings are read, so that none is still on its way.
    LogCapture::log().flush();
    const QStringList warnings = capture.warnings();
    // One warning for each of the two sessions: the second was tried even though the first had
    // been refused.
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_TRUE(warnings.first().contains(QStringLiteral("No room.")));
}

// The store as another program sees it: right after each read, the given reminder is removed.
class VanishingAfterReadStore final : public ForwardingReminderStore
{
public:
    VanishingAfterReadStore(InMemoryEventStore &inner, QString vanishing)
        : ForwardingReminderStore(inner)
        , m_vanishing(std::move(vanishing))
    {}

    QCoro::Task<QList<StoreReminder>> fetchReminders(ReminderPredicate predicate) override
    {
        // The list is complete before anything is removed, so the caller receives a reminder that
        // the store no longer has.
        const QList<StoreReminder> found = co_await inner().fetchReminders(predicate);
        for (const StoreReminder &reminder : found) {
            if (reminder.identifier == m_vanishing)
                inner().remove(reminder, true);
        }
        co_return found;
    }

private:
    QString m_vanishing;
};

TEST_F(ReminderSync, ReminderRemovedAfterTheSyncReadItIsNotWrittenBack)
{
    Session made = session(QStringLiteral("s1"));
    const Session other = session(QStringLiteral("s2"), 250 * hour);
    sync({made, other});
    VanishingAfterReadStore vanishing(store, reminderOf(made.id)->identifier);
    // A second service on the same store and clock; reads go through the wrapper, and the
    // reminders made by the first service are there to be found.
    ReminderSyncService racing(vanishing, clock);
    made.booked = true;

    // Both sessions are booked, so both reminders are to be completed. The one for s1 is gone by
    // then and must be neither saved again nor counted.
    const auto result = QCoro::waitFor(racing.sync({made, booked(other)}, options));

    EXPECT_FALSE(reminderOf(made.id).has_value());
    EXPECT_EQ(result.updated, 1);
    ASSERT_EQ(result.details.size(), 1);
    EXPECT_TRUE(
        result.details.first().startsWith(QStringLiteral("✓ All Levels | Jan 11, 3–4:30PM")));
    EXPECT_EQ(racing.recentlyCompletedSessionIds(), QStringList{other.id});
}

TEST_F(ReminderSync, ListThatCannotBeMadeEndsTheSyncWithNothingStaged)
{
    // Nothing has been synced yet, so the list has to be created first, and that is refused.
    store.refuse(InMemoryEventStore::Operation::saveCalendar, 0, QStringLiteral("Read-only."));

    EXPECT_EQ(std::get<QString>(trySync({session(QStringLiteral("s1"))})),
              QStringLiteral("Read-only."));
    // A missing list ends the whole run, where a refused reminder is skipped; the run has to leave
    // nothing behind for a later commit.
    EXPECT_FALSE(store.hasPendingChanges());
}

TEST(ReminderSyncSource, BestSourceForANewList)
{
    const StoreSource local{QStringLiteral("local"), QStringLiteral("On This Computer"),
                            StoreSource::Kind::local};
    const StoreSource shared{QStringLiteral("dav"), QStringLiteral("Work"),
                             StoreSource::Kind::other};
    // A reminder list that already exists in the shared source; entity type and source are the two
    // fields set for it.
    StoreCalendar inShared;
    inShared.entityType = EntityType::reminder;
    inShared.sourceId = shared.identifier;

    // A source that already holds a reminder list wins, even over the local one.
    EXPECT_EQ(ReminderSyncService::bestReminderSource({shared, local}, {inShared}), shared);
    // With no list yet the local source is chosen although it comes second, so the position in the
    // list does not decide.
    EXPECT_EQ(ReminderSyncService::bestReminderSource({shared, local}, {}), local);
    // With no local source, the one there is gets used; with none at all the answer is empty.
    EXPECT_EQ(ReminderSyncService::bestReminderSource({shared}, {}), shared);
    EXPECT_EQ(ReminderSyncService::bestReminderSource({}, {}), std::nullopt);
}

} // namespace
