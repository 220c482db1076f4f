/*
 * Checks the in-memory event store that other tests can use in place of a real one. A shared
 * fixture holds one local account with an event calendar and a reminder list, and its helpers save
 * items there. Events take effect as soon as they are saved, while reminders saved without
 * committing stay staged until commit and vanish on reset. Queries go through predicates built by
 * the same store. Further tests make operations fail on demand, take away calendar access and list
 * the accounts that can hold events.
 */
#include "Platform/EventStore/EventStoreError.h"
#include "support/InMemoryEventStore.h"

#include <QCoroTask>

#include <gtest/gtest.h>

namespace {

const QDateTime noon = QDateTime(QDate(2026, 3, 4), QTime(12, 0), Qt::UTC);

// Members are set up in the order they are declared, so the store must come first and the account
// before the calendar and the list that use its identifier.
class InMemoryEventStoreTest : public ::testing::Test
{
protected:
    InMemoryEventStore store;
    StoreSource local =
        store.addSource(QStringLiteral("On This Computer"), StoreSource::Kind::local);
    StoreCalendar calendar =
        store.addCalendar(QStringLiteral("Pickleball"), EntityType::event, local.identifier);
    StoreCalendar list =
        store.addCalendar(QStringLiteral("Pickleball"), EntityType::reminder, local.identifier);

    // Saves a one-hour event that queries see at once. The returned copy carries the identifier,
    // so it can be passed to remove or looked up later. If the store refuses the save, the
    // exception leaves through here.
    StoreEvent savedEvent(const QString &title, const QDateTime &start)
    {
        StoreEvent event = store.makeEvent();
        event.title = title;
        event.startDate = start;
        event.endDate = start.addSecs(3600);
        event.calendarId = calendar.identifier;
        store.save(event, Span::thisEvent);
        return event;
    }

    // The false leaves the reminder staged: it has an identifier, but queries do not show it until
    // commit is called.
    StoreReminder stagedReminder(const QString &title)
    {
        StoreReminder reminder = store.makeReminder();
        reminder.title = title;
        reminder.calendarId = list.identifier;
        store.save(reminder, false);
        return reminder;
    }

    // The window reaches a year to each side of noon, wide enough for the events made here, and
    // the missing calendar list means every calendar.
    QList<StoreEvent> allEvents()
    {
        return store.events(
            store.predicateForEvents(noon.addYears(-1), noon.addYears(1), std::nullopt));
    }

