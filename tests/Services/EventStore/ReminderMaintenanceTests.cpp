/*
 * Covers what the reminder service does around a sync: marking sessions completed, clearing and
 * deleting reminders, and undoing earlier changes from snapshots. The fixture starts with three
 * reminders that carry a session marker and one to-do without it, spread over two lists of an
 * in-memory store. The tests call an operation and compare what is left in the store with its
 * return value and with the lists of recent changes the service keeps for undo. Refusals set on
 * the store and lowered access show how a failure is reported and that nothing half done stays
 * behind. The last test undoes a whole sync.
 */
#include "ReminderSyncFixture.h"

namespace {

class ReminderMaintenance : public ReminderSyncFixture
{
public:
    static inline const QString club = QStringLiteral("Pickleball @ Nettleholt");

    // Three program reminders, one completed, and a member's own to-do, across two lists.
    void SetUp() override
    {
        // Without a list name the reminder goes to the list named by single. That list holds a
        // alone, while the club's list holds b, c and the to-do.
        open1 = addReminder(session(QStringLiteral("a")));
        open2 = addReminder(session(QStringLiteral("b"), 250 * hour), club);
        done = addReminder(session(QStringLiteral("c"), 260 * hour), club);
        done.completed = true;
        done.completionDate = clock.now();
        // Saved again under the identifier it already has, so this completes the stored reminder
        // and adds no other.
        store.save(done, true);
        todo = addUserTodo(club, QStringLiteral("Restring paddle"));
    }

    QStringList titles()
    {
        QStringList result;
        // The title is read without a check, so each reminder in the store must have one.
        for (const StoreReminder &reminder : allReminders())
            result.append(*reminder.title);
        result.sort();
        return result;
    }

    // Copies from the time of SetUp: later changes in the store do not reach them, but their
    // identifiers still lead to the stored reminders.
    StoreReminder open1;
    StoreReminder open2;
    StoreReminder done;
    StoreReminder todo;
};

TEST_F(ReminderMaintenance, CompletedSessionIdsReadTheMarkerOfCompletedRemindersOnly)
{
    // Completed, but without a session id in its notes, so it must add nothing to the set, not
    // even an empty id.
    StoreReminder unmarked = addUserTodo(single, QStringLiteral("Done already"));
    unmarked.completed = true;
    store.save(unmarked, true);

    EXPECT_EQ(QCoro::waitFor(service.completedSessionIds()), QSet<QString>{QStringLiteral("c")});
}

TEST_F(ReminderMaintenance, MarkCompletedCommitsAtOnceAndAgainRefreshesTheDate)
{
    QCoro::waitFor(service.markCompleted(QStringLiteral("a")));
    EXPECT_TRUE(reminderOf(QStringLiteral("a"))->completed);
    EXPECT_EQ(reminderOf(QStringLiteral("a"))->completionDate, clock.now());

    clock.advance(60'000);
    // SetUp completed c before the clock moved, so its date equals the present time only if this
    // call sets it anew.
    QCoro::waitFor(service.markCompleted(QStringLiteral("c")));
    EXPECT_EQ(reminderOf(QStringLiteral("c"))->completionDate, clock.now());

    const QList<StoreReminder> before = allReminders();
    // A session without a reminder is no error: the call ends normally, changes nothing and leaves
    // nothing staged for a later commit.
    QCoro::waitFor(service.markCompleted(QStringLiteral("none")));
    EXPECT_EQ(allReminders(), before);
    EXPECT_FALSE(store.hasPendingChanges());
}

struct ClearCase
{
    const char *name;
    bool includeCompleted;
    int removed;
    // Must be in sorted order, as titles() returns it.
    QStringList left;
};

class ReminderClearing : public ReminderMaintenance, public ::testing::WithParamInterface<ClearCase>
{};

TEST_P(ReminderClearing, ClearingAllRemovesProgramRemindersWithSnapshots)
{
    EXPECT_EQ(QCoro::waitFor(service.clearAllPickleballReminders(GetParam().includeCompleted)),
              GetParam().removed);
    EXPECT_EQ(titles(), GetParam().left);
    // A fatal check, because first() and at(1) below need two snapshots to be there.
    ASSERT_EQ(service.recentlyDeletedReminders().size(), GetParam().removed);
    // Snapshots follow the order of the lists, with a from the first and b from the second. They
    // hold the list's title, by which a restore finds the list again.
    EXPECT_EQ(service.recentlyDeletedReminders().first().listTitle, single);
    EXPECT_EQ(service.recentlyDeletedReminders().at(1).listTitle, club);
    EXPECT_EQ(service.recentlyDeletedReminders().first().alarmDates,
              QList<QDateTime>{due(session(QStringLiteral("a")))});
}

// Clearing open reminders takes a and b and leaves the completed c; with completed ones included
// all three go. The to-do carries no marker and stays in both cases.
INSTANTIATE_TEST_SUITE_P(
    Completion, ReminderClearing,
    ::testing::Values(ClearCase{"OpenOnly",
                                false,
                                2,
                                {QStringLiteral("Book: Open Play c"),
                                 QStringLiteral("Restring paddle")}},
                      ClearCase{"WithCompleted", true, 3, {QStringLiteral("Restring paddle")}}),
    caseName<ClearCase>);

TEST(ReminderClearingWithoutLists, ReturnsZeroAndEmptiesTheSnapshots)
{
    InMemoryEventStore store;
    const ManualClock clock;
    ReminderSyncService service(store, clock);
    // A reminder list exists, but it is not one of the program's, so the clearing has no list to
    // go through.
    store.addCalendar(QStringLiteral("Groceries"), EntityType::reminder, {});

    EXPECT_EQ(QCoro::waitFor(service.clearAllPickleballReminders(true)), 0);
    EXPECT_TRUE(service.recentlyDeletedReminders().isEmpty());
}

TEST_F(ReminderMaintenance, DeletingOneClubsRemindersReturnsTheSnapshotsWithTheCount)
{
    // The name is given in lower case while the list is written with a capital, so the match
    // ignores case. Completed reminders go as well, which makes two: b and c.
    const ReminderSyncService::DeletedReminders deleted =
        QCoro::waitFor(service.deleteAllReminders(QStringLiteral("nettleholt")));

    EXPECT_EQ(deleted.count, 2);
    EXPECT_EQ(deleted.snapshots, service.recentlyDeletedReminders());
    ASSERT_EQ(deleted.snapshots.size(), 2);
    EXPECT_EQ(deleted.snapshots.first().listTitle, club);
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("Book: Open Play a"),
                                     QStringLiteral("Restring paddle")}));
    // The club's list itself remains, still holding the to-do.
    EXPECT_EQ(store.calendars(EntityType::reminder).size(), 2);
}

