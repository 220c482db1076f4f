/*
 * Drives the calendar and reminder syncs with up to four thousand generated sessions and compares
 * their counts with what a store reads back from disk. One generator supplies booked and open
 * sessions in turn; the booked ones become events and the open ones reminders. Further tests hold
 * the background sync against the one that runs in place, and interfere with a background pass
 * through a zero timer. Such a timer fires when QCoro::waitFor runs the event loop, which puts the
 * interference in the middle of the pass.
 */
#include "Platform/EventStore/EventStore.h"
#include "Platform/EventStore/FileEventStoreAccess.h"
#include "Platform/IcuDateTime.h"
#include "Platform/UserDefaults.h"
#include "Services/EventStore/CalendarFolderSyncs.h"
#include "support/ManualClock.h"
#include "support/TemporaryHome.h"

#include <QCoroTask>
#include <QDirIterator>
#include <QTimeZone>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

constexpr qint64 hourMs = 3'600'000;
constexpr int sessionsOfEachKind = 2'000;

Session session(int index, qint64 start, bool booked)
{
    Session made;
    // The letter keeps the ids apart, since both kinds use the same index numbers.
    made.id = (booked ? QStringLiteral("B%1") : QStringLiteral("R%1")).arg(index);
    made.clubId = QStringLiteral("1496");
    made.name = QStringLiteral("Open Play 3.0-3.5");
    made.sessionType = QStringLiteral("optionalSmall");
    made.location = QStringLiteral("Nettleholt");
    made.startTimestamp = start;
    made.endTimestamp = start + 90 * 60'000;
    made.booked = booked;
    // Booking opens 190 hours before the start. The earliest open session begins 200 hours from
    // now, so even its booking still lies 10 hours ahead and there is something to remind of.
    if (!booked)
        made.bookingOpensAt = IcuDateTime::iso8601(
            QDateTime::fromMSecsSinceEpoch(start - 190 * hourMs, QTimeZone::utc()));
    return made;
}

// Open sessions inside the reminders' look-ahead, booked ones over the 60 days after it, so that
// no open session clashes with a booked one and each gets its reminder.
QList<Session> sessions(const QDateTime &now)
{
    const qint64 start = now.toMSecsSinceEpoch();
    QList<Session> made;
    for (int index = 0; index < sessionsOfEachKind; ++index) {
        // Booked sessions start 20 days from now and follow each other every 43.2 minutes. Open
        // ones start at 200 hours, every 3.9 minutes, and end before hour 332, well ahead of the
        // first booked one at hour 480. Booked sessions take the even places of the list, which
        // later index arithmetic relies on.
        made << session(index,
                        start + 20 * 24 * hourMs +
                            qint64(index) * (60 * 24 * hourMs / sessionsOfEachKind),
                        true);
        made << session(index,
                        start + 200 * hourMs + qint64(index) * (130 * hourMs / sessionsOfEachKind),
                        false);
    }
    return made;
}

// The list is taken by value because the coroutine suspends and must not depend on the caller's
// argument. The folder and the calendar result are pointers, so both must live until the task
// ends. The calendar's result goes out through the pointer, since the task itself returns that of
// the reminders.
QCoro::Task<ReminderSyncService::SyncResult> syncBoth(CalendarFolderSyncs *folder,
                                                      QList<Session> given,
                                                      CalendarSyncService::SyncResult *calendar)
{
    co_await folder->calendar().readAhead();
    CalendarSyncService::SyncOptions calendarOptions;
    calendarOptions.gymTimezone = QStringLiteral("America/Denver");
    calendarOptions.homeLocation = QStringLiteral("Nettleholt");
    calendarOptions.reservationsFetched = true;
    *calendar = folder->calendar().sync(given, calendarOptions);
    ReminderSyncService::SyncOptions reminderOptions;
    // Fourteen days are 336 hours, just enough for the open sessions, whose starts lie below hour
    // 330.
    reminderOptions.lookAheadDays = 14;
    reminderOptions.offsetMinutes = 5;
    reminderOptions.gymTimezone = QStringLiteral("America/Denver");
    reminderOptions.homeLocation = QStringLiteral("Nettleholt");
    const RunContext context;
    co_return co_await folder->reminders().sync(given, reminderOptions, context);
}

