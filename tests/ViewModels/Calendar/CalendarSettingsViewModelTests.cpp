/*
 * Checks choosing the account that holds the program's calendars, moving events there, and
 * deleting them with undo. A request for another known account either switches at once, when there
 * are no events to move, or sets pendingMove, which confirmMove then carries out. Each finished
 * move or delete leaves a marked result text on the model and a log entry with the same text
 * unmarked. Most tests work on the file-backed store in CalendarHome; the failure tests use an
 * in-memory store that can be told to refuse removals part-way. The model's coroutines are run to
 * their end with QCoro::waitFor, so the checks see the final state.
 */
#include "SessionClassifier/LogSummary.h"
#include "ViewModels/Calendar/CalendarSettingsViewModel.h"
#include "support/CalendarHome.h"
#include "support/InMemoryEventStore.h"
#include "support/QtPrinting.h"

#include <QCoroTask>

#include <gtest/gtest.h>

namespace {

using Model = CalendarSettingsViewModel;

// CalendarHome is a base rather than a member, so the service, log store, clock and sleeper exist
// before the model that is built from them.
class CalendarModelTest : public ::testing::Test, protected CalendarHome
{
protected:
    // Passes the stored account id, which is empty until an account has been chosen; the model
    // then works out the current account from where the events are.
    void load() { QCoro::waitFor(model.loadAccounts(config.calendarAccountId())); }
    void request(const QString &id) { QCoro::waitFor(model.requestAccount(id, &config)); }

    QJsonObject configFile() const { return TestFiles::readObject(config.configPath()); }

    // Takes the front of the list as the newest entry, so something must have been logged before
    // this is called.
    const LogEntry &lastEntry() const { return logStore.entries().first(); }