TEST_F(ReminderMaintenance,
       DeletingAClubWithoutAListKeepsTheSnapshotsAndWithoutRemindersEmptiesThem)
{
    // Leaves the snapshots of a and b in the service, so that the calls below have something to
    // keep or to empty.
    QCoro::waitFor(service.clearAllPickleballReminders(false));
    const QList<ReminderSnapshot> kept = service.recentlyDeletedReminders();

    EXPECT_EQ(QCoro::waitFor(service.deleteAllReminders(QStringLiteral("Pallisridge"))).count, 0);
    // Without a list for the club the call ends before it touches the earlier snapshots. Once the
    // list exists, even with nothing in it, the deletion runs and its empty result replaces them.
    EXPECT_EQ(service.recentlyDeletedReminders(), kept);

    list(QStringLiteral("Pickleball @ Pallisridge"));
    EXPECT_EQ(QCoro::waitFor(service.deleteAllReminders(QStringLiteral("Pallisridge"))),
              ReminderSyncService::DeletedReminders{});
    EXPECT_TRUE(service.recentlyDeletedReminders().isEmpty());
}

TEST_F(ReminderMaintenance, RemovalOperationsNeedFullAccess)
{
    store.access().setStatus(EntityType::reminder, AuthorizationStatus::writeOnly);
    const QString expected =
        QStringLiteral("Reminders access not granted. Enable it in Settings → Reminders.");

    // In place of a result, outcome holds the error's text. If the call succeeded, std::get would
    // throw and the test would fail too.
    EXPECT_EQ(std::get<QString>(outcome(service.clearAllPickleballReminders(true))), expected);
    EXPECT_EQ(std::get<QString>(outcome(service.deleteAllReminders(QString()))), expected);
}

