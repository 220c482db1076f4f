/*
 * Fetches a member's reservations over HTTP and checks the calendar events that the sync makes of
 * them. SetUp() starts the demo server, points the client at it and signs in; the test then feeds
 * reservations() into sync() and reads the store back through events(). Between two such rounds it
 * drops a booking on the server, so both creation and removal are covered. Real time is used here,
 * so the date windows are relative to now.
 */
#include "DemoClubService.h"

#include "Platform/DebugLogService.h"
#include "Platform/EventStore/EventStore.h"
#include "Platform/KeychainService.h"
#include "Platform/SystemClock.h"
#include "Platform/UserDefaults.h"
#include "Services/EventStore/CalendarSyncService.h"
#include "Services/EventStore/EventKitNaming.h"
#include "Services/Network/CurlHTTPService.h"
#include "Services/Network/LoggingHTTPService.h"
#include "Services/Network/RequestGateService.h"
#include "Services/Network/VelocourService.h"
#include "SessionClassifier/SessionTitleFormatter.h"
#include "Stores/SessionAttributeStore.h"
#include "support/InMemoryEventStoreAccess.h"
#include "support/InMemorySecretStore.h"
#include "support/QtPrinting.h"
#include "support/TemporaryHome.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The member's reservations fetched from the demo service over real HTTP and handed to the
// calendar sync, which writes them into a calendar folder.
class CalendarSyncEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The free port is chosen here, so the relay variable can be set only afterwards, and the
        // sign-in needs both.
        ASSERT_TRUE(demo.listenOnLoopback(0).has_value());
        qputenv("ONDREL_RELAY_URL", demo.baseUrl().toString().toUtf8());
        client = std::make_unique<VelocourService>(http, attributes, gate, log, keychain, defaults,
                                                   clock);
        // Signed in once; both fetches of the test reuse this result.
        auth = QCoro::waitFor(
            client->login(demo.member().email(), QStringLiteral("pickle-demo"), context));
    }

    void TearDown() override { qunsetenv("ONDREL_RELAY_URL"); }

    QList<Session> reservations()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        return QCoro::waitFor(client->fetchAndParseReservations(
            auth, home.timezone, now.addDays(-1), now.addDays(30), context));
    }

    CalendarSyncService::SyncResult sync(const QList<Session> &sessions)
    {
        CalendarSyncService::SyncOptions options;
        options.gymTimezone = home.timezone;
        options.homeLocation = home.location;
        options.groupByLocation = true;
        // The sessions come straight from a fetch. The second sync of the test reads one that is
        // missing from the list as unbooked and removes its event.
        options.reservationsFetched = true;
        return calendarSync.sync(sessions, options);
    }

    // Cancels on the server through a control route and plain curl, so the client takes no part
    // and learns of it at its next fetch.
    int cancelReservation(const QString &sessionId)
    {
        HTTPRequest request;
        request.url =
            QUrl(demo.baseUrl().toString() + QStringLiteral("/_demo/reservations/cancel"));
        request.method = QByteArrayLiteral("POST");
        request.headers = {
            {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")},
            {DemoControlGate::tokenHeader.toByteArray(), demo.controlToken()}};
        request.body = QJsonDocument(QJsonObject{{QStringLiteral("sessionId"), sessionId}})
                           .toJson(QJsonDocument::Compact);
        return QCoro::waitFor(curl.data(request, context)).statusOrZero();
    }

    // Reads from two days back to 60 days ahead, wider than the fetch of one day back and 30
    // ahead, so an event for a fetched session cannot slip out at an edge.
    QList<StoreEvent> events()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        return store.events(
            store.predicateForEvents(now.addDays(-2), now.addDays(60), std::nullopt));
    }

    // The event must have a calendar id that the store knows, since both the id and the calendar
    // found are dereferenced.
    QString calendarTitle(const StoreEvent &event)
    {
        return store.calendar(*event.calendarId)->title;
    }

    // Order matters: the folder, the server and the stores come before the members that are given
    // them, and destruction runs the other way.
    TemporaryHome temporaryHome;
    DemoClubService demo{DemoClubService::Options{}};
    Club home = DemoSchedule::demoClubs().first();
    DebugLogService log{temporaryHome.filePath(QStringLiteral("logs"))};
    SystemClock clock;
    CurlHTTPService curl;
    LoggingHTTPService http{curl, log};
    InMemorySecretStore secrets;
    KeychainService keychain{secrets};
    UserDefaults defaults{temporaryHome.filePath(QStringLiteral("defaults.json"))};
    SessionAttributeStore attributes{
        temporaryHome.filePath(QStringLiteral("sessionAttributes.json")), clock};
    RequestGateService gate{6, 2};
    std::unique_ptr<VelocourService> client;
    VelocourAuth auth;
    RunContext context;
    InMemoryEventStoreAccess access;
    EventStore store{EventStore::defaultRootPath(), access};
    CalendarSyncService calendarSync{store, defaults, clock};
};

TEST_F(CalendarSyncEndToEnd, OneEventPerHeldSessionInItsClubCalendar)
{
    const QList<Session> held = reservations();
    QList<Session> pickleball;
    for (const Session &session : held) {
        if (session.booked)
            pickleball << session;
    }
    ASSERT_EQ(pickleball.size(), 4);

    // The sync gets the whole list, not the filtered one, so the four events also show that
    // reservations which are not booked produce none.
    const auto result = sync(held);

    EXPECT_EQ(result.created, 4);
    const QList<StoreEvent> written = events();
    ASSERT_EQ(written.size(), 4);
    int waitlisted = 0;
    for (const Session &session : pickleball) {
        // The note, a fixed prefix plus the session id, is what ties an event to its session;
        // titles and times could repeat.
        const auto event = std::find_if(written.cbegin(), written.cend(), [&](const StoreEvent &e) {
            return e.notes == CalendarSyncService::notePrefix + session.id;
        });
        ASSERT_NE(event, written.cend()) << session.id.toStdString();
        // The club named in the session's location; a waitlisted reservation names none.
        EXPECT_EQ(calendarTitle(*event),
                  EventKitNaming::title(SessionTitleFormatter::clubName(session.location)));
        EXPECT_EQ(event->startDate, session.startDate());
        EXPECT_EQ(event->alarms.size(), 2);
        if (session.waitlistPosition) {
            ++waitlisted;
            EXPECT_TRUE(event->title->contains(QStringLiteral("(⏳ ")))
                << event->title->toStdString();
        }
    }
    // Makes sure that the waitlist check inside the loop really ran, and for one session only.
    EXPECT_EQ(waitlisted, 1);

    // The club drops one booking: the next sync removes its event and nothing else.
    ASSERT_EQ(cancelReservation(pickleball.first().id), 200);
    const auto after = sync(reservations());
    EXPECT_EQ(after.deleted, 1);
    // No new events means that the three remaining sessions were matched to their existing ones,
    // not deleted and written again; 4 - 1 leaves 3.
    EXPECT_EQ(after.created, 0);
    EXPECT_EQ(events().size(), 3);
    ASSERT_EQ(after.details.size(), 1);
    EXPECT_TRUE(after.details.first().endsWith(QStringLiteral(" (unbooked)")));
}

} // namespace
