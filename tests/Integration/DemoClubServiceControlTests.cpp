/*
 * Exercises the control routes that add sessions, list registration attempts and move the
 * service's clock. Tests set up a session through a control route, approach it as a signed-in
 * member through the relay, then read back how the service judged each attempt. The starting time
 * is fixed at 2025-03-06T15:00:00Z, so opening times and recorded arrivals can be compared
 * exactly.
 */
#include "DemoClubServiceFixture.h"
#include "Platform/IcuDateTime.h"

namespace {

const QString registrationPath = QStringLiteral("/sys/registrations/V3/ux/event");

QString iso(const QDateTime &instant)
{
    return IcuDateTime::iso8601(instant);
}

class DemoClubServiceControl : public DemoClubServiceFixture
{
protected:
    // A refusal is recorded as a failure with the reply's body, but does not stop the test; the
    // caller then gets an empty id.
    QString addSession(const QJsonObject &body)
    {
        const DemoClubServiceClient::Reply reply =
            client->control("POST", QStringLiteral("/_demo/sessions"), body);
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        return reply.json().value(QStringLiteral("id")).toString();
    }

    // The status alone does not tell whether a place was won: attempts that are too early, full or
    // closed also answer 200. Read registrations() for the outcome.
    int registerFor(const QString &eventId, bool waitlist = false)
    {
        const QJsonObject body{
            {QStringLiteral("eventId"), eventId},
            {QStringLiteral("memberId"), QJsonArray{service.member().memberId()}},
            {QStringLiteral("waitlist"), waitlist}};
        return client->relay("POST", registrationPath, {}, body).status;
    }

    QJsonArray registrations()
    {
        const DemoClubServiceClient::Reply reply =
            client->control("GET", QStringLiteral("/_demo/registrations"));
        EXPECT_EQ(reply.status, 200);
        return reply.json().value(QStringLiteral("registrations")).toArray();
    }

    // Asks for a window of a single day and searches its first page. An activity that is not
    // listed gives an empty object, whose fields read as empty strings.
    QJsonObject activity(const QString &id, QDate day)
    {
        const auto page =
            client->schedulePage(home().location, DemoSchedule::openPlayInterest, day, day, 1);
        for (const QJsonObject &item : DemoClubServiceClient::activities(page.json())) {
            if (item.value(QStringLiteral("id")).toString() == id)
                return item;
        }
        return {};
    }
};

} // namespace

