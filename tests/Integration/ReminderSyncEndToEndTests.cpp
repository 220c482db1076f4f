/*
 * Fetches a demo club's schedule and the member's reservations over loopback HTTP, syncs reminders
 * from them once, and compares what the event store holds with a rule the test works out by
 * itself. The fixture builds the client, the store and the sync service around one temporary home.
 * Sessions go from the client through fetchedSessions into the sync, and the reminders are then
 * read back from the store, not taken from the sync's own report.
 */
#include "DemoClubService.h"

#include "Platform/DebugLogService.h"
#include "Platform/EventStore/EventStore.h"
#include "Platform/EventStore/FileEventStoreAccess.h"
#include "Platform/KeychainService.h"
#include "Platform/SystemClock.h"
#include "Platform/UserDefaults.h"
#include "Services/EventStore/ReminderSyncService.h"
#include "Services/Network/CurlHTTPService.h"
#include "Services/Network/LoggingHTTPService.h"
#include "Services/Network/RequestGateService.h"
#include "Services/Network/VelocourService.h"
#include "SessionClassifier/ReminderNotes.h"
#include "Stores/SessionAttributeStore.h"
#include "support/InMemorySecretStore.h"
#include "support/TemporaryHome.h"

#include <QHash>

#include <gtest/gtest.h>

namespace {

// The demo club's schedule and the member's reservations, fetched over real HTTP, handed to the
// reminder sync over the file event store.
class ReminderSyncEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Port 0 lets the system choose a free port, so the address exists only after listening
        // has succeeded and must be read afterwards. A fatal failure here skips the test body.
        ASSERT_TRUE(demo.listenOnLoopback(0).has_value());
        qputenv("ONDREL_RELAY_URL", demo.baseUrl().toString().toUtf8());
        client = std::make_unique<VelocourService>(http, attributes, gate, log, keychain, defaults,
                                                   clock);
        access.request(EntityType::reminder);
    }

    // The environment belongs to the whole process, so a value left behind would point later tests
    // at a server that is gone.
    void TearDown() override { qunsetenv("ONDREL_RELAY_URL"); }

    QList<Session> fetchedSessions(const Club &club, const QDateTime &now, int days)
    {
        const VelocourAuth auth = QCoro::waitFor(
            client->login(demo.member().email(), QStringLiteral("pickle-demo"), context));
        QList<Session> sessions = QCoro::waitFor(client->fetchSchedule(
            auth, club.location, club.timezone, now, now.addDays(days), context));
        const QList<Session> held = QCoro::waitFor(client->fetchAndParseReservations(
            auth, club.timezone, now, now.addDays(days), context));
        // The member's own copy of a session carries its booking.
        for (const Session &reservation : held) {
            // Matches by id. With a schedule of A and B and reservations for B and C, the result
            // is A, the reserved B, and C. The search starts afresh for each reservation, so an
            // append cannot leave a stale iterator in use.
            const auto listed =
                std::find_if(sessions.begin(), sessions.end(),
                             [&](const Session &each) { return each.id == reservation.id; });
            if (listed == sessions.end())
                sessions.append(reservation);
            else
                *listed = reservation;
        }
        return sessions;
    }

    // Members are built in this order and destroyed in reverse, so the home folder outlasts the
    // stores that write into it.
    TemporaryHome home;
    DemoClubService demo{DemoClubService::Options{}};
    DebugLogService log{home.filePath(QStringLiteral("logs"))};
    SystemClock clock;
    CurlHTTPService curl;
    LoggingHTTPService http{curl, log};
    InMemorySecretStore secrets;
    KeychainService keychain{secrets};
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    SessionAttributeStore attributes{home.filePath(QStringLiteral("sessionAttributes.json")),
                                     clock};
    RequestGateService gate{6, 2};
    std::unique_ptr<VelocourService> client;
    RunContext context;
    QString root = home.filePath(QStringLiteral("Calendars"));
    FileEventStoreAccess access{defaults, root};
    EventStore store{root, access};
    ReminderSyncService service{store, clock};
};

TEST_F(ReminderSyncEndToEnd, RemindersOnlyForUnbookedSessionsWhoseBookingOpensLater)
{
    const Club club = DemoSchedule::demoClubs().first();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QList<Session> sessions = fetchedSessions(club, now, 14);
    ReminderSyncService::SyncOptions options;
    options.lookAheadDays = 14;
    options.offsetMinutes = 5;
    options.gymTimezone = club.timezone;
    options.homeLocation = club.location;
    options.groupByLocation = true;

    const ReminderSyncService::SyncResult result = QCoro::waitFor(service.sync(sessions, options));

    QHash<QString, StoreReminder> reminders;
    const QList<StoreReminder> stored =
        QCoro::waitFor(store.fetchReminders(store.predicateForReminders(std::nullopt)));
    for (const StoreReminder &reminder : stored) {
        // Both dereferences rely on each stored reminder having notes with a session id, which
        // holds because the sync is the only writer in this new home. Two reminders for one
        // session would collapse into one entry here, but would still show in the created count.
        reminders.insert(*ReminderNotes::extractId(*reminder.notes), reminder);
    }
    const auto isBooked = [](const Session &each) { return each.booked && !each.waitlistPosition; };
    // Touching sessions do not clash: one ending at 10:00 leaves a 10:00 start free, while a 09:30
    // start overlaps it.
    const auto clashes = [&](const Session &session) {
        return std::any_of(sessions.cbegin(), sessions.cend(), [&](const Session &held) {
            return isBooked(held) && held.id != session.id &&
                   session.startTimestamp < held.endTimestamp &&
                   held.startTimestamp < session.endTimestamp;
        });
    };
    int expected = 0;
    int bookedSeen = 0;
    for (const Session &session : sessions) {
        const QDateTime start = session.startDate();
        if (start <= now || start > now.addDays(14))
            continue;
        bookedSeen += isBooked(session) ? 1 : 0;
        const bool wanted = !isBooked(session) && !session.isBookingOpen(now) && !clashes(session);
        EXPECT_EQ(reminders.contains(session.id), wanted) << session.id.toStdString();
        // A missing reminder has already failed the check above; going on would only read a
        // default-made one.
        if (!wanted || !reminders.contains(session.id))
            continue;
        ++expected;
        EXPECT_EQ(reminders.value(session.id).dueDate(),
                  session.bookingOpensDate()->addSecs(-5 * 60));
        EXPECT_EQ(reminders.value(session.id).alarms.size(), 1);
    }
    // Without these two checks, a schedule with no booked or no later-opening session would let
    // the loop pass without testing anything.
    EXPECT_GT(bookedSeen, 0);
    EXPECT_GT(expected, 0);
    EXPECT_EQ(result.created, expected);
    EXPECT_EQ(reminders.size(), expected);
}

} // namespace
