/*
 * Checks the network client from both ends: what a call returns or throws for a given answer, and
 * which requests it sent to get there. Answers are scripted before the call, either queued in the
 * order of the requests or chosen by a handler that looks at the request's path and query. The
 * tests go from the sign-in through the profile and the gate to the paged schedule and the
 * reservations. The last group lets a schedule fetch run on into the look-ups that complete
 * generic titles, with the attribute cache as shared state between two fetches.
 */
#include "VelocourServiceFixture.h"

#include "Platform/IcuDateTime.h"

#include <QJsonArray>

namespace {

using namespace std::chrono_literals;

// The party and member ids differ on purpose, so a record that mixed them up would not compare
// equal.
const QByteArray loginAnswer = R"({"token":"tok","ssoId":"sso","partyId":"p-9","memberId":"77"})";

// A schedule page listing `count` activities named "Open Play 3.0-3.5" with ids prefix0, prefix1…
QByteArray page(const QString &prefix, int count)
{
    QJsonArray activities;
    for (int i = 0; i < count; ++i) {
        // The title already states a level range, so these activities need no attribute look-up.
        // The request counts of the paging tests (3 and 11) rely on that: with a generic title
        // each activity could add a request of its own.
        activities.append(
            QJsonObject{{QStringLiteral("id"), QString(prefix + QString::number(i))},
                        {QStringLiteral("name"), QStringLiteral("Open Play 3.0-3.5")}});
    }
    // All activities share one day and one start time, so only the ids tell the sessions apart and
    // the number of sessions depends on ids alone.
    const QJsonObject startTime{{QStringLiteral("time"), QStringLiteral("7:00 PM")},
                                {QStringLiteral("activities"), activities}};
    const QJsonObject day{
        {QStringLiteral("day"), QStringLiteral("2025-01-10")},
        {QStringLiteral("dayParts"),
         QJsonArray{QJsonObject{{QStringLiteral("startTimes"), QJsonArray{startTime}}}}}};
    return QJsonDocument(QJsonObject{{QStringLiteral("results"), QJsonArray{day}}})
        .toJson(QJsonDocument::Compact);
}

QString queryValue(const HTTPRequest &request, const QString &name)
{
    // Gives the first value of a repeated name. A schedule request carries tags twice, the
    // interest and then format:Class, so the handlers below see the interest.
    return QUrlQuery(request.url).queryItemValue(name, QUrl::FullyDecoded);
}

TEST_F(VelocourServiceTest, SignInFollowsTheRecipeAndSavesTheLogin)
{
    http.enqueue(FakeHTTPService::answer(200, loginAnswer));
    const auto outcome =
        run(service.login(QStringLiteral("ada@example.com"), QStringLiteral("pa ss"), context));

    ASSERT_TRUE(outcome.value.has_value());
    const VelocourAuth expected{QStringLiteral("tok"), QStringLiteral("sso"), QStringLiteral("p-9"),
                                QStringLiteral("77")};
    EXPECT_EQ(*outcome.value, expected);
    // Reads the record back through the stores instead of trusting the returned value, which shows
    // that login() saved it before it ended.
    EXPECT_EQ(VelocourAuth::load(keychain, defaults), expected);
    EXPECT_FALSE(expected.isExpired(defaults, clock));

    ASSERT_EQ(http.requests().size(), 1);
    const HTTPRequest &request = http.requests().first();
    EXPECT_EQ(request.url.toString(), base() + QStringLiteral("/auth/v2/login"));
    EXPECT_EQ(request.method, QByteArrayLiteral("POST"));
    EXPECT_EQ(request.timeout, 60s) << "the sign-in bypasses the gate";
    EXPECT_EQ(request.deadline, 180s);
    // The whole list is compared, order included, so a session header on the sign-in would fail
    // here. The time stamp is the fixture's clock in UTC with its milliseconds.
    EXPECT_EQ(request.headers,
              (QList<HTTPRequest::Header>{{"Accept", "application/json"},
                                          {"Content-Type", "application/json; charset=UTF-8"},
                                          {"Origin", "https://members.velocour.example"},
                                          {"X-TIMESTAMP", "2025-01-01T12:00:00.123Z"}}));
    EXPECT_EQ(sentBody(request),
              (QJsonObject{{QStringLiteral("username"), QStringLiteral("ada@example.com")},
                           {QStringLiteral("password"), QStringLiteral("pa ss")}}));
}

struct LoginCase
{
    // Becomes the last part of the test's name, so it must be unique within the suite and hold
    // only letters, digits and underscores.
    const char *name;
    HTTPResponse answer;
    QString expected; // the record's memberId, or the error's text
};

class VelocourLogin : public VelocourServiceTest, public ::testing::WithParamInterface<LoginCase>
{};

// One expected text serves all three endings. A case that ends in the wrong branch still fails,
// because its text differs: a memberId such as "p" never equals an error's description.
TEST_P(VelocourLogin, ReadsTheAnswer)
{
    http.enqueue(GetParam().answer);
    const auto outcome = run(service.login(QStringLiteral("a"), QStringLiteral("b"), context));
    if (outcome.value)
        EXPECT_EQ(outcome.value->memberId, GetParam().expected);
    else if (outcome.vcError)
        EXPECT_EQ(outcome.vcError->description(), GetParam().expected);
    else
        EXPECT_EQ(outcome.otherError, GetParam().expected);
}

// Shared by the answers that are not JSON at all. They end in a JSONReadError, while valid JSON of
// the wrong shape, such as a list, ends in a VCError.
const QString notJson = QStringLiteral(
    "JSONReadError: The data couldn't be read because it isn't in the correct format.");

// A field of the wrong type counts as missing: memberId 5 falls back to partyId "p", whereas token
// 5 has no fallback and fails the login. A refusal quotes the body after the status, and a body
// that is not valid UTF-8 leaves that place empty. A 204 is a success status, so its empty body
// goes on to the JSON reader and fails there.
INSTANTIATE_TEST_SUITE_P(
    Network, VelocourLogin,
    ::testing::Values(
        LoginCase{"noMemberIdUsesPartyId", json(200, R"({"token":"t","ssoId":"s","partyId":"p"})"),
                  QStringLiteral("p")},
        LoginCase{"numericMemberIdUsesPartyId",
                  json(200, R"({"token":"t","ssoId":"s","partyId":"p","memberId":5})"),
                  QStringLiteral("p")},
        LoginCase{"numericToken", json(200, R"({"token":5,"ssoId":"s","partyId":"p"})"),
                  QStringLiteral("Unexpected response: login missing token/ssoId/partyId")},
        LoginCase{"missingPartyId", json(200, R"({"token":"t","ssoId":"s"})"),
                  QStringLiteral("Unexpected response: login missing token/ssoId/partyId")},
        LoginCase{"listAnswer", json(200, R"([{"token":"t"}])"),
                  QStringLiteral("Unexpected response: response is not a JSON object")},
        LoginCase{"refused", json(401, R"({"message":"bad credentials"})"),
                  QStringLiteral(R"(Velocour login HTTP 401: {"message":"bad credentials"})")},
        LoginCase{"invalidUtf8ErrorBodyIsDropped", json(502, "\xff\xfe"),
                  QStringLiteral("Velocour login HTTP 502: ")},
        LoginCase{"emptyNoContent", json(204, ""), notJson},
        LoginCase{"truncated", json(200, R"({"token":"t","ssoId")"), notJson},
        LoginCase{"htmlPage", json(200, "<html><body>Maintenance</body></html>"), notJson}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

TEST_F(VelocourServiceTest, ProfileCarriesTheSessionHeadersAndRunsThroughTheGate)
{
    http.enqueue(json(200, R"({"memberDetails":{"homeClubId":951,"availableClubs":[951,268]}})"));
    const auto outcome = run(service.fetchProfile(auth, context));
    ASSERT_TRUE(outcome.value.has_value());
    // The home club is listed among the available clubs too; both fields are taken as sent, in the
    // order of the answer.
    EXPECT_EQ(*outcome.value, (VelocourService::Profile{951, {951, 268}}));

    const HTTPRequest &request = http.requests().first();
    EXPECT_EQ(request.url.toString(), base() + QStringLiteral("/user-profile/profile"));
    EXPECT_EQ(request.effectiveMethod(), QByteArrayLiteral("GET"));
    EXPECT_EQ(request.timeout, 20s);
    EXPECT_EQ(request.deadline, 60s) << "a look-up that trickles on ends with the sync";
    // The first four are those of the sign-in; the last three carry the session and take their
    // values from auth. Names are compared apart from the values because the order matters here,
    // not the time stamp.
    EXPECT_EQ(headerNames(request),
              (QList<QByteArray>{"Accept", "Content-Type", "Origin", "X-TIMESTAMP", "X-VCF-JWE",
                                 "X-VCF-SSOID", "Authorization"}));
    EXPECT_EQ(request.header("X-VCF-JWE"), QByteArrayLiteral("tok"));
    EXPECT_EQ(request.header("X-VCF-SSOID"), QByteArrayLiteral("sso"));
    EXPECT_EQ(request.header("Authorization"), QByteArrayLiteral("Bearer tok"));
    // The slot is given back by the time the result is there; a slot kept longer would in the end
    // block the requests that follow.
    EXPECT_EQ(gate.running(), 0);
}

// The first answer lacks memberDetails, the second has a text for the home club and one text among
// the clubs. One wrong element drops the whole list: the result is an empty Profile, not one with
// club 951. Comparing the optional itself also fails the test if the call threw.
TEST_F(VelocourServiceTest, ProfileFieldsOfTheWrongShapeAreMissing)
{
    http.enqueue(json(200, R"({"member":{}})"));
    http.enqueue(
        json(200, R"({"memberDetails":{"homeClubId":"951","availableClubs":[951,"268"]}})"));
    EXPECT_EQ(run(service.fetchProfile(auth, context)).value, VelocourService::Profile{});
    EXPECT_EQ(run(service.fetchProfile(auth, context)).value, VelocourService::Profile{});
}

TEST_F(VelocourServiceTest, AFailedGatedRequestStillFreesItsSlot)
{
    // A queued error is thrown in place of an answer, so the request ends while it holds its slot.
    http.enqueue(URLError::timedOut());
    const auto outcome = run(service.fetchProfile(auth, context));
    EXPECT_EQ(outcome.otherError,
              QStringLiteral("URLError: ") + URLError::timedOut().description());
    EXPECT_EQ(gate.running(), 0);
    EXPECT_EQ(gate.runningBackground(), 0);
}

TEST_F(VelocourServiceTest, ABackgroundLookUpWaitsForTheBackgroundShare)
{
    // Two background slots taken elsewhere: a background request waits, a foreground one goes.
    std::vector<RequestGateService::Slot> held;
    // The lambda has no captures and gets pointers as parameters, because a coroutine copies its
    // parameters into its frame but reaches captures through the lambda object.
    const auto holdBackground = [](RequestGateService *target,
                                   std::vector<RequestGateService::Slot> *slots) -> QCoro::Task<> {
        slots->push_back(co_await target->acquire(RequestLane::background));
    };
    // QCoro tasks start at once and run to their first suspension, so with free slots both are
    // held before the next check, without the event loop.
    auto first = holdBackground(&gate, &held);
    auto second = holdBackground(&gate, &held);
    ASSERT_EQ(gate.runningBackground(), 2);

    const RunContext background = context.withLane(RequestLane::background);
    // Starts now and stops at the gate, as the two background slots are taken. It has to be kept
    // in a variable, since it is awaited only after a slot is free again.
    auto waiting = capture(service.fetchProfile(auth, background));
    // Gives a request that slipped past the gate the chance to reach the HTTP layer, so that the
    // empty list means something.
    QCoreApplication::processEvents();
    EXPECT_TRUE(http.requests().isEmpty());
    EXPECT_EQ(gate.waitingBackground(), 1);

    // The foreground call overtakes the background one that asked earlier. No answer is scripted,
    // so this relies on the fake's own answer being one that fetchProfile() accepts.
    EXPECT_TRUE(run(service.fetchProfile(auth, context)).value.has_value());
    EXPECT_EQ(http.requests().size(), 1);

    // Destroying one slot frees a background place, which lets the waiting call send the second
    // request. The other slot stays held until clear(), so one free place is shown to be enough.
    held.pop_back();
    EXPECT_TRUE(QCoro::waitFor(std::move(waiting)).value.has_value());
    EXPECT_EQ(http.requests().size(), 2);
    held.clear();
    EXPECT_EQ(gate.running(), 0);
}

TEST_F(VelocourServiceTest, ScheduleAsksForEachInterestPageByPage)
{
    // The handler answers by interest and page: 750 sessions fill page 1 of the open play and call
    // for page 2, whose 10 sessions end that interest. The page number is part of the id prefix,
    // so the two pages have no id in common.
    http.setHandler([](const HTTPRequest &request) -> FakeHTTPService::Answer {
        const QString interest = queryValue(request, QStringLiteral("tags"));
        const int pageNumber = queryValue(request, QStringLiteral("page")).toInt();
        if (interest == QStringLiteral("interest:Pickleball Open Play"))
            return FakeHTTPService::answer(
                200, page(QStringLiteral("p") + QString::number(pageNumber) + QLatin1Char('-'),
                          pageNumber == 1 ? 750 : 10));
        // The clinic page repeats a session of the open-play pages: the first copy wins.
        return FakeHTTPService::answer(200, page(QStringLiteral("p2-"), 3));
    });
    const QDateTime start = clock.now();
    const QDateTime end = start.addDays(90);
    const auto outcome =
        run(service.fetchSchedule(auth, QStringLiteral("Rundelvale & Court+1"),
                                  QStringLiteral("America/Los_Angeles"), start, end, context));
    ASSERT_TRUE(outcome.value.has_value());
    // 750 + 10 + 3 sessions arrive; the clinic's p2-0, p2-1 and p2-2 are already there from the
    // second open-play page, which leaves 760.
    EXPECT_EQ(outcome.value->size(), 760);
    ASSERT_EQ(http.requests().size(), 3);

    const HTTPRequest &first = http.requests().first();
    EXPECT_TRUE(first.url.toString(QUrl::RemoveQuery)
                    .endsWith(QStringLiteral("/velocour/ux/web-schedules/v2/schedules/classes")));
    EXPECT_EQ(first.timeout, 20s);
    const QString startText =
        IcuDateTime::format(start, QStringLiteral("M/d/yyyy"), QString(), QString());
    const QString endText =
        IcuDateTime::format(end, QStringLiteral("M/d/yyyy"), QString(), QString());
    // Compared as an ordered list of pairs, because tags occurs twice and a map would keep just
    // one of them.
    EXPECT_EQ(queryItems(first),
              (QList<std::pair<QString, QString>>{
                  {QStringLiteral("start"), startText},
                  {QStringLiteral("end"), endText},
                  {QStringLiteral("tags"), QStringLiteral("interest:Pickleball Open Play")},
                  {QStringLiteral("tags"), QStringLiteral("format:Class")},
                  {QStringLiteral("location"), QStringLiteral("Rundelvale & Court+1")},
                  {QStringLiteral("isFree"), QStringLiteral("false")},
                  {QStringLiteral("page"), QStringLiteral("1")},
                  {QStringLiteral("pageSize"), QStringLiteral("750")}}));
    // Looks at the encoded text because the decoded items above would read the same with a bare
    // plus sign, which many servers take for a blank.
    EXPECT_TRUE(first.url.query(QUrl::FullyEncoded)
                    .contains(QStringLiteral("location=Rundelvale%20%26%20Court%2B1")))
        << "no value can add a query item or turn into a blank";
    // The requests are recorded in the order sent: both pages of the first interest come before
    // the next interest starts.
    EXPECT_EQ(queryValue(http.requests()[1], QStringLiteral("page")), QStringLiteral("2"));
    EXPECT_EQ(queryValue(http.requests()[2], QStringLiteral("tags")),
              QStringLiteral("interest:Pickleball Clinic"));
}

TEST_F(VelocourServiceTest, AFullTenthPageEndsTheInterestWithAWarning)
{
    // Each open-play page is full, so the page size alone would never end that interest. A clinic
    // page is one short of 750 and ends its interest after a single request.
    http.setHandler([](const HTTPRequest &request) -> FakeHTTPService::Answer {
        const bool openPlay =
            queryValue(request, QStringLiteral("tags")).endsWith(QStringLiteral("Open Play"));
        const QString pageNumber = queryValue(request, QStringLiteral("page"));
        return FakeHTTPService::answer(200,
                                       page(pageNumber + QLatin1Char('-'), openPlay ? 750 : 749));
    });
    // The log line carries this id, which ties the warning to the run that caused it.
    context.runId = QStringLiteral("sync#0001");
    const auto outcome = run(service.fetchSchedule(auth, QStringLiteral("Rundelvale"),
                                                   QStringLiteral("America/Los_Angeles"),
                                                   clock.now(), clock.now().addDays(7), context));
    ASSERT_TRUE(outcome.value.has_value());
    // Ten pages of open play and one of the clinic. The limit is no error: the call still returns
    // the sessions it has, and the warning is the only sign that some may be missing.
    EXPECT_EQ(http.requests().size(), 11);
    // Brings the line into the log before it is read back.
    log.flush();
    EXPECT_TRUE(log.combinedLog().contains(
        QStringLiteral("[WARN] [sync#0001] [VelocourService] fetchSchedule(Rundelvale, Pickleball "
                       "Open Play): still full after 10 pages; later sessions not fetched")));
}

TEST_F(VelocourServiceTest, AFailedLaterPageFailsTheWholeSchedule)
{
    // Exactly 750 sessions, so that the client asks for the second page and meets the 502. With
    // 749 it would go on to the next interest instead.
    http.enqueue(FakeHTTPService::answer(200, page(QStringLiteral("a"), 750)));
    http.enqueue(json(502, "<html>Bad Gateway</html>"));
    const auto outcome =
        run(service.fetchSchedule(auth, QStringLiteral("Rundelvale"), QStringLiteral("UTC"),
                                  clock.now(), clock.now().addDays(7), context));
    // The 750 sessions already read are not returned: a partial schedule would look like one from
    // which the other sessions had vanished.
    ASSERT_TRUE(outcome.vcError.has_value());
    EXPECT_EQ(outcome.vcError->kind(), VCError::Kind::httpError);
    EXPECT_EQ(outcome.vcError->context(), QStringLiteral("fetchSchedule"));
    EXPECT_EQ(outcome.vcError->status(), 502);
}

TEST_F(VelocourServiceTest, ReservationsAskOnceWithTheirOwnTimeOut)
{
    http.enqueue(json(200, R"({"results":[{"reservationType":"Pickleball","eventId":"r1",
        "start":"2025-01-10T19:00:00","eventName":"Open Play 3.0+"}]})"));
    const auto outcome = run(service.fetchAndParseReservations(
        auth, QStringLiteral("America/Chicago"), clock.now(), clock.now().addDays(30), context));
    ASSERT_TRUE(outcome.value.has_value());
    ASSERT_EQ(outcome.value->size(), 1);
    // Nothing in the answer says booked; being listed among the reservations is what sets the
    // flag.
    EXPECT_TRUE(outcome.value->first().booked);

    const HTTPRequest &request = http.requests().first();
    // Longer than the 20 seconds of the look-ups, with the deadline again at three times the
    // time-out: 3 × 45 = 135.
    EXPECT_EQ(request.timeout, 45s);
    EXPECT_EQ(request.deadline, 135s);
    EXPECT_EQ(request.url.toString(QUrl::RemoveQuery),
              base() + QStringLiteral("/ux/web-schedules/v3/reservations"));
    const auto items = queryItems(request);
    // The count comes first because the checks below index into the list. The member id is the one
    // from auth, not the party id.
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0], (std::pair{QStringLiteral("memberIds"), QStringLiteral("1234")}));
    EXPECT_EQ(items[1].first, QStringLiteral("start"));
    EXPECT_EQ(items[2].first, QStringLiteral("end"));
    EXPECT_EQ(items[3], (std::pair{QStringLiteral("groupCamps"), QStringLiteral("true")}));
    EXPECT_EQ(items[4], (std::pair{QStringLiteral("pageSize"), QStringLiteral("0")}));
}

