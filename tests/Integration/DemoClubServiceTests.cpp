/*
 * Drives the demo service over HTTP with the fixture's client and compares the replies with the
 * schedule and seats the service holds in memory. The tests go from listening and sign-in through
 * the required headers to the club list, schedule pages, reservations, event details and the
 * rating search. The fixture's clock is fixed, so dates and counts can be stated exactly. Most
 * relay paths need signedIn() first; the rating search is called without it.
 */
#include "DemoClubServiceFixture.h"

#include "Models/Club.h"
#include "Platform/IcuDateTime.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>

using DemoClubServiceRelay = DemoClubServiceFixture;

namespace {

// The date at the club and not in UTC. At 15:00 UTC on 6 March a club five hours behind has 10:00
// on the same day, while at 02:00 UTC it would still have 5 March.
QDate clubToday(const QDateTime &instant, const Club &club)
{
    const IcuDateTime::Components today = IcuDateTime::components(instant, club.timezone);
    return {today.year, today.month, today.day};
}

// Keeps the order and any repeated id, so that a comparison of two lists notices activities that
// were swapped, lost or sent twice.
QStringList ids(const QList<QJsonObject> &activities)
{
    QStringList found;
    for (const QJsonObject &activity : activities) {
        found.append(activity.value(QStringLiteral("id")).toString());
    }
    return found;
}

} // namespace

