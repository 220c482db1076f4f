/*
 * Exercises the calendar upkeep around a sync: giving played sessions their missing or misfiled
 * events back, refiling events between calendars and accounts, clearing them, and undoing what a
 * sync did. Each test sets up calendars and marked events in an in-memory store, calls the
 * service, then reads both the store and the service's lists of created, updated and deleted
 * events, which are the data that undo replays. Failures come from telling the store to refuse an
 * operation, or from a wrapper that refuses the first removal. Refused work must neither be
 * counted nor leave an event lost or doubled.
 */
#include "CalendarSyncFixture.h"
#include "ForwardingCalendarService.h"

#include "Platform/EventStore/EventStoreError.h"
#include "Services/EventStore/CalendarError.h"

#include <algorithm>
#include <tuple>

namespace {

class CalendarHealing : public CalendarSyncFixture
{
protected:
    CalendarSyncService::HealOptions healOptions(bool removePastEvents = false) const
    {
        // The fields are filled by position, so a change to the order of HealOptions has to be
        // followed here.
        return {QStringLiteral("America/Denver"), TitleFormatConfig::defaultFormat(),
                QStringLiteral("Nettleholt"), true, removePastEvents};
    }

    StoreCalendar home = calendar(QStringLiteral("Pickleball @ Nettleholt"), local);
};

TEST_F(CalendarHealing, EventInTheRightCalendarIsLeftAlone)
{
    const Session played = session(QStringLiteral("p"), fromNow(-day));
    addEvent(home, marker(played.id), played.startDate());
    EXPECT_EQ(service.healPlayedSessions({played}, healOptions()), 0);
    EXPECT_TRUE(service.recentlyUpdatedEventSnapshots().isEmpty());
}

TEST_F(CalendarHealing, MissingEventComesBackWithoutAlarms)
{
    const Session played = session(QStringLiteral("p"), fromNow(-day));
    // Started an hour ago and not over yet, so it is not counted as played and gets no event.
    const Session underWay = session(QStringLiteral("u"), fromNow(-hour));

    EXPECT_EQ(service.healPlayedSessions({played, underWay}, healOptions()), 1);

    ASSERT_EQ(service.recentlyCreatedEventIds().size(), 1);
    const StoreEvent made = *event(service.recentlyCreatedEventIds().first());
    EXPECT_EQ(made.notes, QStringLiteral("vc-session-id:p"));
    EXPECT_TRUE(made.alarms.isEmpty());
    EXPECT_EQ(made.calendarId, home.identifier);
    EXPECT_EQ(made.startDate, played.startDate());
}

TEST_F(CalendarHealing, EventInAnotherClubCalendarMovesIntoItsOwn)
{
    const StoreCalendar other = calendar(QStringLiteral("Pickleball @ Pallisridge"), local);
    const Session played = session(QStringLiteral("p"), fromNow(-day));
    const StoreEvent misfiled = addEvent(other, marker(played.id), played.startDate());

    EXPECT_EQ(service.healPlayedSessions({played}, healOptions()), 1);

    // A move inside one account keeps the identifier, so the old one still finds the event.
    EXPECT_EQ(event(misfiled.identifier)->calendarId, home.identifier);
    // The snapshot names the calendar the event came from, which is what undo needs to put it
    // back.
    ASSERT_EQ(service.recentlyUpdatedEventSnapshots().size(), 1);
    EXPECT_EQ(service.recentlyUpdatedEventSnapshots().first().calendarTitle,
              QStringLiteral("Pickleball @ Pallisridge"));
}

TEST_F(CalendarHealing, EventInAnotherAccountStaysButItsClubCalendarIsMade)
{
    const StoreSource server = store.addSource(QStringLiteral("Work"), StoreSource::Kind::other);
    const StoreCalendar remote = calendar(QStringLiteral("Pickleball @ Pallisridge"), server);
    service.setPreferredAccountId(local.identifier);
    const Session played =
        session(QStringLiteral("p"), fromNow(-day), true, QStringLiteral("Pallisridge"));
    const StoreEvent elsewhere = addEvent(remote, marker(played.id), played.startDate());

    // An event in another account satisfies the session: it is neither moved nor given a twin in
    // the preferred account, so nothing is counted.
    EXPECT_EQ(service.healPlayedSessions({played}, healOptions()), 0);

    EXPECT_EQ(event(elsewhere.identifier)->calendarId, remote.identifier);
    const QList<StoreCalendar> calendars = store.calendars(EntityType::event);
    EXPECT_TRUE(std::any_of(calendars.cbegin(), calendars.cend(), [&](const StoreCalendar &c) {
        return c.title == QStringLiteral("Pickleball @ Pallisridge") &&
               c.sourceId == local.identifier;
    }));
}

TEST_F(CalendarHealing, WhilePastEventsAreRemovedNothingIsRecreatedButMovesStillRun)
{
    const StoreCalendar other = calendar(QStringLiteral("Pickleball @ Pallisridge"), local);
    const Session missing = session(QStringLiteral("m"), fromNow(-day));
    const Session misfiled = session(QStringLiteral("f"), fromNow(-2 * day));
    addEvent(other, marker(misfiled.id), misfiled.startDate());

    // Only the move counts. An event made anew for a past session would be one that removal of
    // past events takes away again.
    EXPECT_EQ(service.healPlayedSessions({missing, misfiled}, healOptions(true)), 1);

    EXPECT_TRUE(service.recentlyCreatedEventIds().isEmpty());
    EXPECT_EQ(service.recentlyUpdatedEventSnapshots().size(), 1);
}

TEST_F(CalendarHealing, AnEventOfTheSessionAtAnotherTimeIsNotItsEvent)
{
    const Session played = session(QStringLiteral("p"), fromNow(-day));
    const Session earlier = session(QStringLiteral("e"), fromNow(-5 * day));
    // Within the span of all the played sessions, but days away from its own.
    addEvent(home, marker(played.id), earlier.startDate());
    addEvent(home, marker(earlier.id), earlier.startDate());

    // The event marked for `played` lies four days before it and so does not count as its event; a
    // new one is made. `earlier` has its event in place and adds nothing.
    EXPECT_EQ(service.healPlayedSessions({played, earlier}, healOptions()), 1);

    ASSERT_EQ(service.recentlyCreatedEventIds().size(), 1);
    EXPECT_EQ(event(service.recentlyCreatedEventIds().first())->startDate, played.startDate());
}

TEST_F(CalendarHealing, ASessionListedTwiceIsHealedOnce)
{
    const StoreCalendar other = calendar(QStringLiteral("Pickleball @ Pallisridge"), local);
    const Session missing = session(QStringLiteral("m"), fromNow(-day));
    const Session misfiled = session(QStringLiteral("f"), fromNow(-2 * day));
    addEvent(other, marker(misfiled.id), misfiled.startDate());

    // Four entries name two sessions: one creation and one move make 2. The second mention of each
    // must see the work of the first, or the missing one would get two events.
    EXPECT_EQ(service.healPlayedSessions({missing, misfiled, missing, misfiled}, healOptions()), 2);

    EXPECT_EQ(service.recentlyCreatedEventIds().size(), 1);
    EXPECT_EQ(service.recentlyUpdatedEventSnapshots().size(), 1);
}

TEST_F(CalendarHealing, RefusedSaveIsNotCounted)
{
    // The refusal comes from the store when the new event is saved; healing absorbs it and reports
    // no work instead of throwing.
    store.refuse(InMemoryEventStore::Operation::saveItem);
    EXPECT_EQ(
        service.healPlayedSessions({session(QStringLiteral("p"), fromNow(-day))}, healOptions()),
        0);
    EXPECT_TRUE(service.recentlyCreatedEventIds().isEmpty());
}

class CalendarRefiling : public CalendarSyncFixture
{
protected:
    StoreSource server = store.addSource(QStringLiteral("Work"), StoreSource::Kind::other);
};

TEST_F(CalendarRefiling, MovesInsideTheAccountAndCopiesAcrossAccounts)
{
    service.setPreferredAccountId(local.identifier);
    const StoreCalendar single = calendar(QStringLiteral("Pickleball"), local);
    const StoreCalendar remote = calendar(QStringLiteral("Pickleball @ Pallisridge"), server);
    const StoreEvent inside = addEvent(single, marker(QStringLiteral("1")), fromNow(day));
    StoreEvent across = addEvent(remote, marker(QStringLiteral("2")), fromNow(2 * day));
    across.location = QStringLiteral("Court 1, Pallisridge");
    across.alarms = {StoreAlarm::relative(-300)};
    store.save(across, Span::thisEvent);
    // Has no marker, so it may not be among the two counted below.
    addEvent(single, QStringLiteral("not ours"), fromNow(day));

    EXPECT_EQ(service.reconcileEventCalendars(true), 2);

    EXPECT_EQ(calendarTitle(*event(inside.identifier)), QStringLiteral("Pickleball @ Nettleholt"));
    // Only the move inside the account leaves an update snapshot. The copy across is a new event
    // with its own identifier and the old event is removed, so the copy has to be looked up by its
    // notes.
    EXPECT_EQ(service.recentlyUpdatedEventSnapshots().size(), 1);
    EXPECT_FALSE(event(across.identifier));
    const QList<StoreEvent> all = allEvents();
    const auto copy = std::find_if(all.cbegin(), all.cend(), [](const StoreEvent &e) {
        return e.notes == QStringLiteral("vc-session-id:2");
    });
    ASSERT_NE(copy, all.cend());
    EXPECT_EQ(copy->alarms, across.alarms);
    EXPECT_EQ(store.calendar(*copy->calendarId)->sourceId, local.identifier);
    // The emptied calendar of the other account goes; the one emptied by a move stays.
    EXPECT_FALSE(store.calendar(remote.identifier));
    EXPECT_TRUE(store.calendar(single.identifier));
}

TEST_F(CalendarRefiling, FailedCopyLeavesTheEventWhereItWas)
{
    service.setPreferredAccountId(local.identifier);
    const StoreCalendar remote = calendar(QStringLiteral("Pickleball @ Nettleholt"), server);
    const StoreEvent across = addEvent(remote, marker(QStringLiteral("2")), fromNow(day));
    // The new club calendar is saved; the copy is not.
    store.refuse(InMemoryEventStore::Operation::saveItem);

    // The source may be removed only once its copy is saved. Here the copy fails, so the one event
    // left must be the original under its old identifier.
    EXPECT_EQ(service.reconcileEventCalendars(true), 0);
    EXPECT_TRUE(event(across.identifier));
    EXPECT_EQ(allEvents().size(), 1);
}

// Refuses the first removal of an event.
class FirstRemovalRefused final : public ForwardingCalendarService
{
public:
    using ForwardingCalendarService::ForwardingCalendarService;
    using ForwardingCalendarService::remove;