TEST_F(DemoClubServiceControl, AddedSessionOpensAtTheGivenMomentAndArrivalsAreNoted)
{
    signedIn();
    // Ten minutes after the starting time, so booking opens at 15:10:00.
    const QDateTime opens = now.addSecs(600);
    const QString id = addSession({{QStringLiteral("opensAt"), iso(opens)},
                                   {QStringLiteral("name"), QStringLiteral("Open Play 3.0-3.5")}});
    ASSERT_TRUE(id.startsWith(QString::number(home().id) + QLatin1Char('-')));
    const DemoSession *session = service.schedule().session(id);
    // The pointer is dereferenced below, so a missing session has to end the test here.
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->bookingOpens(), opens);
    const QDate day = QDate::fromString(session->day, Qt::ISODate);
    // The listing already says "Register" although booking is still ten minutes away; the early
    // attempt below is nevertheless noted as "tooSoon".
    EXPECT_EQ(activity(id, day).value(QStringLiteral("cta")).toString(),
              QStringLiteral("Register"));

    EXPECT_EQ(registerFor(id), 200);
    // 15:10:00.000 plus 2,345 ms is 15:10:02.345, the arrival time expected below. The
    // milliseconds show that arrivals are not rounded to seconds.
    clock.set(opens.addMSecs(2'345));
    EXPECT_EQ(registerFor(id), 200);

    const QJsonArray arrivals = registrations();
    // Stops before the indexing below if either attempt was not noted.
    ASSERT_EQ(arrivals.size(), 2);
    EXPECT_EQ(arrivals[0][QStringLiteral("answer")].toString(), QStringLiteral("tooSoon"));
    EXPECT_EQ(arrivals[0][QStringLiteral("arrivedAt")].toString(),
              QStringLiteral("2025-03-06T15:00:00.000Z"));
    EXPECT_EQ(arrivals[1][QStringLiteral("answer")].toString(), QStringLiteral("registered"));
    EXPECT_EQ(arrivals[1][QStringLiteral("eventId")].toString(), id);
    EXPECT_EQ(arrivals[1][QStringLiteral("arrivedAt")].toString(),
              QStringLiteral("2025-03-06T15:10:02.345Z"));
}

TEST_F(DemoClubServiceControl, AddedSessionsCanBeFullWaitlistedOrCancelled)
{
    signedIn();
    // Opening a minute ago rules out "tooSoon", so the numbers decide. Both sessions have 4 of 4
    // places taken; with 8 waiting the next member is turned away as "full", with 2 waiting they
    // join the waitlist.
    const QString full = addSession({{QStringLiteral("opensAt"), iso(now.addSecs(-60))},
                                     {QStringLiteral("capacity"), 4},
                                     {QStringLiteral("registered"), 4},
                                     {QStringLiteral("waitlisted"), 8}});
    const QString waitlist = addSession({{QStringLiteral("opensAt"), iso(now.addSecs(-60))},
                                         {QStringLiteral("capacity"), 4},
                                         {QStringLiteral("registered"), 4},
                                         {QStringLiteral("waitlisted"), 2}});
    // Booking opened a minute ago here as well, so it is the cancellation that leads to
    // "windowClosed".
    const QString cancelled = addSession(
        {{QStringLiteral("opensAt"), iso(now.addSecs(-60))}, {QStringLiteral("canceled"), true}});
    EXPECT_EQ(registerFor(full, true), 200);
    EXPECT_EQ(registerFor(waitlist, true), 200);
    EXPECT_EQ(registerFor(cancelled), 200);
    // Attempts are listed in the order they arrived, so one comparison covers the three sessions.
    QStringList answers;
    for (const QJsonValue &arrival : registrations())
        answers.append(arrival[QStringLiteral("answer")].toString());
    EXPECT_EQ(answers, (QStringList{QStringLiteral("full"), QStringLiteral("waitlisted"),
                                    QStringLiteral("windowClosed")}));
}

TEST_F(DemoClubServiceControl, SessionRequestsAreChecked)
{
    EXPECT_EQ(client
                  ->control("POST", QStringLiteral("/_demo/sessions"),
                            {{QStringLiteral("opensAt"), QStringLiteral("soon")}})
                  .status,
              400);
    // The date is valid, but 3 registered members exceed a capacity of 2.
    EXPECT_EQ(client
                  ->control("POST", QStringLiteral("/_demo/sessions"),
                            {{QStringLiteral("opensAt"), iso(now)},
                             {QStringLiteral("capacity"), 2},
                             {QStringLiteral("registered"), 3}})
                  .status,
              400);
    EXPECT_EQ(client->control("GET", QStringLiteral("/_demo/sessions")).status, 405);
    // This client is built without a control token, so it sends an empty one. Its session request
    // is otherwise well formed, which leaves the token as the reason for 403.
    DemoClubServiceClient stranger(service.baseUrl());
    EXPECT_EQ(stranger
                  .control("POST", QStringLiteral("/_demo/sessions"),
                           {{QStringLiteral("opensAt"), iso(now)}})
                  .status,
              403);
    EXPECT_EQ(stranger.control("GET", QStringLiteral("/_demo/registrations")).status, 403);
}

TEST_F(DemoClubServiceControl, ClockCanBeSetAndMovedAndThenStandsStill)
{
    // Reads the time over HTTP on each call, so it shows the service's view and not the test's
    // clock object.
    const auto read = [&] {
        return client->control("GET", QStringLiteral("/_demo/clock"))
            .json()
            .value(QStringLiteral("now"))
            .toString();
    };
    EXPECT_EQ(read(), QStringLiteral("2025-03-06T15:00:00.000Z"));
    EXPECT_EQ(client
                  ->control("POST", QStringLiteral("/_demo/clock"),
                            {{QStringLiteral("now"), QStringLiteral("2025-03-07T09:30:00Z")}})
                  .status,
              200);
    // Once a time has been set through the route, the fixture's clock no longer moves the service:
    // a minute added here leaves it at 09:30:00.000.
    clock.advance(60'000);
    EXPECT_EQ(read(), QStringLiteral("2025-03-07T09:30:00.000Z"));
    // The step counts from the time that was set: 09:30:00.000 plus 1,500 ms gives 09:30:01.500.
    client->control("POST", QStringLiteral("/_demo/clock"), {{QStringLiteral("advanceMs"), 1500}});
    EXPECT_EQ(read(), QStringLiteral("2025-03-07T09:30:01.500Z"));
    // A body with neither "now" nor "advanceMs" asks for nothing and is refused.
    EXPECT_EQ(client->control("POST", QStringLiteral("/_demo/clock"), {}).status, 400);
}