TEST_F(DemoClubServiceRelay, ListensOnTheLoopbackAddressOnly)
{
    // Has to hold before first() is called below, which must not be used on an empty list.
    ASSERT_EQ(service.servers().size(), 1);
    EXPECT_EQ(service.servers().first()->serverAddress(), QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(service.baseUrl().host(), QStringLiteral("127.0.0.1"));
    // SetUp asks for port 0, so the system picks the port, and the base URL must carry the one it
    // picked.
    EXPECT_EQ(service.baseUrl().port(), service.servers().first()->serverPort());
}

TEST_F(DemoClubServiceRelay, SignInGivesASessionForTheMembersLogin)
{
    // The name is sent in capitals: its case does not matter, while the password's does, as the
    // refused logins below show.
    const auto reply = client->signIn(email.toUpper(), password);
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    const QJsonObject answer = reply.json();
    // The member number is sent as text too, unlike the club ids in the profile, which are
    // numbers.
    for (const char *key : {"token", "ssoId", "partyId", "memberId"}) {
        EXPECT_TRUE(answer.value(QString::fromUtf8(key)).isString()) << key;
    }
    EXPECT_EQ(answer.value(QStringLiteral("memberId")).toString(),
              QString::number(service.member().memberId()));
    EXPECT_NE(answer.value(QStringLiteral("token")), answer.value(QStringLiteral("ssoId")));

    // Each sign-in is a new session; the earlier one stays valid.
    const QString first = client->token();
    // Signing in changes the token the client holds, so the first one is copied before this call.
    ASSERT_EQ(client->signIn(email, password).status, 200);
    EXPECT_NE(client->token(), first);
}

TEST_F(DemoClubServiceRelay, SignInRefusesOtherLogins)
{
    struct Case
    {
        QJsonObject body;
        int status;
    };
    // Well-formed logins that do not match give 401; a body with no password, or with a number as
    // the name, gives 400.
    const QList<Case> cases{
        {{{QStringLiteral("username"), email}, {QStringLiteral("password"), QStringLiteral("x")}},
         401},
        {{{QStringLiteral("username"), QStringLiteral("other@example.com")},
          {QStringLiteral("password"), password}},
         401},
        {{{QStringLiteral("username"), email}, {QStringLiteral("password"), password.toUpper()}},
         401},
        {{{QStringLiteral("username"), email}}, 400},
        {{{QStringLiteral("username"), 5}, {QStringLiteral("password"), password}}, 400},
    };
    for (const Case &c : cases) {
        // Sent through relay() and not signIn(), because some of these bodies lack a field or hold
        // a value of the wrong type.
        const auto reply = client->relay("POST", QStringLiteral("/auth/v2/login"), {}, c.body);
        EXPECT_EQ(reply.status, c.status) << reply.body.toStdString();
        EXPECT_TRUE(reply.json().value(QStringLiteral("message")).isString());
    }
    EXPECT_EQ(client->relay("GET", QStringLiteral("/auth/v2/login")).status, 405);
}

TEST_F(DemoClubServiceRelay, RelayRequestsNeedOriginAndTimestamp)
{
    struct Case
    {
        QByteArray header;
        QByteArray value; // empty: left out
        int status;
    };
    // The accepted time form has milliseconds and ends in Z. The first two times name the very
    // instant of the fixed clock, so it is their form that is refused: one lacks the milliseconds,
    // the other writes the zone as +00:00. The third has a month 13.
    const QList<Case> cases{
        {"Origin", {}, 403},
        {"X-TIMESTAMP", {}, 400},
        {"X-TIMESTAMP", "2025-03-06T15:00:00Z", 400},
        {"X-TIMESTAMP", "2025-03-06T15:00:00.000+00:00", 400},
        {"X-TIMESTAMP", "2025-13-06T15:00:00.000Z", 400},
        {"Content-Type", "text/plain", 415},
    };
    for (const Case &c : cases) {
        auto headers = client->relayHeaders();
        // The usual header is taken out first, so a case either leaves it out or replaces it and
        // does not send it twice.
        headers.removeIf([&](const auto &header) { return header.first == c.header; });
        if (!c.value.isEmpty()) {
            headers.append({c.header, c.value});
        }
        // The login itself is correct, so the changed header alone decides the answer. send() is
        // given the path with /velocour in front, which the relay() calls leave out.
        const auto reply = client->send({"POST",
                                         QStringLiteral("/velocour/auth/v2/login"),
                                         {},
                                         QJsonObject{{QStringLiteral("username"), email},
                                                     {QStringLiteral("password"), password}},
                                         headers});
        EXPECT_EQ(reply.status, c.status) << c.header.toStdString() << " " << c.value.toStdString();
    }
}

TEST_F(DemoClubServiceRelay, RequestsOutsideASignedInSessionAreUnauthorized)
{
    // Asked before any sign-in. The ids in the last paths need not exist, because the answer
    // expected is 401 and not 404.
    const QStringList paths{QStringLiteral("/user-profile/profile"),
                            QStringLiteral("/ux/web-schedules/v2/schedules/classes"),
                            QStringLiteral("/ux/web-schedules/v3/reservations"),
                            QStringLiteral("/ux/web-schedules/v2/events/1-1"),
                            QStringLiteral("/sys/registrations/V3/ux/event/1")};
    for (const QString &path : paths) {
        EXPECT_EQ(client->relay("GET", path).status, 401) << path.toStdString();
    }

    signedIn();
    struct Case
    {
        QByteArray token;
        QByteArray ssoId;
    };
    const QList<Case> forged{{"made-up", client->ssoId().toLatin1()},
                             {client->token().toLatin1(), "made-up"},
                             {client->ssoId().toLatin1(), client->token().toLatin1()}};
    for (const Case &c : forged) {
        auto headers = client->relayHeaders();
        // Both session headers begin with this prefix, so one pass removes them before the values
        // of the case are added.
        headers.removeIf([](const auto &header) { return header.first.startsWith("X-VCF"); });
        headers.append({"X-VCF-JWE", c.token});
        headers.append({"X-VCF-SSOID", c.ssoId});
        EXPECT_EQ(
            client->send({"GET", QStringLiteral("/velocour/user-profile/profile"), {}, {}, headers})
                .status,
            401);
    }
}

TEST_F(DemoClubServiceRelay, ProfileNeedsTheBearerTokenAndNamesTheClubs)
{
    signedIn();
    // A signed-in session is not enough for this path. The same request succeeds below once the
    // sign-in token is also sent as a bearer token.
    EXPECT_EQ(client->relay("GET", QStringLiteral("/user-profile/profile")).status, 401);

    auto headers = client->relayHeaders();
    headers.append({"Authorization", "Bearer " + client->token().toLatin1()});
    const auto reply =
        client->send({"GET", QStringLiteral("/velocour/user-profile/profile"), {}, {}, headers});
    ASSERT_EQ(reply.status, 200);
    const QJsonObject details = reply.json().value(QStringLiteral("memberDetails")).toObject();
    EXPECT_EQ(details.value(QStringLiteral("homeClubId")).toInt(), home().id);
    QList<int> available;
    for (const QJsonValue &id : details.value(QStringLiteral("availableClubs")).toArray()) {
        // Checked before toInt(), which would turn an id sent as text into 0 without complaint.
        ASSERT_TRUE(id.isDouble());
        available.append(id.toInt());
    }
    QList<int> expected;
    for (const Club &club : service.schedule().clubs()) {
        expected.append(club.id);
        // Looking a club up by its id must give back the same club, in every field that the
        // comparison covers.
        EXPECT_EQ(Club::known(club.id), club);
    }
    EXPECT_EQ(available, expected);
}

TEST_F(DemoClubServiceRelay, ServesADozenClubsAcrossTheZonesOfTheUnitedStates)
{
    const QList<Club> &clubs = service.schedule().clubs();
    ASSERT_EQ(clubs.size(), 12);
    QSet<QString> zones;
    for (const Club &club : clubs) {
        zones.insert(club.timezone);
    }
    EXPECT_GE(zones.size(), 9);
    // At least one club must have a location label that differs from its name; the test of the
    // location filter looks for such a club.
    EXPECT_TRUE(std::any_of(clubs.cbegin(), clubs.cend(),
                            [](const Club &club) { return club.location != club.name; }));
}

TEST_F(DemoClubServiceRelay, ScheduleIsDeterministicAndRelativeToToday)
{
    // Built from the same clubs, instant and seed as the service's own schedule, so ids and start
    // times must agree one by one.
    const DemoSchedule again(DemoSchedule::demoClubs(), now, DemoClubService::Options{}.seed);
    const DemoSchedule otherSeed(DemoSchedule::demoClubs(), now, 7);
    ASSERT_EQ(again.sessions().size(), service.schedule().sessions().size());
    bool sameNames = true;
    for (qsizetype i = 0; i < again.sessions().size(); ++i) {
        EXPECT_EQ(again.sessions().at(i).id, service.schedule().sessions().at(i).id);
        EXPECT_EQ(again.sessions().at(i).start, service.schedule().sessions().at(i).start);
        // One differing name is enough to show that the seed matters. Once a difference is found,
        // the && no longer looks at the other schedule.
        sameNames = sameNames && again.sessions().at(i).name == otherSeed.sessions().at(i).name;
    }
    EXPECT_FALSE(sameNames);

    for (const Club &club : service.schedule().clubs()) {
        // The window asked for is wider than the schedule on both sides, so the first and last
        // session found mark its real ends. Day 0 to day 89 makes 90 days: for a club where today
        // is 6 March, the last one is 3 June.
        const QDate today = clubToday(now, club);
        const auto sessions = service.schedule().sessions(club.id, DemoSchedule::openPlayInterest,
                                                          today.addDays(-1), today.addDays(100));
        ASSERT_FALSE(sessions.isEmpty());
        EXPECT_EQ(sessions.first()->day, today.toString(Qt::ISODate)) << club.name.toStdString();
        EXPECT_EQ(sessions.last()->day, today.addDays(89).toString(Qt::ISODate));
    }
}

TEST_F(DemoClubServiceRelay, SchedulePagesHoldEveryActivityOfTheWindowOnce)
{
    signedIn();
    const QDate today = clubToday(now, home());
    QStringList fetched;
    QList<int> pageSizes;
    // Three pages cover the three cases: a full one of 750, a last one that is partly filled, and
    // one past the end, which is empty but still answers 200.
    for (int page = 1; page <= 3; ++page) {
        const auto reply = client->schedulePage(home().location, DemoSchedule::openPlayInterest,
                                                today, today.addDays(90), page);
        ASSERT_EQ(reply.status, 200);
        const auto activities = DemoClubServiceClient::activities(reply.json());
        pageSizes.append(int(activities.size()));
        fetched.append(ids(activities));
    }
    EXPECT_EQ(pageSizes.first(), 750);
    EXPECT_GT(pageSizes.at(1), 0);
    EXPECT_LT(pageSizes.at(1), 750);
    EXPECT_EQ(pageSizes.at(2), 0);

    QStringList expected;
    for (const DemoSession *session : service.schedule().sessions(
             home().id, DemoSchedule::openPlayInterest, today, today.addDays(90))) {
        expected.append(session->id);
    }
    // The lists are compared in order, so an activity repeated or dropped where one page ends and
    // the next begins would show.
    EXPECT_EQ(fetched, expected);
}

TEST_F(DemoClubServiceRelay, ScheduleActivitiesReadAsTheApplicationReadsThem)
{
    signedIn();
    const QDate today = clubToday(now, home());
    // Clocks go forward on 9 March: both sides of the change are in the window.
    const auto reply =
        client->schedulePage(home().location.toUpper(), DemoSchedule::openPlayInterest, today,
                             today.addDays(6), 1, 1000);
    ASSERT_EQ(reply.status, 200);
    const QJsonArray days = reply.json().value(QStringLiteral("results")).toArray();
    // Both ends of the window count: today and the six days after it make seven entries, here 6 to
    // 12 March.
    ASSERT_EQ(days.size(), 7);

    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    const QSet<QString> callsToAction{QStringLiteral("Register"), QStringLiteral("Waitlist"),
                                      QStringLiteral("Full"), QStringLiteral("Cancel"),
                                      QStringLiteral("Cancel Waitlist")};
    // The reply nests day, part of day, start time and activities. The date stands at the top
    // level and the time two levels down, so the start of an activity has to be put together from
    // both.
    for (const QJsonValue &day : days) {
        const QString dayText = day[QStringLiteral("day")].toString();
        for (const QJsonValue &part : day[QStringLiteral("dayParts")].toArray()) {
            for (const QJsonValue &startTime : part[QStringLiteral("startTimes")].toArray()) {
                const QString time = startTime[QStringLiteral("time")].toString();
                // The text is local time at the club, such as "2025-03-09 6:30 PM". In a zone five
                // hours behind UTC before the change, 6:30 PM is 23:30 UTC on 8 March but 22:30
                // UTC on 9 March, so a fixed offset would fail here.
                const auto start = IcuDateTime::parse(dayText + QLatin1Char(' ') + time,
                                                      QStringLiteral("yyyy-MM-dd h:mm a"),
                                                      IcuDateTime::posixLocale, home().timezone);
                ASSERT_TRUE(start.has_value())
                    << dayText.toStdString() << " " << time.toStdString();
                for (const QJsonValue &value : startTime[QStringLiteral("activities")].toArray()) {
                    const QJsonObject activity = value.toObject();
                    const DemoSession *session =
                        service.schedule().session(activity[QStringLiteral("id")].toString());
                    ASSERT_NE(session, nullptr);
                    EXPECT_EQ(*start, session->start) << session->id.toStdString();
                    const QString end = activity[QStringLiteral("endTimestamp")].toString();
                    // The end time is sent as text holding milliseconds since 1970, so 15:00 UTC
                    // on 6 March 2025 is "1741273200000". Its form is checked first because
                    // toLongLong() gives 0 for text it cannot read.
                    EXPECT_TRUE(digits.match(end).hasMatch());
                    EXPECT_EQ(end.toLongLong(), session->end.toMSecsSinceEpoch());
                    EXPECT_EQ(activity[QStringLiteral("name")].toString(), session->name);
                    EXPECT_EQ(activity[QStringLiteral("clubId")].toString(),
                              QString::number(home().id));
                    // The label alone must lead back to the club, without help from the id.
                    EXPECT_EQ(Club::matching(activity[QStringLiteral("location")].toString()),
                              home());
                    EXPECT_TRUE(activity[QStringLiteral("isCanceled")].isBool());
                    EXPECT_TRUE(activity[QStringLiteral("isPaidClass")].isBool());
                    EXPECT_TRUE(activity[QStringLiteral("spotsRemaining")].isDouble());
                    EXPECT_TRUE(activity[QStringLiteral("waitlistCount")].isDouble());
                    EXPECT_TRUE(activity[QStringLiteral("instructors")].isArray());
                    EXPECT_TRUE(callsToAction.contains(activity[QStringLiteral("cta")].toString()));
                }
            }
        }
    }
}

TEST_F(DemoClubServiceRelay, ScheduleFiltersByInterestAndLocationLabel)
{
    signedIn();
    const QDate today = clubToday(now, home());
    const auto clinics = DemoClubServiceClient::activities(
        client
            ->schedulePage(home().location, DemoSchedule::clinicInterest, today, today.addDays(13),
                           1)
            .json());
    ASSERT_FALSE(clinics.isEmpty());
    for (const QJsonObject &activity : clinics) {
        // Clinics carry their counts under these two keys, while the open play activities above
        // are read by spotsRemaining and waitlistCount.
        EXPECT_TRUE(activity.contains(QStringLiteral("availableSpots")));
        EXPECT_TRUE(activity.contains(QStringLiteral("waitlistedCount")));
        EXPECT_EQ(service.schedule().session(activity[QStringLiteral("id")].toString())->interest,
                  DemoSchedule::clinicInterest);
    }

    // With a club whose label equals its name, the test could not tell which of the two the
    // service filters by.
    const auto differing =
        std::find_if(service.schedule().clubs().cbegin(), service.schedule().clubs().cend(),
                     [](const Club &club) { return club.location != club.name; });
    ASSERT_NE(differing, service.schedule().clubs().cend());
    const QDate theirToday = clubToday(now, *differing);
    const auto byLabel = client->schedulePage(differing->location, DemoSchedule::openPlayInterest,
                                              theirToday, theirToday, 1);
    EXPECT_FALSE(DemoClubServiceClient::activities(byLabel.json()).isEmpty());
    // The club's name is no better than an unknown place here: both give 200 with an empty list
    // and not an error.
    for (const QString &location : {differing->name, QStringLiteral("Nowhere Club")}) {
        const auto reply = client->schedulePage(location, DemoSchedule::openPlayInterest,
                                                theirToday, theirToday, 1);
        EXPECT_EQ(reply.status, 200);
        EXPECT_TRUE(reply.json().value(QStringLiteral("results")).toArray().isEmpty());
    }
}

TEST_F(DemoClubServiceRelay, ScheduleRefusesAMalformedQuery)
{
    signedIn();
    const QDate today = clubToday(now, home());
    // Pages count from 1, so page 0 is refused. The next request has a good page but a page size
    // of 0.
    EXPECT_EQ(client->schedulePage(home().location, DemoSchedule::openPlayInterest, today, today, 0)
                  .status,
              400);
    EXPECT_EQ(
        client->schedulePage(home().location, DemoSchedule::openPlayInterest, today, today, 1, 0)
            .status,
        400);
    // Put together by hand to send the dates as yyyy-MM-dd, here 2025-03-06, beside a valid page
    // and page size.
    QUrlQuery isoDates;
    isoDates.addQueryItem(QStringLiteral("start"), today.toString(Qt::ISODate));
    isoDates.addQueryItem(QStringLiteral("end"), today.toString(Qt::ISODate));
    isoDates.addQueryItem(QStringLiteral("page"), QStringLiteral("1"));
    isoDates.addQueryItem(QStringLiteral("pageSize"), QStringLiteral("10"));
    EXPECT_EQ(
        client->relay("GET", QStringLiteral("/ux/web-schedules/v2/schedules/classes"), isoDates)
            .status,
        400);
}

TEST_F(DemoClubServiceRelay, TitlesCoverEveryKindTheRulesRead)
{
    signedIn();
    const QDate today = clubToday(now, home());
    QSet<QString> names;
    // One week and the first page of each interest must be enough to meet each title listed below.
    for (const QString &interest : {DemoSchedule::openPlayInterest, DemoSchedule::clinicInterest}) {
        for (const QJsonObject &activity : DemoClubServiceClient::activities(
                 client->schedulePage(home().location, interest, today, today.addDays(6), 1)
                     .json())) {
            names.insert(activity[QStringLiteral("name")].toString());
        }
    }
    const QStringList expected{QStringLiteral("Pickleball Open Play"),
                               QStringLiteral("DUPR Open Play 3.0-3.5"),
                               QStringLiteral("Open Play NR-3.0"),
                               QStringLiteral("Intermediate Open Play"),
                               QStringLiteral("Women's Open Play 3.0-3.5"),
                               QStringLiteral("Mixed Doubles 3.5-4.0"),
                               QStringLiteral("Men's Open Play 3.5+"),
                               QStringLiteral("Singles Open Play 3.5+"),
                               QStringLiteral("BYOP Drill 3.0-3.5"),
                               QStringLiteral("Sunrise Social Play 3.0+"),
                               QStringLiteral("Intro to Pickleball"),
                               QStringLiteral("Pickleball Clinic: Third Shot Drop")};
    // Titles beyond the list are allowed. A missing one is reported by name, and the loop goes on
    // to the rest.
    for (const QString &name : expected) {
        EXPECT_TRUE(names.contains(name)) << name.toStdString();
    }
}

TEST_F(DemoClubServiceRelay, ReservationsListTheMembersSessions)
{
    signedIn();
    QUrlQuery query = DemoClubServiceClient::dateWindow(now.date(), now.date().addDays(30));
    query.addQueryItem(QStringLiteral("memberIds"), QString::number(service.member().memberId()));
    query.addQueryItem(QStringLiteral("groupCamps"), QStringLiteral("true"));
    // A page size of 0 still brings the whole list here, whereas the schedule path answers 400 to
    // it.
    query.addQueryItem(QStringLiteral("pageSize"), QStringLiteral("0"));
    const auto reply =
        client->relay("GET", QStringLiteral("/ux/web-schedules/v3/reservations"), query);
    ASSERT_EQ(reply.status, 200);
    const QJsonArray results = reply.json().value(QStringLiteral("results")).toArray();

    int pickleball = 0;
    int waitlisted = 0;
    QSet<int> clubs;
    for (const QJsonValue &value : results) {
        const QJsonObject reservation = value.toObject();
        // The list also holds a reservation of another type. Its event id must not be found in the
        // schedule, so it is left out of the checks that need a session.
        if (reservation[QStringLiteral("reservationType")].toString() != u"Pickleball") {
            EXPECT_FALSE(
                service.schedule().session(reservation[QStringLiteral("eventId")].toString()));
            continue;
        }
        ++pickleball;
        const DemoSession *session =
            service.schedule().session(reservation[QStringLiteral("eventId")].toString());
        ASSERT_NE(session, nullptr);
        clubs.insert(session->club.id);
        // The first 19 characters, as in "2025-03-06T18:30:00", are the local time, which is read
        // in the club's zone. The whole text is then read by its own offset. Both must give the
        // same instant, so a wrong offset is noticed even when the local time is right.
        const QString start = reservation[QStringLiteral("start")].toString();
        const auto local =
            IcuDateTime::parse(start.left(19), QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"),
                               IcuDateTime::posixLocale, session->club.timezone);
        ASSERT_TRUE(local.has_value()) << start.toStdString();
        EXPECT_EQ(*local, session->start);
        EXPECT_EQ(IcuDateTime::parseIso8601(start), session->start);
        const QJsonObject registration = reservation[QStringLiteral("registration")].toObject();
        EXPECT_TRUE(registration[QStringLiteral("remainingSpots")].isDouble());
        EXPECT_TRUE(registration[QStringLiteral("totalWaitlisted")].isDouble());
        const QJsonObject member =
            registration[QStringLiteral("registeredMembers")].toArray().first().toObject();
        // The presence of this key marks a waitlisted place. Its value is the position, which
        // starts at 1, and the location text then mentions the waitlist instead of matching the
        // session's location.
        if (member.contains(QStringLiteral("spotWaitlist"))) {
            ++waitlisted;
            EXPECT_GT(member[QStringLiteral("spotWaitlist")].toInt(), 0);
            EXPECT_TRUE(reservation[QStringLiteral("location")].toString().contains(
                QStringLiteral("waitlist"), Qt::CaseInsensitive));
        } else {
            EXPECT_EQ(reservation[QStringLiteral("location")].toString(), session->location);
        }
    }
    // Four pickleball reservations in two clubs, one of the four waitlisted, and one of another
    // type make the five results.
    EXPECT_EQ(pickleball, 4);
    EXPECT_EQ(waitlisted, 1);
    EXPECT_EQ(clubs.size(), 2);
    EXPECT_EQ(results.size(), 5);
}

TEST_F(DemoClubServiceRelay, ReservationsKeepToTheWindowAndTheMember)
{
    signedIn();
    // Days 40 to 50 lie inside the 90-day schedule, so sessions exist there, but the member has
    // reserved none of them.
    QUrlQuery later =
        DemoClubServiceClient::dateWindow(now.date().addDays(40), now.date().addDays(50));
    later.addQueryItem(QStringLiteral("memberIds"), QString::number(service.member().memberId()));
    const auto empty =
        client->relay("GET", QStringLiteral("/ux/web-schedules/v3/reservations"), later);
    EXPECT_EQ(empty.status, 200);
    EXPECT_TRUE(empty.json().value(QStringLiteral("results")).toArray().isEmpty());

    // Asking for another member is refused outright with 403 and not answered with an empty list.
    QUrlQuery someoneElse = DemoClubServiceClient::dateWindow(now.date(), now.date().addDays(9));
    someoneElse.addQueryItem(QStringLiteral("memberIds"), QStringLiteral("1"));
    EXPECT_EQ(client->relay("GET", QStringLiteral("/ux/web-schedules/v3/reservations"), someoneElse)
                  .status,
              403);
}

TEST_F(DemoClubServiceRelay, EventDetailsGiveCostCountsAndLevelAttributes)
{
    signedIn();
    // A session that has this attribute is chosen so that the comparison of the custom attributes
    // below has something in it to compare.
    const DemoSession *plain = firstSession([](const DemoSession &session, const DemoSeats &) {
        return session.name == u"Pickleball Open Play" &&
               session.customAttributes.contains(QStringLiteral("min doubles dupr"));
    });
    ASSERT_NE(plain, nullptr);
    const auto detail =
        client->relay("GET", QStringLiteral("/ux/web-schedules/v2/events/") + plain->id);
    ASSERT_EQ(detail.status, 200);
    const QJsonObject event = detail.json();
    EXPECT_EQ(event[QStringLiteral("customAttributes")].toObject(), plain->customAttributes);
    EXPECT_EQ(event[QStringLiteral("registeredGuestCount")].toInt(),
              DemoSeats(*plain, service.member()).registered());
    EXPECT_EQ(event[QStringLiteral("cost")].toDouble(), 0.0);

    const DemoSession *paid = firstSession(
        [](const DemoSession &session, const DemoSeats &) { return session.cost > 0; });
    ASSERT_NE(paid, nullptr);
    EXPECT_EQ(client->relay("GET", QStringLiteral("/ux/web-schedules/v2/events/") + paid->id)
                  .json()[QStringLiteral("cost")]
                  .toDouble(),
              paid->cost);

    // An id that names no event gives 404, and so does the registration path of an unknown event.
    EXPECT_EQ(client->relay("GET", QStringLiteral("/ux/web-schedules/v2/events/no such id")).status,
              404);
    EXPECT_EQ(
        client->relay("GET", QStringLiteral("/ux/web-schedules/v2/events/1-1/registration")).status,
        404);
}

TEST_F(DemoClubServiceRelay, RegistrationDetailsStateTheSizeInEachForm)
{
    signedIn();
    // A session states its size in one of three forms, and the reply must use the matching key:
    // totalSpots, capacity, or a roster limit inside rules.
    struct Case
    {
        DemoSession::SizeForm form;
        const char *key; // the key that holds the size
    };
    for (const Case &c : {Case{DemoSession::SizeForm::TotalSpots, "totalSpots"},
                          Case{DemoSession::SizeForm::Capacity, "capacity"},
                          Case{DemoSession::SizeForm::RosterLimit, "rules"}}) {
        // The session must be open for booking and have a free place, so the remaining count
        // compared below is above zero.
        const DemoSession *session = bookable([&](const DemoSession &s, const DemoSeats &seats) {
            return s.sizeForm == c.form && seats.remaining() > 0;
        });
        ASSERT_NE(session, nullptr) << c.key;
        const QJsonObject detail =
            client
                ->relay("GET", QStringLiteral("/ux/web-schedules/v2/events/") + session->id +
                                   QStringLiteral("/registration"))
                .json();
        const DemoSeats seats(*session, service.member());
        // The default of -1 keeps a missing key from passing as a count of 0, which the waitlist
        // may well have.
        EXPECT_EQ(detail[QStringLiteral("remainingSpots")].toInt(-1), seats.remaining());
        EXPECT_EQ(detail[QStringLiteral("totalWaitlisted")].toInt(-1), seats.waitlisted());
        EXPECT_TRUE(detail.contains(QString::fromUtf8(c.key))) << c.key;
        if (c.form == DemoSession::SizeForm::RosterLimit) {
            // isNull() is false for a missing key, so totalSpots must be there and hold null. The
            // size is then read from three levels down.
            EXPECT_TRUE(detail[QStringLiteral("totalSpots")].isNull());
            EXPECT_EQ(detail[QStringLiteral("rules")][QStringLiteral("rosterLimitRule")]
                            [QStringLiteral("maxAttendees")]
                                .toInt(),
                      session->capacity);
        }
    }
}

TEST_F(DemoClubServiceRelay, RatingSearchFindsPlayersByIdOrName)
{
    struct Case
    {
        QJsonValue query;
        int limit;
        int status;
        int hits;
    };
    // Ids and names match whatever their case. The "e" case matches at least two players and is
    // cut to its limit of 2. A search that finds nobody is still a 200 with no hits, an empty text
    // or a limit of 0 gives 422, and a number as the query gives 400.
    const QList<Case> cases{
        {QStringLiteral("dm4qx7"), 10, 200, 1},
        {QStringLiteral("SO3B8T"), 10, 200, 1},
        {QStringLiteral("lindqvist"), 10, 200, 1},
        {QStringLiteral("e"), 2, 200, 2},
        {QStringLiteral("ZZ9ZZ9"), 10, 200, 0},
        {QStringLiteral(""), 10, 422, 0},
        {QJsonValue(5), 10, 400, 0},
        {QStringLiteral("DM4QX7"), 0, 422, 0},
    };
    for (const Case &c : cases) {
        // No sign-in comes before this, and neither a session header nor a relay header is sent.
        // The two rating bounds may be null.
        const auto reply =
            client->send({"POST",
                          QStringLiteral("/api/dupr/search"),
                          {},
                          QJsonObject{{QStringLiteral("query"), c.query},
                                      {QStringLiteral("offset"), 0},
                                      {QStringLiteral("limit"), c.limit},
                                      {QStringLiteral("min_rating"), QJsonValue::Null},
                                      {QStringLiteral("max_rating"), QJsonValue::Null}},
                          {{"Accept", "application/json"}, {"Content-Type", "application/json"}}});
        EXPECT_EQ(reply.status, c.status) << c.query.toString().toStdString();
        // A successful reply is judged by its number of hits; a refused one must explain itself in
        // a text under "detail", where the relay's login uses "message".
        if (c.status == 200) {
            EXPECT_EQ(reply.json().value(QStringLiteral("hits")).toArray().size(), c.hits)
                << c.query.toString().toStdString();
        } else {
            EXPECT_TRUE(reply.json().value(QStringLiteral("detail")).isString());
        }
    }
    // A known path with the wrong method gives 405, and an unknown path gives 404.
    EXPECT_EQ(client->send({"GET", QStringLiteral("/api/dupr/search")}).status, 405);
    EXPECT_EQ(client->send({"POST", QStringLiteral("/api/dupr/players")}).status, 404);
}