TEST_F(ReminderMaintenance, RestoringSnapshotsRecreatesEachWithItsAlarmsInItsList)
{
    const QDateTime alarm = clock.now().addSecs(7200);
    // The snapshots stand for three cases: notes with two alarms, no alarm, and a list that does
    // not exist. The third is skipped without an error, so two identifiers come back, in the order
    // of the snapshots.
    const QList<ReminderSnapshot> snapshots{
        {QStringLiteral("Book: back"),
         QStringLiteral("vc-session-id:z"),
         std::nullopt,
         {alarm, alarm.addSecs(60)},
         club},
        {QStringLiteral("Book: no alarm"), std::nullopt, std::nullopt, {}, single},
        {QStringLiteral("Book: lost"), std::nullopt, std::nullopt, {}, QStringLiteral("Gone")}};

    const QStringList ids = QCoro::waitFor(service.restoreReminderSnapshots(snapshots));

    ASSERT_EQ(ids.size(), 2);
    const std::optional<StoreReminder> back = reminderOf(QStringLiteral("z"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->identifier, ids.first());
    EXPECT_EQ(listTitleOf(*back), club);
    EXPECT_EQ(back->alarms, (QList<StoreAlarm>{StoreAlarm::absolute(alarm),
                                               StoreAlarm::absolute(alarm.addSecs(60))}));
    EXPECT_FALSE(back->completed);
    EXPECT_TRUE(QCoro::waitFor(service.restoreReminderSnapshots({})).isEmpty());
}

TEST_F(ReminderMaintenance, UncompletingChangesOnlyCompletedReminders)
{
    // The call takes session ids but returns reminder identifiers, and just those it changed: a is
    // already open and missing has no reminder, which leaves c.
    const QStringList changed = QCoro::waitFor(service.uncompleteReminders(
        {QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("missing")}));

    EXPECT_EQ(changed, QStringList{done.identifier});
    EXPECT_FALSE(reminderOf(QStringLiteral("c"))->completed);
    EXPECT_EQ(reminderOf(QStringLiteral("c"))->completionDate, std::nullopt);
}

TEST_F(ReminderMaintenance, DeletingByIdentifierSkipsUnknownOnesAndOtherLists)
{
    StoreReminder elsewhere = addUserTodo(QStringLiteral("Groceries"), QStringLiteral("Eggs"));

    // What counts here is the list and not the marker: the to-do in the club's list is deleted
    // although it has none, while Eggs, in a list outside the program's, stays. The identifier
    // that matches nothing is skipped, and the one after it is still handled.
    QCoro::waitFor(service.deleteReminders(
        {open1.identifier, elsewhere.identifier, QStringLiteral("../x"), todo.identifier}));

    EXPECT_EQ(titles(), (QStringList{QStringLiteral("Book: Open Play b"),
                                     QStringLiteral("Book: Open Play c"), QStringLiteral("Eggs")}));
}

TEST_F(ReminderMaintenance, PuttingBackSnapshotsKeepsAlarmsAndReturnsTheValuesReplaced)
{
    StoreReminder changed = *reminderOf(QStringLiteral("b"));
    // Taken before the changes below. Its alarm list is empty on purpose: the last check shows
    // that putting the values back leaves the reminder's alarms alone and does not clear them.
    const ReminderSnapshot before{
        *changed.title, changed.notes, changed.dueDateComponents, {}, club};
    changed.title = QStringLiteral("Book: changed");
    // The text is added behind the old notes, so the marker stays and the service can still find
    // the reminder by its session id.
    changed.notes = *changed.notes + QStringLiteral("\n\nmine");
    changed.dueDateComponents->day = *changed.dueDateComponents->day + 1;
    changed.calendarId = list(single).identifier;
    store.save(changed, true);

    // The second snapshot has no session id in its notes, so it matches no reminder and is passed
    // over. The result holds the values that were just replaced, with the title and list from
    // before the call.
    const QList<ReminderSnapshot> replaced = QCoro::waitFor(service.restoreReminderUpdateSnapshots(
        {before, {QStringLiteral("no marker"), QStringLiteral("notes"), {}, {}, club}}));

    ASSERT_EQ(replaced.size(), 1);
    EXPECT_EQ(replaced.first().title, QStringLiteral("Book: changed"));
    EXPECT_EQ(replaced.first().listTitle, single);
    const StoreReminder restored = *reminderOf(QStringLiteral("b"));
    EXPECT_EQ(restored.title, before.title);
    EXPECT_EQ(restored.notes, before.notes);
    EXPECT_EQ(restored.dueDateComponents, before.dueDateComponents);
    EXPECT_EQ(listTitleOf(restored), club);
    EXPECT_EQ(restored.alarms, changed.alarms);
}

TEST_F(ReminderMaintenance, RemovalRefusedHalfwayFailsTheClearingAndLeavesNothingStaged)
{
    store.refuse(InMemoryEventStore::Operation::removeItem, 1, QStringLiteral("Locked."));

    EXPECT_EQ(std::get<QString>(outcome(service.clearAllPickleballReminders(true))),
              QStringLiteral("Locked."));
    EXPECT_TRUE(service.recentlyDeletedReminders().isEmpty());
    store.stopRefusing(InMemoryEventStore::Operation::removeItem);

    const QList<StoreReminder> before = allReminders();
    // This call commits, so a removal left staged by the failed clearing would reach the store
    // along with it. Comparing all reminders, with open1 alone expected to differ, shows that none
    // was left.
    QCoro::waitFor(service.markCompleted(QStringLiteral("a")));
    QList<StoreReminder> expected = before;
    for (StoreReminder &reminder : expected) {
        if (reminder.identifier == open1.identifier) {
            reminder.completed = true;
            reminder.completionDate = clock.now();
        }
    }
    EXPECT_EQ(allReminders(), expected);
}

TEST_F(ReminderMaintenance, RefusedCommitOfARestoreFailsAndWritesNothing)
{
    // The commit is what fails here, so whatever the restore has staged by then must be dropped:
    // it may neither show among the reminders nor wait for the next commit.
    store.refuse(InMemoryEventStore::Operation::commit, 0, QStringLiteral("Disk full."));
    const QList<StoreReminder> before = allReminders();

    EXPECT_EQ(std::get<QString>(outcome(service.restoreReminderSnapshots(
                  {{QStringLiteral("Book: x"), std::nullopt, std::nullopt, {}, single}}))),
              QStringLiteral("Disk full."));
    EXPECT_EQ(allReminders(), before);
    EXPECT_FALSE(store.hasPendingChanges());
}

TEST_F(ReminderMaintenance, UndoOfASyncPutsTheListsBackAsTheyWere)
{
    const Session a = session(QStringLiteral("a"));
    Session b = session(QStringLiteral("b"), 250 * hour);
    const Session c = session(QStringLiteral("c"), 260 * hour);
    addReminder(session(QStringLiteral("gone"), 280 * hour));
    const QList<StoreReminder> before = allReminders();

    // The sync meets each kind of change at once: a is booked, b opens an hour later, new has no
    // reminder yet, and gone is not among the sessions, so its reminder is deleted.
    b.bookingOpensAt = IcuDateTime::iso8601(opens(b).addSecs(3600));
    const SyncResult result = sync({booked(a), b, c, session(QStringLiteral("new"), 270 * hour)});
    ASSERT_EQ(result.created, 1);
    ASSERT_EQ(result.updated, 3);
    ASSERT_EQ(result.deleted, 1);

    // The Logs page's order: re-create, uncomplete, delete created, put back updated values.
    const QList<ReminderSnapshot> deleted = service.recentlyDeletedReminders();
    const QStringList created = service.recentlyCreatedReminderIds();
    const QList<ReminderSnapshot> updated = service.recentlyUpdatedReminderSnapshots();
    const QStringList completed = service.recentlyCompletedSessionIds();
    QCoro::waitFor(service.restoreReminderSnapshots(deleted));
    QCoro::waitFor(service.uncompleteReminders(completed));
    // These are the identifiers the sync created, so the reminder of gone, restored two calls
    // earlier, is not among them.
    QCoro::waitFor(service.deleteReminders(created));
    QCoro::waitFor(service.restoreReminderUpdateSnapshots(updated));

    // Reduces each reminder to its list, title, notes, due time and completion. Identifiers are
    // left out because gone was deleted and created anew, and the lines are sorted because it may
    // now stand in another place.
    const auto essentials = [this](const QList<StoreReminder> &reminders) {
        QStringList lines;
        for (const StoreReminder &reminder : reminders) {
            lines.append(
                listTitleOf(reminder) + QLatin1Char('|') + *reminder.title + QLatin1Char('|') +
                reminder.notes.value_or(QString()) + QLatin1Char('|') +
                (reminder.dueDate() ? IcuDateTime::iso8601(*reminder.dueDate()) : QString()) +
                QLatin1Char('|') + (reminder.completed ? u'x' : u'o'));
        }
        lines.sort();
        return lines;
    };
    EXPECT_EQ(essentials(allReminders()), essentials(before));
}

} // namespace
