/*
 * Drives KorvelDUPRService against scripted answers, without a network. lookUp turns a player or a
 * thrown error into one Outcome value, and playerFor scripts a single answer and waits for that
 * outcome, so the tests can compare results without catching anything themselves. The tests
 * further down call the static readers unwrap, parsePlayer and rating directly on small JSON
 * texts.
 */
#include "FakeHTTPService.h"

#include "Services/Network/KorvelDUPRService.h"
#include "Services/Network/KorvelError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <variant>

namespace {

// Has no slash at its end; the service adds "/search" below this path, as the first test checks.
const QUrl base(QStringLiteral("https://ratings.ondrel.example/api/dupr"));

using Outcome = std::variant<KorvelDUPRService::Player, KorvelError, QString>;

// Takes the id by value, so the coroutine keeps its own copy while suspended. The service is only
// pointed to and must outlive the task.
QCoro::Task<Outcome> lookUp(KorvelDUPRService *service, QString id)
{
    // A named context: GCC destroys a temporary inside a co_await expression twice.
    const RunContext context;
    try {
        co_return co_await service->player(id, context);
    } catch (const KorvelError &error) {
        // Caught first, so that a KorvelError keeps its type. Whatever reaches the handler below
        // survives only as its text, which lets a test tell the two kinds apart by the variant's
        // alternative.
        co_return error;
    } catch (const std::exception &error) {
        co_return QString::fromUtf8(error.what());
    }
}

Outcome playerFor(int status, const QByteArray &body, const QString &id = QStringLiteral("K3RW9P"))
{
    FakeHTTPService http;
    http.enqueue(FakeHTTPService::answer(status, body));
    KorvelDUPRService service(http, base);
    // Blocks until the lookup has ended, so the fake and the service, both locals, are still alive
    // whenever the coroutine uses them.
    return QCoro::waitFor(lookUp(&service, id));
}

// Text that is no JSON object comes back as an array, which is empty if the text could not be
// parsed at all; a typing slip in a test's JSON therefore shows up as a wrong value, not as a
// parse error.
QJsonValue json(const char *text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

TEST(KorvelDUPRService, SendsOnlyTheSearchedIdAsAJsonPost)
{
    FakeHTTPService http;
    KorvelDUPRService service(http, base);
    // Nothing is queued, so the fake gives its default answer. The outcome is ignored, as only the
    // recorded request matters here.
    QCoro::waitFor(lookUp(&service, QStringLiteral("K3RW9P")));

    ASSERT_EQ(http.requests().size(), 1);
    const HTTPRequest &request = http.requests().first();
    EXPECT_EQ(request.url.toString(),
              QStringLiteral("https://ratings.ondrel.example/api/dupr/search"));
    EXPECT_EQ(request.method, QByteArrayLiteral("POST"));
    EXPECT_EQ(request.timeout, std::chrono::seconds(20));
    // Compared as a list, so the order of the headers counts as well.
    EXPECT_EQ(request.headers,
              (QList<HTTPRequest::Header>{
                  {QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")},
                  {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}}));
    // Both sides are parsed first, so neither key order nor spacing in the body matters, but an
    // additional or missing key does.
    EXPECT_EQ(
        QJsonDocument::fromJson(request.body).object(),
        json(R"({"query":"K3RW9P","offset":0,"limit":10,"min_rating":null,"max_rating":null})")
            .toObject());
}

struct FailureCase
{
    const char *name;
    int status;
    QByteArray body;
    KorvelError expected;
};

class KorvelFailure : public ::testing::TestWithParam<FailureCase>
{};

TEST_P(KorvelFailure, BecomesItsError)
{
    const Outcome outcome = playerFor(GetParam().status, GetParam().body);
    ASSERT_TRUE(std::holds_alternative<KorvelError>(outcome));
    // Compares the texts, so the error's kind and the detail taken from the body are checked
    // together.
    EXPECT_EQ(std::get<KorvelError>(outcome).description(), GetParam().expected.description());
}

// The 503 page shows the order of steps: the body is cut to 300 characters and trimmed afterwards.
// The line break, two blanks and two tags take 15 of them, which leaves 285 x; trimming first
// would leave 288. A detail that is text is used as it stands, blanks included, while the number 5
// is no text and the whole body is quoted. An answer of 200 whose hits are missing the player, or
// are no list, counts as not found, even with all ten places of the page filled.
INSTANTIATE_TEST_SUITE_P(
    Network, KorvelFailure,
    ::testing::Values(
        FailureCase{"okButNotJson", 200, "<html>hi</html>",
                    KorvelError::unexpectedResponse(QStringLiteral("not JSON"))},
        FailureCase{"okButEmpty", 200, "",
                    KorvelError::unexpectedResponse(QStringLiteral("not JSON"))},
        FailureCase{"notFoundWhateverTheBody", 404, R"({"detail":"nope"})",
                    KorvelError::notFound(QStringLiteral("K3RW9P"))},
        FailureCase{"rateLimitedKeepsDetailUntrimmed", 429, R"({"detail":"  slow down "})",
                    KorvelError::rateLimited(QStringLiteral("  slow down "))},
        FailureCase{"htmlErrorPageIsCutAndTrimmed", 503,
                    "\n  <html><body>" + QByteArray(400, 'x') + "</body></html>",
                    KorvelError::unavailable(QStringLiteral("<html><body>") +
                                             QString(285, QLatin1Char('x')))},
        FailureCase{"teapotWithEmptyBody", 418, "", KorvelError::http(418, QString())},
        FailureCase{"nonTextDetailFallsBackToTheBody", 400, R"({"detail":5})",
                    KorvelError::http(400, QStringLiteral(R"({"detail":5})"))},
        FailureCase{"noHitsAtAll", 200, R"({"hits":[]})",
                    KorvelError::notFound(QStringLiteral("K3RW9P"))},
        FailureCase{"hitsOfAnotherShape", 200, R"({"hits":"many"})",
                    KorvelError::notFound(QStringLiteral("K3RW9P"))},
        FailureCase{
            "tenOtherPlayers", 200,
            R"({"hits":[{"id":1,"duprId":"A1"},{"id":2,"duprId":"A2"},{"id":3,"duprId":"A3"},
                    {"id":4,"duprId":"A4"},{"id":5,"duprId":"A5"},{"id":6,"duprId":"A6"},
                    {"id":7,"duprId":"A7"},{"id":8,"duprId":"A8"},{"id":9,"duprId":"A9"},
                    {"id":10,"duprId":"A10"}]})",
            KorvelError::notFound(QStringLiteral("K3RW9P"))}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

TEST(KorvelDUPRService, JunkOfTwoMegabytesIsAnUnexpectedAnswer)
{
    QByteArray junk(2 * 1024 * 1024, '\0');
    // Fills the buffer by a fixed formula, so each run sees the same bytes: 0, then 138, then 25.
    // The widening to qint64 is needed because the last product is about 16.6 billion, far beyond
    // a 32-bit int.
    for (int i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<char>((static_cast<qint64>(i) * 7919) % 251);
    const Outcome outcome = playerFor(200, junk);
    ASSERT_TRUE(std::holds_alternative<KorvelError>(outcome));
    EXPECT_EQ(std::get<KorvelError>(outcome),
              KorvelError::unexpectedResponse(QStringLiteral("not JSON")));
}

TEST(KorvelDUPRService, TransportErrorsPassThroughUnchanged)
{
    FakeHTTPService http;
    http.enqueue(URLError::timedOut());
    KorvelDUPRService service(http, base);
    const Outcome outcome = QCoro::waitFor(lookUp(&service, QStringLiteral("K3RW9P")));
    // Holding the QString alternative means that the error was not turned into a KorvelError on
    // its way through the service.
    ASSERT_TRUE(std::holds_alternative<QString>(outcome));
    EXPECT_EQ(std::get<QString>(outcome), URLError::timedOut().description());
}

TEST(KorvelDUPRService, FindsThePlayerWhateverTheCaseAndNesting)
{
    // The hits lie four levels deep. The first belongs to someone else, and the second has the
    // right DUPR ID but no id, so it is passed over. The third matches despite its lower case and
    // the key spelled duprID. Its id 7.9 is cut to 7, and its name is joined with a blank and
    // trimmed only at the ends, which leaves two blanks inside. The null singles rating gives way
    // to the "3.9" in stats, and doubles, absent from ratings, comes from there too.
    const Outcome outcome = playerFor(200, R"({"body":{"result":{"player":{"hits":[
            {"id":"12","fullName":"Other","duprId":"ZZZZ"},
            {"noId":true,"duprId":"K3RW9P"},
            {"id":7.9,"firstName":" Ada ","lastName":"Lovelace","duprID":"k3rw9p",
             "ratings":{"singles":{"rating":null,"value":4.1}},
             "stats":{"SINGLES":"3.9","DOUBLES":" 4.25 "}}]}}}})");
    ASSERT_TRUE(std::holds_alternative<KorvelDUPRService::Player>(outcome));
    const auto player = std::get<KorvelDUPRService::Player>(outcome);
    EXPECT_EQ(player, (KorvelDUPRService::Player{7, QStringLiteral("Ada  Lovelace"),
                                                 QStringLiteral("k3rw9p"), 3.9, 4.25}));
}

