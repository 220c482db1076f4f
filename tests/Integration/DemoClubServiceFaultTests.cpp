/*
 * Checks that faults added through a control route change the service's later answers, and that
 * the route turns away malformed or unauthorised requests. A fault names a path and may replace
 * the status, body or content type, or delay the answer; it is spent after a number of matching
 * requests or stays until cleared. Most tests add a fault, watch it act on a profile request, then
 * ask again to see normal service return. The parameterised suite at the end sends raw requests to
 * the fault route itself.
 */
#include "DemoClubServiceFixture.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

namespace {

// Written with the "/velocour" prefix because faults match the full path and profile() calls
// send(), which adds no prefix.
const QString profilePath = QStringLiteral("/velocour/user-profile/profile");

class DemoClubServiceFaults : public DemoClubServiceFixture
{
protected:
    int addFault(const QJsonObject &fault)
    {
        return client->control("POST", QStringLiteral("/_demo/faults"), fault).status;
    }

    // Uses send() instead of relay() because relay() takes neither a timeout nor extra headers.
    // The bearer token comes from the last sign-in, so signedIn() has to run first.
    DemoClubServiceClient::Reply profile(int timeoutMs = 10'000)
    {
        auto headers = client->relayHeaders();
        headers.append({"Authorization", "Bearer " + client->token().toLatin1()});
        return client->send({"GET", profilePath, {}, {}, headers, timeoutMs});
    }
};

} // namespace

TEST_F(DemoClubServiceFaults, ErrorStatusesReplaceTheNextAnswers)
{
    signedIn();
    // Each round adds a fault for two answers and uses it up: two requests get the error and the
    // third gets 200. A fault left over would spill into the next round.
    for (const int status : {401, 500, 503}) {
        ASSERT_EQ(addFault({{QStringLiteral("path"), profilePath},
                            {QStringLiteral("status"), status},
                            {QStringLiteral("times"), 2}}),
                  200);
        for (int i = 0; i < 2; ++i) {
            const auto reply = profile();
            EXPECT_EQ(reply.status, status);
            EXPECT_EQ(reply.contentType, "application/json");
            // A fault without a body of its own still answers with a JSON object holding a
            // "message".
            EXPECT_TRUE(reply.json().value(QStringLiteral("message")).isString());
        }
        EXPECT_EQ(profile().status, 200);
    }
}

TEST_F(DemoClubServiceFaults, BodiesThatAreNotJson)
{
    signedIn();
    const QByteArray page = "<html><body>Bad gateway</body></html>";
    // The method is given in lower case yet matches a GET, and the trailing "*" covers the paths
    // below the prefix. No content type is given, so the page is expected as text/html.
    ASSERT_EQ(addFault({{QStringLiteral("path"), QStringLiteral("/velocour/*")},
                        {QStringLiteral("method"), QStringLiteral("get")},
                        {QStringLiteral("status"), 502},
                        {QStringLiteral("body"), QString::fromUtf8(page)}}),
              200);
    ASSERT_EQ(addFault({{QStringLiteral("path"), QStringLiteral("/api/dupr/search")},
                        {QStringLiteral("status"), 200},
                        {QStringLiteral("body"), QStringLiteral("not json")},
                        {QStringLiteral("contentType"), QStringLiteral("text/plain")}}),
              200);

    // A POST does not match the GET fault.
    EXPECT_EQ(client->signIn(email, password).status, 200);
    const auto relayed = profile();
    EXPECT_EQ(relayed.status, 502);
    EXPECT_EQ(relayed.body, page);
    EXPECT_TRUE(relayed.contentType.startsWith("text/html"));

    // The second fault names its own content type, which replaces the text/html seen above, and a
    // status of 200 shows that a successful answer can carry a broken body too.
    const auto search = client->send({"POST",
                                      QStringLiteral("/api/dupr/search"),
                                      {},
                                      QJsonObject{{QStringLiteral("query"), QStringLiteral("x")}}});
    EXPECT_EQ(search.status, 200);
    EXPECT_EQ(search.body, "not json");
    EXPECT_EQ(search.contentType, "text/plain");
}

TEST_F(DemoClubServiceFaults, SlowAnswersComeAfterTheDelay)
{
    signedIn();
    // Wide margins: the suite may run on a busy two-core machine.
    ASSERT_EQ(addFault({{QStringLiteral("path"), profilePath}, {QStringLiteral("delayMs"), 1000}}),
              200);
    // A delay without a status holds the answer back but leaves it as it was, so the profile's
    // real content is expected.
    const auto slow = profile();
    EXPECT_EQ(slow.status, 200);
    // Ten milliseconds below the delay, to allow for timers that fire slightly early.
    EXPECT_GE(slow.elapsedMs, 990);
    EXPECT_TRUE(slow.json().contains(QStringLiteral("memberDetails")));
    // Without "times" a fault acts once, so this second request is quick again.
    EXPECT_LT(profile().elapsedMs, 900);
}

TEST_F(DemoClubServiceFaults, AClientThatGivesUpWhileWaitingLeavesTheServiceWorking)
{
    signedIn();
    ASSERT_EQ(addFault({{QStringLiteral("path"), profilePath},
                        {QStringLiteral("delayMs"), 400},
                        {QStringLiteral("status"), 500}}),
              200);
    // The client gives up after 100 ms while the answer is due at 400 ms. The 500 ms wait below
    // carries the test past that moment.
    const auto abandoned = profile(100);
    EXPECT_EQ(abandoned.status, 0);
    // Let the delayed answer fall due after the connection is gone.
    QTest::qWait(500);
    // The abandoned request used up the fault, so this one gets 200 and not the prepared 500.
    EXPECT_EQ(profile().status, 200);
}

TEST_F(DemoClubServiceFaults, FaultsLastUntilClearedWhenAskedTo)
{
    signedIn();
    // A count of -1 never runs out; the three failures below would otherwise end after the first.
    ASSERT_EQ(addFault({{QStringLiteral("path"), profilePath},
                        {QStringLiteral("status"), 500},
                        {QStringLiteral("times"), -1}}),
              200);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(profile().status, 500);
    }
    EXPECT_EQ(client->control("DELETE", QStringLiteral("/_demo/faults")).status, 200);
    EXPECT_EQ(profile().status, 200);
}

