/*
 * Runs the calendar phase against an in-memory store and watches, from a timer on the same event
 * loop, how many events exist while it works. The phase first syncs upcoming sessions and then
 * heals played ones; the timer can count between the two only if the phase gives the loop a turn
 * there.
 */
#include "SettingsFixture.h"

#include "Services/Booking/BookingMoments.h"
#include "Services/EventStore/CalendarSyncService.h"
#include "Services/EventStore/ReminderSyncService.h"
#include "Services/Sync/StorePhases.h"
#include "support/InMemoryEventStore.h"

#include <QCoroTask>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class StorePhasesTest : public SettingsFixture
{
protected:
    // Thirty days either way takes in both sessions of the test, which lie two days before and
    // after the start.
    qsizetype eventCount()
    {
        return store
            .events(store.predicateForEvents(start.addDays(-30), start.addDays(30), std::nullopt))
            .size();
    }

    const Club &homeClub = clubIn(QStringLiteral("America/New_York"));
    // Must stay above the services: members are built in this order, and the services are given
    // the store.
    InMemoryEventStore store;
    StoreSource local =
        store.addSource(QStringLiteral("On This Computer"), StoreSource::Kind::local);
    CalendarSyncService calendar{store, defaults, clock};
    ReminderSyncService reminders{store, clock};
    BookingMoments moments{clock};
    StorePhases phases{{calendar, reminders, moments, clock}};
};

// A large calendar keeps the window waiting for the sync, then for the healing of played sessions:
// it gets a turn between the two, in which it sees the sync's event and not yet the healed one.
TEST_F(StorePhasesTest, TheWindowGetsATurnBetweenTheCalendarSyncAndTheHealing)
{
    Session upcoming = session(QStringLiteral("U1"), QStringLiteral("Open Play 3.0-3.5"), homeClub,
                               QDateTime(start.date().addDays(2), QTime(18, 0)));
    upcoming.booked = true;
    // Passed only among the reservations, not the sessions, so its event comes from the healing.
    Session played = session(QStringLiteral("P1"), QStringLiteral("Open Play 3.0-3.5"), homeClub,
                             QDateTime(start.date().addDays(-2), QTime(18, 0)));
    played.booked = true;
    config.setHomeLocation(homeClub.location);
    QList<qsizetype> seen;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] { seen << eventCount(); });
    // A zero interval fires on each free turn of the loop, which waitFor keeps running while the
    // phase is suspended.
    probe.start(0);

    const QList<Session> sessions{upcoming};
    const QList<Session> reservations{upcoming, played};
    const RunSettings settings = BotConfigValues::of(config);
    const QPointer<AppStore> state = &appState;
    const RunContext context;
    QCoro::waitFor(phases.runCalendarPhase(sessions, reservations, true, homeClub.timezone,
                                           settings, state, context));

    // A count of 1 means the probe ran after the first write and before the second. How often it
    // fires is not fixed, so the exact list is not compared.
    EXPECT_TRUE(seen.contains(1));
    EXPECT_EQ(eventCount(), 2);
}

} // namespace