TEST(KorvelDUPRService, HitsAtTheTopLevelAreFound)
{
    // unwrap returns the object that holds the hits, not the list itself, so callers still have to
    // read the key.
    const auto unwrapped = KorvelDUPRService::unwrap(json(R"({"hits":[{"id":1}]})"));
    ASSERT_TRUE(unwrapped.has_value());
    EXPECT_TRUE(unwrapped->contains(QStringLiteral("hits")));
    EXPECT_FALSE(KorvelDUPRService::unwrap(json("[1]")).has_value());
}

TEST(KorvelDUPRService, PlayerIdsAndNames)
{
    EXPECT_EQ(KorvelDUPRService::parsePlayer(json(R"({"id":"42","fullName":"  Kim\t"})"))->name,
              QStringLiteral("Kim"));
    EXPECT_EQ(KorvelDUPRService::parsePlayer(json(R"({"id":"42"})"))->id, 42);
    // A text id must be a whole number, unlike a JSON number, whose fraction is cut off as with
    // 7.9 above.
    EXPECT_FALSE(KorvelDUPRService::parsePlayer(json(R"({"id":"4.2"})")).has_value());
    EXPECT_FALSE(KorvelDUPRService::parsePlayer(json(R"({"id":true})")).has_value());
    // With one name part missing, no joining blank may be left over.
    EXPECT_EQ(KorvelDUPRService::parsePlayer(json(R"({"id":1,"lastName":"Solo"})"))->name,
              QStringLiteral("Solo"));
}