    QList<StoreReminder> allReminders() { return store.reminders(store.predicateForReminders({})); }
};

TEST_F(InMemoryEventStoreTest, EventsComeBackByOverlapInStoreOrder)
{
    const StoreCalendar second =
        store.addCalendar(QStringLiteral("Second"), EntityType::event, local.identifier);
    // This event is saved first and starts first, yet it is expected last and has no title. The
    // store's order goes by calendar before start time, so neither saving order nor time alone
    // would pass.
    StoreEvent inSecond = store.makeEvent();
    inSecond.calendarId = second.identifier;
    inSecond.startDate = noon.addDays(-1);
    inSecond.endDate = noon.addDays(-1).addSecs(60);
    store.save(inSecond, Span::thisEvent);
    const StoreEvent later = savedEvent(QStringLiteral("later"), noon.addSecs(7200));
    const StoreEvent earlier = savedEvent(QStringLiteral("earlier"), noon);

    QStringList titles;
    for (const StoreEvent &event : allEvents())
        titles.append(event.title.value_or(QString()));
    EXPECT_EQ(titles, QStringList({QStringLiteral("earlier"), QStringLiteral("later"), QString()}));

    // [noon + 1 h, noon + 2 h) touches "earlier" at its end and "later" at its start: neither
    // overlaps.
    const auto touching = store.events(store.predicateForEvents(
        noon.addSecs(3600), noon.addSecs(7200), QList<StoreCalendar>{calendar}));
    EXPECT_TRUE(touching.isEmpty());
    // One second in the middle of the event is enough: an event need only overlap the window, not
    // fit inside it.
    const auto inside = store.events(store.predicateForEvents(
        noon.addSecs(1800), noon.addSecs(1801), QList<StoreCalendar>{calendar}));
    ASSERT_EQ(inside.size(), 1);
    EXPECT_EQ(inside.first().identifier, earlier.identifier);
}

TEST_F(InMemoryEventStoreTest, StagedChangesWaitForCommitAndResetDropsThem)
{
    const StoreReminder first = stagedReminder(QStringLiteral("first"));
    // Staging already gives the identifier, so the copy can be removed or saved again before or
    // after the commit.
    EXPECT_FALSE(first.identifier.isEmpty());
    EXPECT_TRUE(allReminders().isEmpty());
    store.commit();
    ASSERT_EQ(allReminders().size(), 1);

    stagedReminder(QStringLiteral("second"));
    // One addition and one removal are now staged. Reset has to drop both, or the commit after it
    // would add "second" or delete "first".
    store.remove(first, false);
    EXPECT_TRUE(store.hasPendingChanges());
    store.reset();
    EXPECT_FALSE(store.hasPendingChanges());
    store.commit();
    const auto reminders = allReminders();
    ASSERT_EQ(reminders.size(), 1);
    EXPECT_EQ(reminders.first().title, QStringLiteral("first"));
}

TEST_F(InMemoryEventStoreTest, SavingAnItemNoLongerHeldFails)
{
    StoreEvent event = savedEvent(QStringLiteral("gone"), noon);
    // An event's removal takes effect at once. The copy still has its identifier, so saving it
    // must fail and not bring the event back.
    store.remove(event, Span::thisEvent);
    EXPECT_THROW(store.save(event, Span::thisEvent), EventStoreError);
    EXPECT_THROW(store.remove(event, Span::thisEvent), EventStoreError);

    StoreReminder reminder = stagedReminder(QStringLiteral("staged away"));
    store.commit();
    // The removal is only staged here, yet the reminder already counts as gone for a save that
    // follows.
    store.remove(reminder, false);
    EXPECT_THROW(store.save(reminder, false), EventStoreError);
}

TEST_F(InMemoryEventStoreTest, CalendarItemFindsEventsAndReminders)
{
    const StoreEvent event = savedEvent(QStringLiteral("event"), noon);
    StoreReminder reminder = stagedReminder(QStringLiteral("reminder"));
    store.commit();
    ASSERT_TRUE(store.calendarItem(event.identifier));
    EXPECT_TRUE(std::holds_alternative<StoreEvent>(*store.calendarItem(event.identifier)));
    EXPECT_TRUE(std::holds_alternative<StoreReminder>(*store.calendarItem(reminder.identifier)));
    // An identifier that no item holds gives an empty result and no exception.
    EXPECT_FALSE(store.calendarItem(QStringLiteral("../x")));
}

TEST_F(InMemoryEventStoreTest, ReminderPredicatesSplitByCompletionAndDates)
{
    StoreReminder open = stagedReminder(QStringLiteral("open"));
    open.dueDateComponents =
        DateComponents{2026, 3, 4, 7, 0, 0, QStringLiteral("America/New_York")};
    // Saving the staged copy again updates it under the same identifier; it adds no second
    // reminder.
    store.save(open, false);
    StoreReminder done = stagedReminder(QStringLiteral("done"));
    done.completed = true;
    done.completionDate = noon;
    store.save(done, false);
    StoreReminder undated = stagedReminder(QStringLiteral("undated"));
    store.commit();

    const auto titles = [](const QList<StoreReminder> &reminders) {
        QStringList result;
        for (const StoreReminder &reminder : reminders)
            result.append(reminder.title.value_or(QString()));
        return result;
    };
    // Without bounds, a reminder with no due date counts as incomplete too. Once a bound is given,
    // as in the next checks, it drops out.
    EXPECT_EQ(titles(store.reminders(store.predicateForIncompleteReminders({}, {}, {}))),
              QStringList({QStringLiteral("open"), QStringLiteral("undated")}));
    // 07:00 in New York is 12:00 UTC.
    EXPECT_EQ(
        titles(store.reminders(store.predicateForIncompleteReminders(noon, noon.addSecs(1), {}))),
        QStringList({QStringLiteral("open")}));
    // The window above began exactly at the due time and included it. Starting one second later
    // leaves it out, even with no end.
    EXPECT_TRUE(
        store.reminders(store.predicateForIncompleteReminders(noon.addSecs(1), {}, {})).isEmpty());
    // waitFor runs the event loop until the asynchronous fetch is done, so the result can be
    // compared like the others.
    EXPECT_EQ(titles(QCoro::waitFor(
                  store.fetchReminders(store.predicateForCompletedReminders({}, {}, {})))),
              QStringList({QStringLiteral("done")}));
}

TEST_F(InMemoryEventStoreTest, RefusalsFailTheOperationAfterTheGivenSuccesses)
{
    // The count is the number of calls let through before refusing: with 1, the first save
    // succeeds and the second throws with this text.
    store.refuse(InMemoryEventStore::Operation::saveItem, 1, QStringLiteral("No room."));
    savedEvent(QStringLiteral("fits"), noon);
    try {
        savedEvent(QStringLiteral("refused"), noon);
        FAIL() << "the second save went through";
    } catch (const EventStoreError &error) {
        EXPECT_EQ(error.description(), QStringLiteral("No room."));
    }
    store.stopRefusing(InMemoryEventStore::Operation::saveItem);

    stagedReminder(QStringLiteral("lost"));
    store.refuse(InMemoryEventStore::Operation::commit);
    // A refused commit loses what was staged. Nothing is pending afterwards and the reminder never
    // shows up, so a later commit cannot bring it back.
    EXPECT_THROW(store.commit(), EventStoreError);
    EXPECT_FALSE(store.hasPendingChanges());
    EXPECT_TRUE(allReminders().isEmpty());

    // With no count given, the very first call is refused. Each kind of operation is refused
    // separately, which is why saving the calendar needs its own call below.
    store.refuse(InMemoryEventStore::Operation::removeItem);
    EXPECT_THROW(store.remove(allEvents().first(), Span::thisEvent), EventStoreError);
    StoreCalendar club = store.makeCalendar(local.identifier);
    club.title = QStringLiteral("Pickleball @ Elmstead");
    store.refuse(InMemoryEventStore::Operation::saveCalendar);
    EXPECT_THROW(store.saveCalendar(club, true), EventStoreError);
    // Only "fits" is left: the refused save added nothing and the refused removal took nothing
    // away.
    EXPECT_EQ(allEvents().size(), 1);
}

struct AccessCase
{
    const char *name;
    AuthorizationStatus status;
    bool full;
};

class InMemoryEventStoreAccessTest : public ::testing::TestWithParam<AccessCase>
{};

TEST_P(InMemoryEventStoreAccessTest, OnlyFullAccessReadsOrWrites)
{
    InMemoryEventStore store;
    const StoreSource local = store.addSource(QStringLiteral("Local"), StoreSource::Kind::local);
    const StoreCalendar calendar =
        store.addCalendar(QStringLiteral("Pickleball"), EntityType::event, local.identifier);
    StoreEvent event;
    event.calendarId = calendar.identifier;
    event.startDate = noon;
    event.endDate = noon.addSecs(60);
    // Saved while access is still open, so there is an event to hide once the status changes.
    store.save(event, Span::thisEvent);

    store.access().setStatus(EntityType::event, GetParam().status);
    EXPECT_EQ(store.hasCalendarAccess(), GetParam().full);
    // Access is kept per entity type: taking it from events leaves reminders readable.
    EXPECT_TRUE(store.hasReminderAccess());
    // Without full access, reading gives empty lists and does not throw; writing below does throw.
    EXPECT_EQ(store.calendars(EntityType::event).size(), GetParam().full ? 1 : 0);
    EXPECT_EQ(store.events(store.predicateForEvents(noon, noon.addDays(1), std::nullopt)).size(),
              GetParam().full ? 1 : 0);
    if (!GetParam().full) {
        StoreEvent another = event;
        // With its identifier cleared, the copy is a new event and not a change to the held one.
        another.identifier.clear();
        EXPECT_THROW(store.save(another, Span::thisEvent), EventStoreError);
    }
}

// Write-only access counts as no access here: it refuses saves as well as reads.
INSTANTIATE_TEST_SUITE_P(
    Statuses, InMemoryEventStoreAccessTest,
    ::testing::Values(AccessCase{"fullAccess", AuthorizationStatus::fullAccess, true},
                      AccessCase{"writeOnly", AuthorizationStatus::writeOnly, false},
                      AccessCase{"denied", AuthorizationStatus::denied, false},
                      AccessCase{"restricted", AuthorizationStatus::restricted, false},
                      AccessCase{"notDetermined", AuthorizationStatus::notDetermined, false}),
    [](const ::testing::TestParamInfo<AccessCase> &testCase) {
        return std::string(testCase.param.name);
    });

TEST(InMemoryEventStoreAccounts, LocalAlwaysOthersOnlyWithAnEventCalendar)
{
    InMemoryEventStore store;
    const StoreSource local = store.addSource(QStringLiteral("Local"), StoreSource::Kind::local);
    const StoreSource cloud = store.addSource(QStringLiteral("iCloud"), StoreSource::Kind::iCloud);
    const StoreSource work = store.addSource(QStringLiteral("Work"), StoreSource::Kind::other);
    // This account holds only a reminder list, so it must be missing from the event accounts.
    store.addCalendar(QStringLiteral("Lists"), EntityType::reminder, cloud.identifier);
    store.addCalendar(QStringLiteral("Team"), EntityType::event, work.identifier);
    store.addCalendar(QStringLiteral("ana@example.org"), EntityType::event, work.identifier);

    const QList<CalendarAccount> accounts = store.eventAccounts();
    // The work account has two event calendars but is listed once. The local one is listed though
    // it has no calendar at all.
    ASSERT_EQ(accounts.size(), 2);
    EXPECT_EQ(accounts.at(0), (CalendarAccount{local.identifier, QStringLiteral("Local"),
                                               CalendarAccount::Kind::local, std::nullopt}));
    EXPECT_EQ(accounts.at(1).kind, CalendarAccount::Kind::other);
    // The address comes from the title of one of the account's calendars, since the account itself
    // is just called "Work".
    EXPECT_EQ(accounts.at(1).email, QStringLiteral("ana@example.org"));

    // An unknown account is not refused when the calendar is made. It comes back without a source,
    // and only saving it throws.
    StoreCalendar orphan = store.makeCalendar(QStringLiteral("no such account"));
    EXPECT_FALSE(orphan.sourceId);
    EXPECT_THROW(store.saveCalendar(orphan, true), EventStoreError);
}

} // namespace