    void remove(const StoreEvent &event, Span span, bool commit) override
    {
        if (!m_refused) {
            // Set before throwing, so that the next removal goes through; the test needs that one
            // to take the copy away.
            m_refused = true;
            throw EventStoreError(QStringLiteral("The file is locked."));
        }
        ForwardingCalendarService::remove(event, span, commit);
    }

private:
    bool m_refused = false;
};

TEST_F(CalendarRefiling, SourceThatCannotBeRemovedTakesItsCopyAway)
{
    FirstRemovalRefused refusing(store);
    CalendarSyncService refiling(refusing, defaults, clock);
    refiling.setPreferredAccountId(local.identifier);
    const StoreCalendar remote = calendar(QStringLiteral("Pickleball @ Nettleholt"), server);
    const StoreEvent across = addEvent(remote, marker(QStringLiteral("2")), fromNow(day));

    // The copy is saved, removing the source fails, and a second removal takes the copy back out.
    // Without that last step the session would have an event in both accounts.
    EXPECT_EQ(refiling.reconcileEventCalendars(true), 0);

    EXPECT_EQ(allEvents(), QList<StoreEvent>{across});
    EXPECT_TRUE(store.calendar(remote.identifier));
}

TEST_F(CalendarRefiling, MoveToAnAccountThatRefusesCalendars)
{
    service.setPreferredAccountId(local.identifier);
    store.refuse(InMemoryEventStore::Operation::saveCalendar);
    try {
        service.moveEvents(server.identifier, false, {});
        FAIL() << "no error";
    } catch (const CalendarError &error) {
        EXPECT_EQ(error.kind(), CalendarError::Kind::accountRejectedCalendar);
        EXPECT_EQ(
            error.description(),
            QStringLiteral("that account doesn't allow the app to create calendars, so nothing was "
                           "moved."));
    }
    // A move that fails may not change which account is preferred; the successful one in the next
    // test does.
    EXPECT_EQ(service.preferredAccountId(), local.identifier);
}

TEST_F(CalendarRefiling, MoveToTheAccountHoldingTheProbeCalendar)
{
    const StoreCalendar remote = calendar(QStringLiteral("Pickleball"), server);
    addEvent(calendar(QStringLiteral("Pickleball"), local), marker(QStringLiteral("1")),
             fromNow(day));
    addEvent(remote, marker(QStringLiteral("2")), fromNow(day));
    EXPECT_EQ(service.countEventsOutside(server.identifier), 1);

    // Event 2 is in the target account already, so only event 1 counts. The emptied local calendar
    // goes, which leaves the single calendar checked at the end.
    EXPECT_EQ(service.moveEvents(server.identifier, false, QStringLiteral("Nettleholt")), 1);

    EXPECT_EQ(service.preferredAccountId(), server.identifier);
    EXPECT_EQ(service.countEventsOutside(server.identifier), 0);
    EXPECT_EQ(store.calendars(EntityType::event).size(), 1);
}

class CalendarClearing : public CalendarSyncFixture
{
protected:
    StoreCalendar home = calendar(QStringLiteral("Pickleball @ Nettleholt"), local);
};

TEST_F(CalendarClearing, ClearsTheWindowAndKeepsSnapshots)
{
    addEvent(home, marker(QStringLiteral("past")), fromNow(-10 * day));
    const StoreEvent untitled = [&] {
        StoreEvent made = addEvent(home, marker(QStringLiteral("next")), fromNow(day));
        // Cleared after the first save, to leave the title absent rather than empty; the snapshot
        // then shows a substitute.
        made.title.reset();
        store.save(made, Span::thisEvent);
        return made;
    }();
    addEvent(home, marker(QStringLiteral("far")), fromNow(400 * day));
    addEvent(home, QStringLiteral("mine"), fromNow(day));

    // Of four events only "next" qualifies: "past" needs the flag, "far" lies 400 days ahead,
    // beyond the window, and "mine" has no marker.
    EXPECT_EQ(service.clearAllPickleballEvents(false), 1);
    ASSERT_EQ(service.recentlyDeletedPastEvents().size(), 1);
    EXPECT_EQ(service.recentlyDeletedPastEvents().first().title, QStringLiteral("Unknown session"));

    EXPECT_EQ(service.clearAllPickleballEvents(true), 1);
    EXPECT_EQ(service.recentlyDeletedPastEvents().first().notes, marker(QStringLiteral("past")));
    EXPECT_EQ(allEvents().size(), 2);
}

TEST_F(CalendarClearing, AFailedRemovalKeepsTheSnapshotsOfWhatWasRemoved)
{
    addEvent(home, marker(QStringLiteral("1")), fromNow(day));
    addEvent(home, marker(QStringLiteral("2")), fromNow(2 * day));
    // Lets one removal through and refuses the next, so event 1 goes and event 2 fails.
    store.refuse(InMemoryEventStore::Operation::removeItem, 1);

    EXPECT_THROW(service.clearAllPickleballEvents(false), EventStoreError);

    ASSERT_EQ(service.recentlyDeletedPastEvents().size(), 1);
    EXPECT_EQ(service.recentlyDeletedPastEvents().first().notes, marker(QStringLiteral("1")));
    EXPECT_EQ(allEvents().size(), 1);
    // A removal left staged would otherwise be carried out by the next commit, after the error was
    // already reported.
    EXPECT_FALSE(store.hasPendingChanges());
}

class CalendarUndo : public CalendarSyncFixture
{
protected:
    // What a member sees of an event; identifiers and alarms aside.
    using Seen = std::tuple<QString, QString, qint64, qint64, QString, QString>;