    Model model{service, logStore, clock, sleeper};
};

TEST_F(CalendarModelTest, LoadsTheAccountsInTheStoresOrder)
{
    addProgramEvents(workId, 1);
    load();

    ASSERT_EQ(model.accounts().size(), 2);
    EXPECT_EQ(model.accounts().at(0).displayName(), QStringLiteral("On This Computer"));
    EXPECT_EQ(model.accounts().at(1).displayName(), QStringLiteral("Work"));
    // The account holding the program's calendar, as nothing is stored yet.
    EXPECT_EQ(model.currentAccountId(), workId);
}

TEST_F(CalendarModelTest, ARepeatPickAndAnUnknownIdDoNothing)
{
    addProgramEvents(EventStore::localSourceIdentifier, 2);
    load();
    ASSERT_EQ(model.currentAccountId(), EventStore::localSourceIdentifier);

    // The first id is already the current account; the other two match no account, and one of them
    // is shaped like a path. All three requests must end before anything is asked, logged or
    // stored.
    for (const QString &id : {EventStore::localSourceIdentifier, QStringLiteral("../elsewhere"),
                              QStringLiteral("nobody")})
        request(id);

    EXPECT_TRUE(logStore.entries().isEmpty());
    EXPECT_FALSE(model.pendingMove());
    EXPECT_FALSE(model.moveResult());
    EXPECT_EQ(programEventsByAccount().value(EventStore::localSourceIdentifier), 2);
    // The current account was only worked out from the events, and a repeat pick must not turn it
    // into a stored choice.
    EXPECT_FALSE(config.calendarAccountId());
}

TEST_F(CalendarModelTest, NoEventsOutsideChangesTheAccountAtOnce)
{
    load();
    request(workId);

    // There are no program events anywhere, so there is nothing to ask about: the change is stored
    // within the request itself and confirmMove is not needed.
    EXPECT_FALSE(model.pendingMove());
    EXPECT_FALSE(model.isMoving());
    EXPECT_EQ(model.moveResult(), QStringLiteral("✓ Pickleball calendars now live in Work."));
    EXPECT_EQ(lastEntry().summary, LogSummary::calendarAccountChanged(QStringLiteral("Work")));
    // The log keeps the plain sentence; the check mark belongs only to the text shown on the page.
    EXPECT_EQ(lastEntry().output, QStringLiteral("Pickleball calendars now live in Work."));
    EXPECT_EQ(lastEntry().category, LogCategory::sync);
    EXPECT_TRUE(lastEntry().success);
    EXPECT_FALSE(lastEntry().undoPayload);
    EXPECT_EQ(model.currentAccountId(), workId);
    EXPECT_EQ(configFile().value(QStringLiteral("calendarAccountId")).toString(), workId);
    // The choice has to reach three places: the model, the settings file and the service.
    EXPECT_EQ(service.preferredAccountId(), workId);
}

// A number of events to move and the sentence expected for it, without its mark.
struct MoveCase
{
    const char *name;
    int count;
    const char *result;
};

class CalendarMoveTest : public CalendarModelTest, public ::testing::WithParamInterface<MoveCase>
{};

// Runs the two-step path. The request only records the target and the event count; the log and the
// settings must stay untouched until confirmMove has run.
TEST_P(CalendarMoveTest, AskedThenMovesEveryEventAndRemovesTheEmptiedCalendars)
{
    addProgramEvents(EventStore::localSourceIdentifier, GetParam().count);
    load();
    request(workId);

    ASSERT_TRUE(model.pendingMove());
    EXPECT_EQ(model.pendingMove()->account.id, workId);
    EXPECT_EQ(model.pendingMove()->eventCount, GetParam().count);
    EXPECT_TRUE(logStore.entries().isEmpty());
    // An unanswered question must not count as a choice, so the key is still missing here.
    EXPECT_FALSE(configFile().contains(QStringLiteral("calendarAccountId")));

    QCoro::waitFor(model.confirmMove(*model.pendingMove(), &config));

    const QString text = QString::fromUtf8(GetParam().result);
    EXPECT_FALSE(model.pendingMove());
    EXPECT_EQ(model.moveResult(), QStringLiteral("✓ ") + text);
    EXPECT_EQ(lastEntry().output, text);
    EXPECT_EQ(lastEntry().summary,
              LogSummary::calendarAccountMoved(GetParam().count, QStringLiteral("Work")));
    EXPECT_TRUE(lastEntry().success);
    // Comparing the whole map shows both that the new account has every event and that the old one
    // has no program events left.
    EXPECT_EQ(programEventsByAccount(), (QMap<QString, int>{{workId, GetParam().count}}));
    const QStringList places = calendarPlaces();
    // Places are written as account/calendar, so no entry starting with local/ means the emptied
    // calendars were removed and not just their events.
    EXPECT_TRUE(places.filter(QStringLiteral("local/")).isEmpty())
        << places.join(u',').toStdString();
    // The user's own calendar and event must come through the move. The event file is compared
    // byte for byte, so rewriting it with equal content in another form would fail as well.
    EXPECT_TRUE(places.contains(QStringLiteral("work/Personal")));
    QFile own(ownEventPath());
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_EQ(own.readAll(), ownEvent);
    EXPECT_EQ(configFile().value(QStringLiteral("calendarAccountId")).toString(), workId);
}

// One and three cover the singular and plural wording.
INSTANTIATE_TEST_SUITE_P(Counts, CalendarMoveTest,
                         ::testing::Values(MoveCase{"one", 1, "Moved 1 pickleball event to Work."},
                                           MoveCase{"three", 3,
                                                    "Moved 3 pickleball events to Work."}),
                         [](const auto &testInfo) { return std::string(testInfo.param.name); });

TEST_F(CalendarModelTest, AMoveThatThrowsStoresNothing)
{
    addProgramEvents(EventStore::localSourceIdentifier, 2);
    load();
    request(workId);
    ASSERT_TRUE(model.pendingMove());
    // Access is taken away between the question and the answer, so the request succeeds and the
    // failure happens inside confirmMove.
    revokeAccess();

    QCoro::waitFor(model.confirmMove(*model.pendingMove(), &config));

    const QString text =
        QStringLiteral("Calendar access not granted. Enable it in Settings → Calendar.");
    EXPECT_EQ(model.moveResult(), QStringLiteral("✗ ") + text);
    EXPECT_EQ(lastEntry().summary, LogSummary::calendarAccountMoveFailed);
    EXPECT_EQ(lastEntry().output, text);
    EXPECT_FALSE(lastEntry().success);
    // The failure path must also end the moving state, or the page would stay busy.
    EXPECT_FALSE(model.isMoving());
    EXPECT_EQ(model.currentAccountId(), EventStore::localSourceIdentifier);
    // When the move throws, neither the config in memory nor the file may name the new account,
    // since the events are still in the old one.
    EXPECT_FALSE(config.calendarAccountId());
    EXPECT_FALSE(QFile::exists(config.configPath()));
}

TEST_F(CalendarModelTest, ANewRequestClearsTheLastResult)
{
    load();
    request(workId);
    ASSERT_TRUE(model.moveResult());
    // Work is the current account by now. An event in it gives the way back something to move, so
    // the second request has to ask instead of switching at once.
    addProgramEvents(workId, 1);

    request(EventStore::localSourceIdentifier);

    // The old success text would be misleading beside a new question, so it goes when the request
    // is made and not when it is confirmed.
    EXPECT_FALSE(model.moveResult());
    EXPECT_TRUE(model.pendingMove());
}

// The scope of a delete, how many events it should remove and the sentence expected for it.
struct ClearCase
{
    const char *name;
    bool includePast;
    int removed;
    const char *text;
};

class CalendarClearTest : public CalendarModelTest, public ::testing::WithParamInterface<ClearCase>
{};

TEST_P(CalendarClearTest, DeletesTheProgramsEventsWithUndoData)
{
    // Two events lie in the past in one account and one lies ahead in the other. Upcoming only
    // therefore removes 1, and including the past removes 3, which also shows that the delete
    // spans accounts.
    addProgramEvents(EventStore::localSourceIdentifier, 2, EventKitNaming::title(QString()), -5);
    addProgramEvents(workId, 1, EventKitNaming::title(QStringLiteral("Nettleholt")), 1);
    // A leftover count that the delete must replace and not add to: it ends at 1 or 3, not at 10
    // or 12.
    logStore.setPendingCalendarUndoCount(9);

    QCoro::waitFor(model.clearAllEvents(GetParam().includePast));

    const QString text = QString::fromUtf8(GetParam().text);
    EXPECT_FALSE(model.isClearing());
    EXPECT_EQ(model.clearResult(), QStringLiteral("✓ ") + text);
    EXPECT_EQ(lastEntry().output, text);
    EXPECT_EQ(lastEntry().summary, LogSummary::deleteCalendarEventsCleared(GetParam().removed));
    EXPECT_TRUE(lastEntry().success);
    ASSERT_TRUE(lastEntry().undoPayload);
    // One snapshot for each deleted event, since undo can only recreate what was captured.
    EXPECT_EQ(lastEntry().undoPayload->calendarSnapshots.size(), GetParam().removed);
    EXPECT_EQ(logStore.pendingCalendarUndoCount(), GetParam().removed);
    QFile own(ownEventPath());
    // The user's own event is not the program's and must outlive even the widest scope.
    EXPECT_TRUE(own.exists());
}

INSTANTIATE_TEST_SUITE_P(
    Scopes, CalendarClearTest,
    ::testing::Values(ClearCase{"upcoming", false, 1,
                                "Deleted 1 pickleball calendar event (upcoming)."},
                      ClearCase{"pastAndUpcoming", true, 3,
                                "Deleted 3 pickleball calendar events (past + upcoming)."}),
    [](const auto &testInfo) { return std::string(testInfo.param.name); });

TEST_F(CalendarModelTest, NothingToDelete)
{
    logStore.setPendingCalendarUndoCount(4);
    QCoro::waitFor(model.clearAllEvents(true));

    EXPECT_EQ(model.clearResult(), QStringLiteral("✓ No pickleball events found."));
    EXPECT_EQ(lastEntry().summary, LogSummary::deleteCalendarEventsNothingToDelete);
    EXPECT_EQ(lastEntry().output, QStringLiteral("No pickleball events found."));
    EXPECT_TRUE(lastEntry().success);
    EXPECT_FALSE(lastEntry().undoPayload);
    // Finding nothing counts as success and still resets the count, here from 4 to 0, although the
    // entry has no undo data.
    EXPECT_EQ(logStore.pendingCalendarUndoCount(), 0);
}

TEST_F(CalendarModelTest, DeleteAllWithoutAccess)
{
    addProgramEvents(EventStore::localSourceIdentifier, 1);
    revokeAccess();
    logStore.setPendingCalendarUndoCount(4);

    QCoro::waitFor(model.clearAllEvents(false));

    const QString text =
        QStringLiteral("Calendar access not granted. Enable it in Settings → Calendar.");
    EXPECT_EQ(model.clearResult(), QStringLiteral("✗ ") + text);
    EXPECT_EQ(lastEntry().summary, LogSummary::deleteCalendarEventsFailed);
    EXPECT_EQ(lastEntry().output, text);
    EXPECT_FALSE(lastEntry().success);
    EXPECT_FALSE(lastEntry().undoPayload);
    // Nothing was deleted, so the earlier count of 4 stays. Compare the empty but successful
    // delete above, which sets it to 0.
    EXPECT_EQ(logStore.pendingCalendarUndoCount(), 4);
    EXPECT_FALSE(model.isClearing());
}

TEST_F(CalendarModelTest, UndoingADeleteAllRecreatesTheEvents)
{
    addProgramEvents(EventStore::localSourceIdentifier, 3);
    QCoro::waitFor(model.clearAllEvents(false));
    // Makes sure the delete emptied the calendars; otherwise the count after the restore would
    // prove nothing.
    ASSERT_TRUE(programEventsByAccount().isEmpty());
    ASSERT_TRUE(lastEntry().undoPayload);

    // Restores from the log entry's payload alone, as the events themselves are gone by now.
    const QStringList restored =
        service.restoreCalendarSnapshots(lastEntry().undoPayload->calendarSnapshots);

    EXPECT_EQ(restored.size(), 3);
    EXPECT_EQ(programEventsByAccount(),
              (QMap<QString, int>{{EventStore::localSourceIdentifier, 3}}));
}

// Failures the file store cannot be made to produce on demand: an in-memory store that refuses
// after a number of changes.
class CalendarModelFailureTest : public ::testing::Test
{
protected:
    // Sets up two accounts, with the program's calendar in the local one and only a personal
    // calendar in Work, so that a move to Work has to take all five events across.
    CalendarModelFailureTest()
    {
        local = store.addSource(QStringLiteral("On This Computer"), StoreSource::Kind::local);
        work = store.addSource(QStringLiteral("Work"), StoreSource::Kind::other);
        store.addCalendar(QStringLiteral("Personal"), EntityType::event, work.identifier);
        calendar =
            store.addCalendar(QStringLiteral("Pickleball"), EntityType::event, local.identifier);
        // One-hour events starting one to five days after the clock's now. The number in each
        // title lets a test tell which events are present after a restore.
        for (int index = 1; index <= 5; ++index) {
            StoreEvent event = store.makeEvent();
            event.calendarId = calendar.identifier;
            event.title = QStringLiteral("Open Play ") + QString::number(index);
            event.startDate = home.clock.now().addSecs(index * CalendarHome::day);
            event.endDate = event.startDate.addSecs(3'600);
            event.notes = CalendarSyncService::notePrefix + QString::number(index);
            store.save(event, Span::thisEvent);
        }
    }

    // The window runs from a day before now to thirty days after it, wide enough for all five
    // events.
    QList<StoreEvent> events()
    {
        return store.events(store.predicateForEvents(
            home.clock.now().addSecs(-CalendarHome::day),
            home.clock.now().addSecs(30 * CalendarHome::day), std::nullopt));
    }

    // The order of these members matters: the service is built from the store and home, and the
    // model from the service and home, so each must be declared after what it uses.
    CalendarHome home;
    InMemoryEventStore store;
    StoreSource local;
    StoreSource work;
    StoreCalendar calendar;
    CalendarSyncService service{store, home.defaults, home.clock};
    Model model{service, home.logStore, home.clock, home.sleeper};
};

TEST_F(CalendarModelFailureTest, EventsLeftBehindStillStoreTheAccount)
{
    QCoro::waitFor(model.loadAccounts(std::nullopt));
    QCoro::waitFor(model.requestAccount(work.identifier, &home.config));
    ASSERT_TRUE(model.pendingMove());
    // The last two originals cannot be removed from their calendar.
    store.refuse(InMemoryEventStore::Operation::removeItem, 3);

    QCoro::waitFor(model.confirmMove(*model.pendingMove(), &home.config));

    const QString text = QStringLiteral("Moved 3 pickleball events to Work. 2 could not be moved "
                                        "and stayed where they were.");
    EXPECT_EQ(model.moveResult(), QStringLiteral("✗ ") + text);
    const LogEntry &entry = home.logStore.entries().first();
    EXPECT_EQ(entry.summary, LogSummary::calendarAccountMoved(3, QStringLiteral("Work")));
    EXPECT_EQ(entry.output, text);
    // A partial move is logged as a failure, yet its summary counts the three that moved and the
    // new account is stored, unlike a move that throws before moving anything.
    EXPECT_FALSE(entry.success);
    EXPECT_EQ(home.config.calendarAccountId(), work.identifier);
    EXPECT_EQ(model.currentAccountId(), work.identifier);
}

TEST_F(CalendarModelFailureTest, ADeleteAllFailingPartWayCanBeUndone)
{
    // Two deletes succeed and the third is refused, which leaves three events in the store.
    store.refuse(InMemoryEventStore::Operation::removeItem, 2,
                 QStringLiteral("The calendar folder is full."));

    QCoro::waitFor(model.clearAllEvents(false));

    EXPECT_EQ(model.clearResult(), QStringLiteral("✗ The calendar folder is full."));
    // Copied rather than referenced, so the payload stays usable whatever happens to the log
    // during the restore.
    const LogEntry entry = home.logStore.entries().first();
    EXPECT_EQ(entry.summary, LogSummary::deleteCalendarEventsFailed);
    EXPECT_FALSE(entry.success);
    // A failed delete still carries undo data when it removed something: two snapshots for the two
    // events already gone.
    ASSERT_TRUE(entry.undoPayload);
    ASSERT_EQ(entry.undoPayload->calendarSnapshots.size(), 2);
    ASSERT_EQ(events().size(), 3);

    store.stopRefusing(InMemoryEventStore::Operation::removeItem);
    service.restoreCalendarSnapshots(entry.undoPayload->calendarSnapshots);

    QStringList titles;
    for (const StoreEvent &event : events())
        titles << event.title.value_or(QString());
    // Recreated events need not come back in their old place, so the titles are sorted before the
    // comparison.
    titles.sort();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Open Play 1"), QStringLiteral("Open Play 2"),
                                   QStringLiteral("Open Play 3"), QStringLiteral("Open Play 4"),
                                   QStringLiteral("Open Play 5")}));
}

} // namespace