TEST_F(VelocourServiceTest, ReservationErrorsNameTheirContext)
{
    http.enqueue(json(401, "expired"));
    // The same kind of answer fails the sign-in, which cannot go on without its fields; here it
    // reads as no reservations.
    http.enqueue(json(200, "[]"));
    const auto refused = run(service.fetchAndParseReservations(auth, QStringLiteral("UTC"),
                                                               clock.now(), clock.now(), context));
    ASSERT_TRUE(refused.vcError.has_value());
    EXPECT_EQ(refused.vcError->description(),
              QStringLiteral("fetchReservations HTTP 401: expired"));
    const auto list = run(service.fetchAndParseReservations(auth, QStringLiteral("UTC"),
                                                            clock.now(), clock.now(), context));
    EXPECT_TRUE(list.value && list.value->isEmpty()) << "a page that is no object is empty";
}

struct LookupCase
{
    const char *title;
    // False where the title settles the matter by itself, for instance through a level range or
    // "All Levels", so that no request is spent on it.
    bool needsLookup;
};

class VelocourLookupNeed : public ::testing::TestWithParam<LookupCase>
{};

TEST_P(VelocourLookupNeed, Decides)
{
    EXPECT_EQ(VelocourService::needsAttributeLookup(QString::fromUtf8(GetParam().title)),
              GetParam().needsLookup);
}