int itemFiles(const QString &root)
{
    int count = 0;
    for (QDirIterator it(root, {QStringLiteral("*.ics")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext(); it.next())
        ++count;
    return count;
}

// The size at which a first sync once corrupted the heap: thousands of events and reminders
// written through the coroutines of both syncs, under the sanitizers of the test build.
TEST(LargeSync, AFirstSyncOfThousandsOfItemsThenAnUnchangedOne)
{
    TemporaryHome home;
    ManualClock clock{QDateTime(QDate(2025, 3, 6), QTime(15, 0), Qt::UTC)};
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    const QString root = home.filePath(QStringLiteral("Calendars"));
    FileEventStoreAccess access{defaults, root};
    access.request(EntityType::event);
    access.request(EntityType::reminder);
    CalendarFolderSyncs folder{root, access, defaults, clock};
    const QList<Session> given = sessions(clock.now());

    CalendarSyncService::SyncResult calendar;
    const ReminderSyncService::SyncResult reminders =
        QCoro::waitFor(syncBoth(&folder, given, &calendar));
    EXPECT_EQ(calendar.created, sessionsOfEachKind);
    EXPECT_EQ(reminders.created, sessionsOfEachKind);
    // One file for each event and each reminder, 4,000 in all.
    EXPECT_EQ(itemFiles(root), 2 * sessionsOfEachKind);

    // The same list at the same clock time leaves nothing to change, so the second run must not
    // write an item again.
    const ReminderSyncService::SyncResult again =
        QCoro::waitFor(syncBoth(&folder, given, &calendar));
    EXPECT_EQ(calendar.created + calendar.updated + calendar.deleted, 0);
    EXPECT_EQ(again.created + again.updated + again.deleted, 0);
}

// What two calendar syncs report, and the events a store reads back after them.
struct CalendarOutcome
{
    QList<CalendarSyncService::SyncResult> results;
    QStringList events;
};

// A first sync, then one in which a tenth of the booked sessions moved and one was cancelled.
CalendarOutcome syncCalendarTwice(bool inBackground)
{
    // Each call has a home of its own and the same fixed time, so the two ways of syncing start
    // alike and cannot see each other's files.
    TemporaryHome home;
    ManualClock clock{QDateTime(QDate(2025, 3, 6), QTime(15, 0), Qt::UTC)};
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    const QString root = home.filePath(QStringLiteral("Calendars"));
    FileEventStoreAccess access{defaults, root};
    access.request(EntityType::event);
    CalendarFolderSyncs folder{root, access, defaults, clock};
    // Kinds alternate, so the first 600 entries hold 300 booked sessions.
    QList<Session> given = sessions(clock.now()).mid(0, 600);
    CalendarSyncService::SyncOptions options;
    options.gymTimezone = QStringLiteral("America/Denver");
    options.homeLocation = QStringLiteral("Nettleholt");
    options.reservationsFetched = true;
    CalendarOutcome outcome;
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            // Steps of 20 land on even places and so on booked sessions: 600 / 20 gives 30 moved
            // ones. The entry removed afterwards, at place 2, is booked too and was not moved, so
            // the expected counts are 30 updates and one deletion.
            for (qsizetype at = 0; at < given.size(); at += 20)
                given[at].startTimestamp += hourMs / 2;
            given.removeAt(2);
        }
        outcome.results << (inBackground
                                ? QCoro::waitFor(folder.calendar().syncInBackground(given, options))
                                : folder.calendar().sync(given, options));
    }
    // A separate store reads the files afresh, so the outcome shows what is on disk and not what
    // the syncing store remembers. The window of 30 days back to 120 ahead covers the booked
    // sessions, which lie between days 20 and 80.
    EventStore reading(root, access);
    const QDateTime now = clock.now();
    for (const StoreEvent &event : reading.events(
             reading.predicateForEvents(now.addDays(-30), now.addDays(120), std::nullopt)))
        outcome.events << event.title.value_or(QString()) + QLatin1Char('|') +
                              event.startDate.toString(Qt::ISODate);
    outcome.events.sort();
    return outcome;
}

TEST(LargeSync, TheCalendarSyncInTheBackgroundWritesWhatTheSyncInPlaceWrites)
{
    const CalendarOutcome inPlace = syncCalendarTwice(false);
    const CalendarOutcome inBackground = syncCalendarTwice(true);

    ASSERT_EQ(inPlace.results.size(), 2);
    EXPECT_EQ(inPlace.results.at(0).created, 300);
    EXPECT_EQ(inPlace.results.at(1).updated, 30);
    EXPECT_EQ(inPlace.results.at(1).deleted, 1);
    EXPECT_EQ(inBackground.results, inPlace.results);
    EXPECT_EQ(inBackground.events, inPlace.events);
}

