/*
 * Checks LoggingHTTPService, which wraps another HTTPService, writes a line to the log for a
 * request and passes the answer or error on. loggedLine does the round trip: it wraps the given
 * base, sends the request through send, flushes the log and reads the last line back from a
 * temporary folder. The tests compare that line with its duration masked, and look at the outcome
 * separately to see that logging changed nothing. The static helpers label and excerpt are tested
 * on their own.
 */
#include "FakeHTTPService.h"

#include "Platform/DebugLogService.h"
#include "Services/Network/JSONReadError.h"
#include "Services/Network/LoggingHTTPService.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <variant>

namespace {

class ThrowingHTTPService final : public HTTPService
{
public:
    QCoro::Task<HTTPResponse> data(HTTPRequest, RunContext) override
    {
        // The co_return after it is never reached, but it makes this function a coroutine. Without
        // it the throw would leave data() at the call itself and not through the task that is
        // awaited.
        throw JSONReadError(QStringLiteral("odd"));
        co_return HTTPResponse{};
    }
};

HTTPRequest requestTo(const QString &url, QByteArray method = {})
{
    HTTPRequest request;
    request.url = QUrl(url);
    request.method = std::move(method);
    return request;
}

using Outcome = std::variant<HTTPResponse, QString>;

// Turns the result into a value that can be compared. The "URLError:" prefix is added only in the
// handler for that type, so it proves that the error came through with its type intact and not
// just with its text.
QCoro::Task<Outcome> send(LoggingHTTPService *service, HTTPRequest request, RunContext context)
{
    try {
        co_return co_await service->data(request, context);
    } catch (const URLError &error) {
        co_return QStringLiteral("URLError:") + error.description();
    } catch (const std::exception &error) {
        co_return QString::fromUtf8(error.what());
    }
}

class LoggingHTTP : public ::testing::Test
{
protected:
    // The one line the request left, without its time stamp.
    QString loggedLine(HTTPService &base, HTTPRequest request, Outcome *outcome = nullptr,
                       RunContext context = {})
    {
        // Built anew for the request, but writing to the fixture's log, so several calls in one
        // test would share a file.
        LoggingHTTPService service(base, log);
        const Outcome result = QCoro::waitFor(send(&service, std::move(request), context));
        if (outcome)
            *outcome = result;
        // Must come before the log is read back, so that the line just written is included.
        log.flush();
        const QStringList lines = log.combinedLog().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QString last = lines.isEmpty() ? QString() : lines.last();
        // The level is the first bracket after a blank, so the text before it is the time stamp:
        // "STAMP [INFO] [network] ..." becomes "[INFO] [network] ...". A line without such a
        // bracket is returned whole, and an empty log gives an empty text, so the comparison fails
        // visibly.
        const auto levelStart = last.indexOf(QStringLiteral(" ["));
        return levelStart < 0 ? last : last.mid(levelStart + 1);
    }

    // Sends one request to a fixed address whose label is "GET velocour /x", so that the lines
    // differ only by status and body.
    QString lineForStatus(std::optional<int> status, const QByteArray &body)
    {
        FakeHTTPService http;
        http.enqueue(HTTPResponse{status, body});
        return loggedLine(http,
                          requestTo(QStringLiteral("https://relay.ondrel.example/velocour/x")));
    }