INSTANTIATE_TEST_SUITE_P(Network, VelocourLookupNeed,
                         ::testing::Values(LookupCase{"Pickleball Open Play", true},
                                           LookupCase{"Open Play 3.0-3.5", false},
                                           LookupCase{"Open Play All Levels", false},
                                           LookupCase{"Singles Ladder", false},
                                           LookupCase{"BYOP Drill", false},
                                           LookupCase{"Ladies Night", false},
                                           LookupCase{"Womans Clinic", false},
                                           LookupCase{"Mandatory Orientation", false}));

class VelocourEnrichment : public VelocourServiceTest
{
protected:
    void SetUp() override
    {
        // Reads schedule and eventAnswers at the time of each request, so a test can fill them
        // after SetUp(). Any other path counts as an event look-up whose last segment is the id;
        // an id without an answer gets a 500.
        http.setHandler([this](const HTTPRequest &request) -> FakeHTTPService::Answer {
            const QString path = request.url.path();
            if (path.endsWith(QStringLiteral("/schedules/classes")))
                return FakeHTTPService::answer(200, schedule);
            const QString id = path.section(QLatin1Char('/'), -1);
            lookedUp.append(id);
            return eventAnswers.value(id, json(500, "down"));
        });
    }

    QList<Session> fetch()
    {
        const auto outcome =
            run(service.fetchSchedule(auth, QStringLiteral("Rundelvale"), QStringLiteral("UTC"),
                                      clock.now(), clock.now().addDays(7), context));
        // EXPECT and not ASSERT, since ASSERT returns without a value and does not compile in a
        // function that returns a list.
        EXPECT_TRUE(outcome.value.has_value());
        return outcome.value.value_or(QList<Session>());
    }