// Cancellation has a value of its own, so that a test expecting a stop cannot pass on some other
// error.
enum class Ending
{
    completed,
    stopped,
    failed
};

// How the sync ended: waiting for it alone would never end on an error after its first wait.
QCoro::Task<Ending> endingOf(QCoro::Task<CalendarSyncService::SyncResult> sync)
{
    try {
        co_await sync;
    } catch (const CancellationError &) {
        co_return Ending::stopped;
    } catch (...) {
        co_return Ending::failed;
    }
    co_return Ending::completed;
}

// Two thousand booked sessions already in the calendar, and a sync in which a tenth of them
// moved; the pass over them runs long enough to give the event loop turns in between.
class SlicedPass : public ::testing::Test
{
protected:
    // The first sync writes all 2,000 events, and only then does every tenth session move by half
    // an hour. A test thus starts with 200 changes that are not yet written. The ids are kept here
    // because a later sync replaces the service's own list.
    SlicedPass()
    {
        access.request(EntityType::event);
        options.gymTimezone = QStringLiteral("America/Denver");
        options.homeLocation = QStringLiteral("Nettleholt");
        options.reservationsFetched = true;
        for (const Session &each : sessions(clock.now())) {
            if (each.booked)
                given << each;
        }
        folder.calendar().sync(given, options);
        firstEvents = folder.calendar().recentlyCreatedEventIds();
        for (qsizetype at = 0; at < given.size(); at += 10)
            given[at].startTimestamp += hourMs / 2;
    }

    // Title and start together show a moved event as well as a missing one; sorting makes two
    // readings comparable.
    QStringList titlesOnDisk()
    {
        EventStore reading(root, access);
        const QDateTime now = clock.now();
        QStringList titles;
        for (const StoreEvent &event : reading.events(
                 reading.predicateForEvents(now.addDays(-30), now.addDays(120), std::nullopt)))
            titles << event.title.value_or(QString()) + QLatin1Char('|') +
                          event.startDate.toString(Qt::ISODate);
        titles.sort();
        return titles;
    }

    TemporaryHome home;
    ManualClock clock{QDateTime(QDate(2025, 3, 6), QTime(15, 0), Qt::UTC)};
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    QString root = home.filePath(QStringLiteral("Calendars"));
    FileEventStoreAccess access{defaults, root};
    CalendarFolderSyncs folder{root, access, defaults, clock};
    CalendarSyncService::SyncOptions options;
    QList<Session> given;
    QStringList firstEvents;
};

TEST_F(SlicedPass, AnEventRemovedBetweenTwoSlicesIsMadeAgainNotLostOrRefused)
{
    // An unmoved session's event, which a pass that read before the removal would leave alone.
    const QString removed = firstEvents.at(1);
    // Nothing runs this before waitFor turns the event loop, so the pass has begun by the time the
    // event is deleted. The lambda holds references to locals, which outlive the wait.
    QTimer::singleShot(0, [&] { folder.calendar().deleteCalendarEvents({removed}); });

    const CalendarSyncService::SyncResult result =
        QCoro::waitFor(folder.calendar().syncInBackground(given, options));

    // The removed event is the one created, the 200 moved sessions are the updates, and the folder
    // ends with 2,000 events again.
    EXPECT_EQ(result.created, 1);
    EXPECT_EQ(result.updated, given.size() / 10);
    EXPECT_EQ(result.unwritten, 0);
    EXPECT_EQ(titlesOnDisk().size(), given.size());
}

TEST_F(SlicedPass, AStopBetweenTwoSlicesWritesNothing)
{
    const QStringList before = titlesOnDisk();
    RunContext context;
    // Cancels the context that the sync below receives, at the first turn the pass gives the event
    // loop.
    QTimer::singleShot(0, [&] { context.cancellation.cancel(); });

    EXPECT_EQ(QCoro::waitFor(endingOf(folder.calendar().syncInBackground(given, options, context))),
              Ending::stopped);

    // The 200 moves were due, so an unchanged folder shows that the pass stopped before its first
    // write.
    EXPECT_EQ(titlesOnDisk(), before);
    // The ids of the first sync must be gone from here as well, so that a stopped run does not
    // show them as its own.
    EXPECT_TRUE(folder.calendar().recentlyCreatedEventIds().isEmpty());
    EXPECT_TRUE(folder.calendar().recentlyUpdatedEventSnapshots().isEmpty());
}

} // namespace