TEST_F(DemoClubServiceFaults, MalformedFaultsAreRefused)
{
    // Each entry breaks one rule: no path, a path without its leading slash, a status below the
    // valid range, a negative delay, a count of zero, and a fault with neither status nor delay,
    // which would change nothing.
    const QList<QJsonObject> malformed{
        {{QStringLiteral("status"), 500}},
        {{QStringLiteral("path"), QStringLiteral("velocour")}, {QStringLiteral("status"), 500}},
        {{QStringLiteral("path"), profilePath}, {QStringLiteral("status"), 99}},
        {{QStringLiteral("path"), profilePath}, {QStringLiteral("delayMs"), -5}},
        {{QStringLiteral("path"), profilePath},
         {QStringLiteral("status"), 500},
         {QStringLiteral("times"), 0}},
        {{QStringLiteral("path"), profilePath}},
    };
    for (const QJsonObject &fault : malformed) {
        EXPECT_EQ(addFault(fault), 400);
    }
    EXPECT_EQ(client->control("GET", QStringLiteral("/_demo/faults")).status, 405);
}

namespace {

struct ControlCase
{
    // Becomes the last part of the test's name, so GoogleTest needs it unique and made of letters,
    // digits or underscores.
    const char *name;
    QByteArray method;
    // An empty QByteArray differs from nothing: it is a value, so the header goes out with an
    // empty token.
    std::optional<QByteArray> token; // nothing: the service's own
    QByteArray contentType;
    // A null body stands for the valid fault built in the test; "{}" is not null and is sent as it
    // is.
    QByteArray body;
    int status;
};

class DemoClubServiceControl : public DemoClubServiceFixture,
                               public ::testing::WithParamInterface<ControlCase>
{};

} // namespace

// What a web page in a local browser could send gets no further than the door.
TEST_P(DemoClubServiceControl, NeedsTheTokenAndAJsonBody)
{
    const ControlCase &test = GetParam();
    const QByteArray fault = R"({"path": "/velocour/*", "status": 500})";
    // Built by hand because control() fixes the content type and the token, the two things varied
    // here.
    QUrl url = service.baseUrl();
    url.setPath(QStringLiteral("/_demo/faults"));
    QNetworkRequest request(url);
    request.setRawHeader(DemoControlGate::tokenHeader.toByteArray(),
                         test.token.value_or(service.controlToken()));
    if (!test.contentType.isEmpty()) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, test.contentType);
    }
    QNetworkAccessManager network;
    QNetworkReply *reply =
        network.sendCustomRequest(request, test.method, test.body.isNull() ? fault : test.body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), test.status);
    reply->deleteLater();

    const bool faultAdded = test.method == "POST" && test.status == 200;
    EXPECT_EQ(client->signIn(email, password).status, faultAdded ? 500 : 200);
}

// Bodies given as {} are null, so those cases send the valid fault and can fail only by token or
// content type. "[1, 2]" is valid JSON but not an object, hence 400 instead of 415.
INSTANTIATE_TEST_SUITE_P(
    Requests, DemoClubServiceControl,
    ::testing::Values(
        ControlCase{"TokenAndJson", "POST", std::nullopt, "application/json", {}, 200},
        ControlCase{
            "JsonWithCharset", "POST", std::nullopt, "application/json; charset=UTF-8", {}, 200},
        ControlCase{"NoToken", "POST", QByteArray(), "application/json", {}, 403},
        ControlCase{"WrongToken", "POST", QByteArray(32, 'a'), "application/json", {}, 403},
        ControlCase{"PlainText", "POST", std::nullopt, "text/plain", {}, 415},
        ControlCase{"FormData", "POST", std::nullopt, "application/x-www-form-urlencoded", {}, 415},
        ControlCase{"NoContentType", "POST", std::nullopt, {}, {}, 415},
        ControlCase{"NotAnObject", "POST", std::nullopt, "application/json", "[1, 2]", 400},
        ControlCase{"ClearWithoutToken", "DELETE", QByteArray(), "application/json", "{}", 403},
        ControlCase{"ClearAsPlainText", "DELETE", std::nullopt, "text/plain", "{}", 415}),
    [](const ::testing::TestParamInfo<ControlCase> &param) { return param.param.name; });