    // Only "plain" has a title that needs a look-up. The sessions on either side of it show that
    // the text lands on the right one and that the others stay as they are.
    QByteArray schedule = R"({"results":[{"day":"2025-01-10","dayParts":[{"startTimes":[
        {"time":"7:00 PM","activities":[
            {"id":"rated","name":"Open Play 3.0-3.5"},
            {"id":"plain","name":"Pickleball Open Play"},
            {"id":"drill","name":"BYOP Drill"}]}]}]}]})";
    QHash<QString, HTTPResponse> eventAnswers;
    // The ids asked for, in order and with repeats, so its size counts the look-ups across several
    // fetches.
    QStringList lookedUp;
};

TEST_F(VelocourEnrichment, AppendsTheLevelTextOfGenericTitlesAndCachesIt)
{
    eventAnswers.insert(QStringLiteral("plain"),
                        json(200, R"({"customAttributes":{"attribute text":"3.0-3.5 DUPR"}})"));
    const QList<Session> sessions = fetch();
    ASSERT_EQ(sessions.size(), 3);
    EXPECT_EQ(sessions[0].name, QStringLiteral("Open Play 3.0-3.5"));
    EXPECT_EQ(sessions[1].name, QStringLiteral("Pickleball Open Play : 3.0-3.5 DUPR"));
    EXPECT_EQ(sessions[2].name, QStringLiteral("BYOP Drill"));
    // One look-up for three sessions; "rated" and "drill" cost no request.
    EXPECT_EQ(lookedUp, QStringList{QStringLiteral("plain")});
    EXPECT_EQ(attributes.getMany({QStringLiteral("plain")}).value(QStringLiteral("plain")),
              QStringLiteral("3.0-3.5 DUPR"));
    EXPECT_EQ(http.requests().last().timeout, 20s);
}