    // Declared before the log, which takes its path from it. Members are destroyed in reverse
    // order, so the log is gone before the folder is deleted.
    QTemporaryDir home;
    DebugLogService log{home.filePath(QStringLiteral("logs"))};
};

// Durations vary, so a line is compared with its duration replaced by "D".
QString withoutDuration(QString line)
{
    // Matches only the opening bracket and a number with two decimals, so "(0.03s, limit 20s)"
    // becomes "(D, limit 20s)" and the limit remains to be compared.
    static const QRegularExpression duration(QStringLiteral("\\(\\d+\\.\\d\\ds"));
    return line.replace(duration, QStringLiteral("(D"));
}

struct LabelCase
{
    const char *name;
    HTTPRequest request;
    QString expected;
};

class LoggingLabel : public ::testing::TestWithParam<LabelCase>
{};

TEST_P(LoggingLabel, Reads)
{
    EXPECT_EQ(LoggingHTTPService::label(GetParam().request), GetParam().expected);
}

// A label is the method, a short name for the host and the path; the query is left out, as the
// first case shows with page=2. For the relay, the first path part becomes the name and is taken
// off the path, leaving "/" if nothing follows. The short name dupr goes by the host, since the
// same path on the ratings host keeps the full host name. A URL without a host shows "?" instead.
INSTANTIATE_TEST_SUITE_P(
    Network, LoggingLabel,
    ::testing::Values(
        LabelCase{"relayPathBelowThePrefix",
                  requestTo(QStringLiteral("https://relay.ondrel.example/velocour/ux/web-schedules/"
                                           "v2/schedules/classes?page=2"),
                            "GET"),
                  QStringLiteral("GET velocour /ux/web-schedules/v2/schedules/classes")},
        LabelCase{"noMethodIsGet",
                  requestTo(QStringLiteral("https://relay.ondrel.example/velocour/a")),
                  QStringLiteral("GET velocour /a")},
        LabelCase{"bareRelayPrefix",
                  requestTo(QStringLiteral("https://relay.ondrel.example/velocour"), "POST"),
                  QStringLiteral("POST velocour /")},
        LabelCase{"duprHost",
                  requestTo(QStringLiteral("https://api.dupr.example/api/dupr/search"), "POST"),
                  QStringLiteral("POST dupr /api/dupr/search")},
        LabelCase{
            "otherHostKeepsWholePath",
            requestTo(QStringLiteral("https://ratings.ondrel.example/api/dupr/search"), "POST"),
            QStringLiteral("POST ratings.ondrel.example /api/dupr/search")},
        LabelCase{"emptyPath", requestTo(QStringLiteral("https://updates.ondrel.example")),
                  QStringLiteral("GET updates.ondrel.example /")},
        LabelCase{"noHost", requestTo(QStringLiteral("file:///tmp/feed.xml")),
                  QStringLiteral("GET ? /tmp/feed.xml")},
        LabelCase{"noUrl", requestTo(QString(), "PUT"), QStringLiteral("PUT")}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

struct ExcerptCase
{
    const char *name;
    QByteArray body;
    QString expected;
};

class LoggingExcerpt : public ::testing::TestWithParam<ExcerptCase>
{};

TEST_P(LoggingExcerpt, Reads)
{
    EXPECT_EQ(LoggingHTTPService::excerpt(GetParam().body), GetParam().expected);
}

// The excerpt brings its own colon and quotes, so it can be put straight after the duration. In a
// JSON object, message comes before error and error before title; a message that is not text leads
// to the raw body, not to the next key. JSON is read at full length, so a message behind 3000
// bytes of padding is found, whereas raw text is taken from the first 2048 bytes only: 2048 blanks
// followed by "hidden" give nothing. The result stops at 160 characters, with an ellipsis to mark
// the cut.
INSTANTIATE_TEST_SUITE_P(
    Network, LoggingExcerpt,
    ::testing::Values(
        ExcerptCase{"empty", "", QString()},
        ExcerptCase{"onlyBlanksAndLineFeeds", " \n \t\n", QString()},
        ExcerptCase{"plainTextLinesJoined", " busy\nnow\t", QStringLiteral(": \"busy now\"")},
        ExcerptCase{"messageFirst", R"({"title":"t","error":"e","message":"m"})",
                    QStringLiteral(": \"m\"")},
        ExcerptCase{"errorWhenNoMessage", R"({"title":"t","error":"e"})",
                    QStringLiteral(": \"e\"")},
        ExcerptCase{"titleLast", R"({"title":"t"})", QStringLiteral(": \"t\"")},
        ExcerptCase{"nonTextMessageKeepsRawText", R"({"message":5,"error":"e"})",
                    QStringLiteral(": \"{\"message\":5,\"error\":\"e\"}\"")},
        ExcerptCase{"jsonListKeepsRawText", R"(["message"])",
                    QStringLiteral(": \"[\"message\"]\"")},
        ExcerptCase{"longTextIsCutAt160", QByteArray(200, 'a'),
                    QStringLiteral(": \"") + QString(160, QLatin1Char('a')) +
                        QStringLiteral("…\"")},
        ExcerptCase{"messageOfALongBodyIsStillFound",
                    R"({"pad":")" + QByteArray(3000, 'x') + R"(","message":"found"})",
                    QStringLiteral(": \"found\"")},
        ExcerptCase{"rawTextStopsAt2048Bytes", QByteArray(2048, ' ') + "hidden", QString()},
        ExcerptCase{"invalidUtf8IsReplaced", "\xff ok", QStringLiteral(": \"\uFFFD ok\"")}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

struct StatusCase
{
    const char *name;
    std::optional<int> status;
    QString expected;
};

// Takes the parameter through WithParamInterface because LoggingHTTP already derives from
// testing::Test; TestWithParam would bring in a second copy of that base.
class LoggingStatus : public LoggingHTTP, public ::testing::WithParamInterface<StatusCase>
{};

TEST_P(LoggingStatus, ChoosesLevelAndExcerpt)
{
    // The body is the same for each status, so the status alone decides whether its message is
    // shown.
    EXPECT_EQ(withoutDuration(lineForStatus(GetParam().status, R"({"message":"why"})")),
              GetParam().expected);
}

// The cases sit on both sides of each border: 399 is still INFO without an excerpt, 400 to 499 are
// WARN, and 500 starts ERROR. An answer without a status is logged as 0 and INFO.
INSTANTIATE_TEST_SUITE_P(
    Network, LoggingStatus,
    ::testing::Values(
        StatusCase{"ok", 200, QStringLiteral("[INFO] [network] GET velocour /x → 200 (D)")},
        StatusCase{"s399", 399, QStringLiteral("[INFO] [network] GET velocour /x → 399 (D)")},
        StatusCase{"s400", 400,
                   QStringLiteral("[WARN] [network] GET velocour /x → 400 (D): \"why\"")},
        StatusCase{"s499", 499,
                   QStringLiteral("[WARN] [network] GET velocour /x → 499 (D): \"why\"")},
        StatusCase{"s500", 500,
                   QStringLiteral("[ERROR] [network] GET velocour /x → 500 (D): \"why\"")},
        StatusCase{"s599", 599,
                   QStringLiteral("[ERROR] [network] GET velocour /x → 599 (D): \"why\"")},
        StatusCase{"notHttp", std::nullopt,
                   QStringLiteral("[INFO] [network] GET velocour /x → 0 (D)")}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

TEST_F(LoggingHTTP, HandsTheAnswerBackUnchanged)
{
    FakeHTTPService http;
    http.enqueue(FakeHTTPService::answer(503, "<html>down</html>"));
    HTTPRequest request =
        requestTo(QStringLiteral("https://relay.ondrel.example/velocour/x"), "POST");
    request.body = "{}";
    Outcome outcome;
    // The line is ignored here; a 503 is used because the logger reads the body for its excerpt
    // and must still hand it on whole.
    loggedLine(http, request, &outcome);
    ASSERT_TRUE(std::holds_alternative<HTTPResponse>(outcome));
    EXPECT_EQ(std::get<HTTPResponse>(outcome).statusCode, 503);
    EXPECT_EQ(std::get<HTTPResponse>(outcome).body, QByteArrayLiteral("<html>down</html>"));
    ASSERT_EQ(http.requests().size(), 1);
    // The wrapped service must receive the request exactly as it was given, body and method
    // included.
    EXPECT_EQ(http.requests().first(), request);
}

TEST_F(LoggingHTTP, AnErrorBodyIsRedactedBeforeItReachesTheFile)
{
    // The status has to be 400 or above, because below that no excerpt is written and the check
    // would pass without testing the redaction.
    const QString line = lineForStatus(401, R"({"message":"no account for ada@example.com"})");
    EXPECT_FALSE(line.contains(QStringLiteral("ada@example.com"))) << line.toStdString();
}

TEST_F(LoggingHTTP, TheRunIdTagsTheLine)
{
    FakeHTTPService http;
    RunContext context;
    context.runId = QStringLiteral("sync#00AF");
    const QString line =
        loggedLine(http, requestTo(QStringLiteral("https://relay.ondrel.example/velocour/x")),
                   nullptr, context);
    // The run id stands between the level and the category; without one, as in the other tests,
    // that bracket is left out.
    EXPECT_TRUE(line.startsWith(QStringLiteral("[INFO] [sync#00AF] [network] ")))
        << line.toStdString();
}

// Shares its name with a struct in the Korvel tests; the unnamed namespaces keep the two apart
// when both are linked into one program.
struct FailureCase
{
    const char *name;
    URLError error;
    QString expected;
};

class LoggingFailure : public LoggingHTTP, public ::testing::WithParamInterface<FailureCase>
{};

TEST_P(LoggingFailure, IsLoggedAndRethrown)
{
    FakeHTTPService http;
    http.enqueue(GetParam().error);
    HTTPRequest request = requestTo(QStringLiteral("https://relay.ondrel.example/velocour/x"));
    // Not a whole number of seconds on purpose: 20.9 seconds must appear as "limit 20s", so the
    // limit is cut and not rounded.
    request.timeout = std::chrono::milliseconds(20'900);
    Outcome outcome;
    EXPECT_EQ(withoutDuration(loggedLine(http, request, &outcome)), GetParam().expected);
    ASSERT_TRUE(std::holds_alternative<QString>(outcome));
    EXPECT_EQ(std::get<QString>(outcome),
              QStringLiteral("URLError:") + GetParam().error.description());
}

// A cancelled request is logged as INFO, the other failures as WARN. For the code other, the line
// carries the platform's number, here 7 for CURLE_COULDNT_CONNECT, and not the message "refused".
INSTANTIATE_TEST_SUITE_P(
    Network, LoggingFailure,
    ::testing::Values(
        FailureCase{"cancelledIsInfo", URLError::cancelled(),
                    QStringLiteral("[INFO] [network] GET velocour /x → cancelled (D, limit 20s)")},
        FailureCase{"timedOutIsAWarning", URLError::timedOut(),
                    QStringLiteral("[WARN] [network] GET velocour /x → timed out (D, limit 20s)")},
        FailureCase{
            "otherCarriesThePlatformCode",
            URLError(URLError::Code::other, CURLE_COULDNT_CONNECT, QStringLiteral("refused")),
            QStringLiteral("[WARN] [network] GET velocour /x → URLError 7 (D, limit 20s)")}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

TEST_F(LoggingHTTP, AnyOtherErrorIsNamedByItsType)
{
    ThrowingHTTPService base;
    Outcome outcome;
    const QString line = loggedLine(
        base, requestTo(QStringLiteral("https://relay.ondrel.example/velocour/x")), &outcome);
    // The request sets no timeout of its own, so the 60 seconds shown are the default of
    // HTTPRequest. The error's type name stands where a status would, and its detail "odd" stays
    // out of the line.
    EXPECT_EQ(withoutDuration(line),
              QStringLiteral("[WARN] [network] GET velocour /x → JSONReadError (D, limit 60s)"));
    EXPECT_EQ(std::get<QString>(outcome), JSONReadError(QString()).description());
}

} // namespace