    QList<Seen> seen()
    {
        QList<Seen> result;
        for (const StoreEvent &e : allEvents())
            result << Seen{calendarTitle(e),
                           e.title.value_or(QString()),
                           e.startDate.toSecsSinceEpoch(),
                           e.endDate.toSecsSinceEpoch(),
                           e.location.value_or(QString()),
                           e.notes.value_or(QString())};
        // Replayed events may come back in another order, so both lists are sorted before they are
        // compared.
        std::sort(result.begin(), result.end());
        return result;
    }
};

TEST_F(CalendarUndo, ReplayingASyncsUndoDataRestoresTheCalendar)
{
    const StoreCalendar home = calendar(QStringLiteral("Pickleball @ Nettleholt"), local);
    const Session kept = session(QStringLiteral("kept"), fromNow(day));
    // An hour off its session, so the sync has to update it.
    addEvent(home, marker(kept.id), kept.startDate().addSecs(hour));
    addEvent(home, marker(QStringLiteral("dropped")), fromNow(2 * day));
    addEvent(home, QStringLiteral("my dentist"), fromNow(day));
    const QList<Seen> before = seen();

    const auto result = service.sync({kept, session(QStringLiteral("new"), fromNow(3 * day), true,
                                                    QStringLiteral("Pallisridge"))},
                                     options());
    // One of each: "new" is created, "kept" goes to its session's time and "dropped", which no
    // session names, is deleted. The dentist's event has no marker and counts nowhere.
    ASSERT_EQ(std::tie(result.created, result.updated, result.deleted), std::tuple(1, 1, 1));
    // Taken as copies before the replay, so that the calls below cannot change the lists they are
    // fed from.
    const QList<CalendarEventSnapshot> deleted = service.recentlyDeletedPastEvents();
    const QStringList created = service.recentlyCreatedEventIds();
    const QList<CalendarEventSnapshot> updated = service.recentlyUpdatedEventSnapshots();

    const QStringList restored = service.restoreCalendarSnapshots(deleted);
    service.deleteCalendarEvents(created);
    const QList<CalendarEventSnapshot> redo = service.restoreCalendarUpdateSnapshots(updated);

    EXPECT_EQ(seen(), before);
    ASSERT_EQ(restored.size(), 1);
    EXPECT_TRUE(event(restored.first())->alarms.isEmpty());
    // Putting the old state back yields a snapshot for the event it changed, so the undo can
    // itself be undone.
    EXPECT_EQ(redo.size(), 1);
}

TEST_F(CalendarUndo, SnapshotsWithoutTheirCalendarOrEventAreSkipped)
{
    const CalendarEventSnapshot orphan{QStringLiteral("Pickleball @ Gone"),
                                       QStringLiteral("t"),
                                       fromNow(day),
                                       fromNow(day + hour),
                                       std::nullopt,
                                       marker(QStringLiteral("x"))};
    const int commits = store.commitCount();
    EXPECT_TRUE(service.restoreCalendarSnapshots({orphan}).isEmpty());
    // A list with entries commits even when each is skipped; an empty list returns without a
    // commit, so the count stays at one more.
    EXPECT_EQ(store.commitCount(), commits + 1);
    EXPECT_TRUE(service.restoreCalendarSnapshots({}).isEmpty());
    EXPECT_EQ(store.commitCount(), commits + 1);

    calendar(QStringLiteral("Pickleball @ Gone"), local);
    EXPECT_TRUE(service.restoreCalendarUpdateSnapshots({orphan}).isEmpty());

    // Neither identifier is known, so no commit follows. The one shaped like a path has to be
    // treated as any other unknown one.
    service.deleteCalendarEvents({QStringLiteral("unknown"), QStringLiteral("../x")});
    EXPECT_EQ(store.commitCount(), commits + 1);
}

} // namespace