TEST_F(VelocourEnrichment, ASettlingCachedTextIsUsedWithoutALookUp)
{
    // "All Levels" answers the question a look-up would ask, so the cached text is final. The
    // failing look-up test below uses "Fun", which does not.
    attributes.setMany({{QStringLiteral("plain"), QStringLiteral("All Levels")}});
    const QList<Session> sessions = fetch();
    EXPECT_EQ(sessions[1].name, QStringLiteral("Pickleball Open Play : All Levels"));
    EXPECT_TRUE(lookedUp.isEmpty());
}

TEST_F(VelocourEnrichment, AStopDuringTheLookUpsStopsTheScheduleInsteadOfDroppingTheText)
{
    // Replaces the handler from SetUp(), so the schedule still arrives and the look-up for "plain"
    // is the request that is cancelled. A plain failure there is swallowed, but a cancellation has
    // to come through, or a stopped run would carry on with incomplete titles.
    http.setHandler([this](const HTTPRequest &request) -> FakeHTTPService::Answer {
        if (request.url.path().endsWith(QStringLiteral("/schedules/classes")))
            return FakeHTTPService::answer(200, schedule);
        return URLError::cancelled();
    });
    const auto outcome =
        run(service.fetchSchedule(auth, QStringLiteral("Rundelvale"), QStringLiteral("UTC"),
                                  clock.now(), clock.now().addDays(7), context));
    EXPECT_FALSE(outcome.value.has_value());
    EXPECT_EQ(outcome.otherError,
              QStringLiteral("URLError: ") + URLError::cancelled().description());
}

TEST_F(VelocourEnrichment, AFailedLookUpKeepsTheTitleOrItsOldTextAndStoresNothing)
{
    // eventAnswers is empty, so the look-up gets the 500. The cache must stay empty afterwards: a
    // stored blank would pass for an answer.
    EXPECT_EQ(fetch()[1].name, QStringLiteral("Pickleball Open Play"));
    EXPECT_TRUE(attributes.getMany({QStringLiteral("plain")}).isEmpty());

    attributes.setMany({{QStringLiteral("plain"), QStringLiteral("Fun")}});
    // The look-up fails again, but now there is an older text to fall back on, and it is appended
    // although it does not settle the level.
    EXPECT_EQ(fetch()[1].name, QStringLiteral("Pickleball Open Play : Fun"));
    EXPECT_EQ(lookedUp.size(), 2) << "an unsettling cached text is looked up again";
}

} // namespace