// A value of nullopt stands for a key that is absent, which is not the same as a JSON null.
struct RatingCase
{
    const char *name;
    std::optional<QJsonValue> value;
    std::optional<double> expected;
};

class KorvelRating : public ::testing::TestWithParam<RatingCase>
{};

TEST_P(KorvelRating, Reads)
{
    EXPECT_EQ(KorvelDUPRService::rating(GetParam().value), GetParam().expected);
}

// Only numbers above zero count as ratings, so 0 and -1.5 read as no rating. In an object the
// rating key decides as soon as it is present: with 3.5 it wins over the value 4, and with null it
// gives nothing instead of falling back to that 4. The value key is read only when there is no
// rating key.
INSTANTIATE_TEST_SUITE_P(
    Network, KorvelRating,
    ::testing::Values(RatingCase{"absent", std::nullopt, std::nullopt},
                      RatingCase{"number", QJsonValue(4.5), 4.5},
                      RatingCase{"zero", QJsonValue(0), std::nullopt},
                      RatingCase{"negative", QJsonValue(-1.5), std::nullopt},
                      RatingCase{"paddedText", QJsonValue(QStringLiteral(" 4.25\t")), 4.25},
                      RatingCase{"wordText", QJsonValue(QStringLiteral("four")), std::nullopt},
                      RatingCase{"nanText", QJsonValue(QStringLiteral("nan")), std::nullopt},
                      RatingCase{"objectRating", json(R"({"rating":3.5,"value":4})"), 3.5},
                      RatingCase{"objectNullRatingHidesValue", json(R"({"rating":null,"value":4})"),
                                 std::nullopt},
                      RatingCase{"objectValue", json(R"({"value":"4.0"})"), 4.0},
                      RatingCase{"boolean", QJsonValue(true), std::nullopt}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

} // namespace
