#include "Services/Network/CurlHTTPService.h"
#include "Services/Network/CurlTransfer.h"
#include "Services/Network/Redirect.h"

#include "support/FixturesFolder.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTest>

#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <variant>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// An unreadable file gives an empty array and no error here, so a missing fixture first shows up
// as a failing TLS test.
QByteArray fixture(const QString &name)
{
    QFile file(fixturesFolder() + QStringLiteral("/tls/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A self-signed certificate for 127.0.0.1, made for these tests only.
std::unique_ptr<QTcpServer> tlsServer()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate(fixture(QStringLiteral("localhost.crt"))));
    configuration.setPrivateKey(QSslKey(fixture(QStringLiteral("localhost.key")), QSsl::Rsa));
    // Returned as a plain QTcpServer so that the test servers can hold either kind; localUrl()
    // finds the real type again with a cast.
    auto server = std::make_unique<QSslServer>();
    server->setSslConfiguration(configuration);
    return server;
}

// The address of a path on a test server listening on 127.0.0.1.
QUrl localUrl(const QTcpServer &server, const QString &path)
{
    // The scheme follows the server's runtime type, so the same test code gets an https address as
    // soon as it is handed a server from tlsServer().
    const QString scheme = qobject_cast<const QSslServer *>(&server) ? QStringLiteral("https")
                                                                     : QStringLiteral("http");
    return QUrl(scheme + QStringLiteral("://127.0.0.1:") + QString::number(server.serverPort()) +
                path);
}

// A bare HTTP/1.1 listener on 127.0.0.1 that keeps the raw request it got and sends the parts
// of its answer a given time apart. No parts keep the connection open without answering.
class RawHttpServer
{
public:
    // Sends the whole reply as one part and then closes. An empty reply is dropped by the main
    // constructor, which leaves a server that never answers.
    explicit RawHttpServer(QByteArray reply, std::unique_ptr<QTcpServer> server = nullptr)
        : RawHttpServer(QList<QByteArray>{std::move(reply)}, 0, std::move(server))
    {}
    RawHttpServer(QList<QByteArray> parts, int millisecondsApart,
                  std::unique_ptr<QTcpServer> server = nullptr)
        : m_parts(std::move(parts))
        , m_apart(millisecondsApart)
        , m_server(server ? std::move(server) : std::make_unique<QTcpServer>())
    {
        // An empty part would write nothing yet still count as a step, and as the last one it
        // would delay the close.
        m_parts.removeAll(QByteArray());
        // A QSslServer queues a connection only after its TLS handshake is done, and this signal
        // is raised at that point. A client that rejects the certificate therefore leaves
        // received() empty.
        QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, [this] {
            while (m_server->hasPendingConnections())
                accept(m_server->nextPendingConnection());
        });
        // Port 0 lets the system choose a free port, so servers in one test or in parallel runs do
        // not collide. The address can be asked for only after this call.
        m_server->listen(QHostAddress::LocalHost, 0);
    }

    QUrl url(const QString &path) const { return localUrl(*m_server, path); }
    QByteArray received() const { return m_received; }

private:
    void accept(QTcpSocket *socket)
    {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            m_received += socket->readAll();
            // The answer starts once the headers are complete, without waiting for a body; later
            // reads still add to m_received. The flag makes this server answer one request in its
            // lifetime, so a test that sends again needs a new server.
            if (m_received.contains("\r\n\r\n") && !m_answered) {
                m_answered = true;
                sendFrom(socket, 0);
            }
        });
    }

    // Writes one part and schedules the next through a timer instead of sleeping, because the
    // client needs the same event loop to read what was sent.
    void sendFrom(QTcpSocket *socket, qsizetype part)
    {
        // Reached with part 0 only when there are no parts at all; the connection then stays open
        // in silence, as the time-out and cancel tests need.
        if (part >= m_parts.size())
            return;
        socket->write(m_parts[part]);
        if (part + 1 == m_parts.size()) {
            // Closing after the last part is what ends a reply without Content-Length. Qt sends
            // the data still waiting before it closes the connection.
            socket->disconnectFromHost();
            return;
        }
        // The socket is the timer's context object, so a step still pending is dropped if the
        // socket is destroyed first.
        QTimer::singleShot(m_apart, socket, [this, socket, part] { sendFrom(socket, part + 1); });
    }

    QList<QByteArray> m_parts;
    int m_apart;
    std::unique_ptr<QTcpServer> m_server;
    QByteArray m_received;
    // Belongs to the server as a whole, not to one connection.
    bool m_answered = false;
};

using Outcome = std::variant<HTTPResponse, URLError>;

// The service under test, one for the whole program as the application holds one: its
// connection cache and trusted authorities carry from one request to the next.
CurlHTTPService &curl()
{
    static CurlHTTPService service;
    return service;
}

class CurlHTTP : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The service outlives the test, so a certificate trusted in one test would otherwise let
        // a later one pass or fail for the wrong reason.
        curl().setTrustedAuthorities({});
        // No event loop runs between tests, so objects waiting in deleteLater() are deleted here
        // and do not linger into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// Takes its arguments by value because a coroutine can outlive the call that started it; the
// copies live in its frame, where references could dangle.
QCoro::Task<Outcome> send(HTTPRequest request, RunContext context)
{
    try {
        co_return co_await curl().data(request, context);
    } catch (const URLError &error) {
        // Only URLError becomes a value. Another exception type would pass through and fail the
        // test.
        co_return error;
    }
}

// Blocks the test but keeps events running, which the servers on this same thread need in order to
// accept, read and reply.
Outcome sendNow(const HTTPRequest &request, const RunContext &context = {})
{
    return QCoro::waitFor(send(request, context));
}

// Content-Length is computed from the body, and "Connection: close" matches servers that hang up
// after their answer.
QByteArray httpReply(const QByteArray &statusLine, const QByteArray &body)
{
    return "HTTP/1.1 " + statusLine + "\r\nContent-Type: application/json\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

HTTPRequest requestTo(const QUrl &url)
{
    HTTPRequest request;
    request.url = url;
    return request;
}

TEST_F(CurlHTTP, SendsMethodHeadersInOrderAndBody)
{
    RawHttpServer server(httpReply("200 OK", R"({"ok":true})"));
    HTTPRequest request = requestTo(server.url(QStringLiteral("/velocour/auth/v2/login")));
    request.method = QByteArrayLiteral("POST");
    request.headers = {
        {QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")},
        {QByteArrayLiteral("X-TIMESTAMP"), QByteArrayLiteral("2025-01-01T00:00:00.000Z")},
        {QByteArrayLiteral("Origin"), QByteArrayLiteral("https://members.velocour.example")}};
    request.body = QByteArrayLiteral(R"({"username":"a"})");

    const Outcome outcome = sendNow(request);
    ASSERT_TRUE(std::holds_alternative<HTTPResponse>(outcome));
    EXPECT_EQ(std::get<HTTPResponse>(outcome).statusCode, 200);
    EXPECT_EQ(std::get<HTTPResponse>(outcome).body, QByteArrayLiteral(R"({"ok":true})"));

    const QByteArray received = server.received();
    EXPECT_TRUE(received.startsWith("POST /velocour/auth/v2/login HTTP/1.1\r\n"));
    const auto accept = received.indexOf("Accept: application/json");
    const auto timestamp = received.indexOf("X-TIMESTAMP: ");
    const auto origin = received.indexOf("Origin: ");
    // indexOf() gives -1 for a missing header. The first comparison rules that out for Accept, and
    // the chain then rules it out for the other two while it checks their order.
    EXPECT_TRUE(accept > 0 && accept < timestamp && timestamp < origin);
    // Expect would ask for an interim "100 Continue" answer, which this server does not send, so
    // the client could stall before sending its body.
    EXPECT_FALSE(received.contains("Expect:"));
    EXPECT_TRUE(received.endsWith(R"({"username":"a"})"));
}

TEST_F(CurlHTTP, OtherMethodsCarryTheirBody)
{
    struct Case
    {
        QByteArray method;
        QByteArray body;
        QByteArray requestLine;
    };
    const Case cases[] = {
        {"GET", {}, "GET /x HTTP/1.1\r\n"},
        {"DELETE", {}, "DELETE /x HTTP/1.1\r\n"},
        {"PUT", R"({"seat":1})", "PUT /x HTTP/1.1\r\n"},
        {"PATCH", R"({"seat":2})", "PATCH /x HTTP/1.1\r\n"},
    };
    for (const Case &test : cases) {
        RawHttpServer server(httpReply("200 OK", "{}"));
        HTTPRequest request = requestTo(server.url(QStringLiteral("/x")));
        request.method = test.method;
        request.body = test.body;
        ASSERT_TRUE(std::holds_alternative<HTTPResponse>(sendNow(request))) << test.method.data();
        EXPECT_TRUE(server.received().startsWith(test.requestLine)) << test.method.data();
        // The blank line is part of the comparison, so the body must follow the headers exactly.
        // For GET and DELETE it means that nothing at all comes after them.
        EXPECT_TRUE(server.received().endsWith(QByteArray("\r\n\r\n" + test.body)))
            << test.method.data();
    }
}

TEST_F(CurlHTTP, AnswersAreReadWhole)
{
    struct Case
    {
        const char *name;
        QByteArray reply;
        int status;
        QByteArray body;
    };
    // A 503 is still a response, not an error, and its page is kept. The chunked row joins 4 bytes
    // and 3 bytes into the 7 bytes of {"a":1}. The third row has no length, so its body ends where
    // the connection does.
    const Case cases[] = {
        {"errorStatusIsAnAnswer", httpReply("503 Service Unavailable", "<html>down</html>"), 503,
         "<html>down</html>"},
        {"chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
         "4\r\n{\"a\"\r\n3\r\n:1}\r\n0\r\n\r\n",
         200, R"({"a":1})"},
        {"untilClosed", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n[1,2]", 200, "[1,2]"},
        {"noContent", "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n", 204, ""},
    };
    for (const Case &test : cases) {
        RawHttpServer server(test.reply);
        const Outcome outcome = sendNow(requestTo(server.url(QStringLiteral("/x"))));
        ASSERT_TRUE(std::holds_alternative<HTTPResponse>(outcome)) << test.name;
        EXPECT_EQ(std::get<HTTPResponse>(outcome).statusCode, test.status) << test.name;
        EXPECT_EQ(std::get<HTTPResponse>(outcome).body, test.body) << test.name;
    }
}

TEST_F(CurlHTTP, AnAnswerPastItsSizeLimitFailsClearly)
{
    struct Case
    {
        const char *name;
        QByteArray reply;
    };
    // 64 KiB is four times the first limit of 16 KiB and exactly equal to the second one set
    // below.
    const QByteArray body(64 * 1024, 'x');
    // Without Content-Length the limit is found while reading.
    const Case cases[] = {
        {"announced", httpReply("200 OK", body)},
        {"streamed", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body},
    };
    for (const Case &test : cases) {
        RawHttpServer server(test.reply);
        HTTPRequest request = requestTo(server.url(QStringLiteral("/big")));
        request.maxResponseBytes = 16 * 1024;
        const Outcome outcome = sendNow(request);
        ASSERT_TRUE(std::holds_alternative<URLError>(outcome)) << test.name;
        EXPECT_TRUE(std::get<URLError>(outcome).isTooLarge()) << test.name;
        // The message gives the limit and not the answer's size: 16384 / 1048576 = 0.015625, shown
        // as 0.0156 MB. The wording is the same whether the size was announced or found while
        // reading.
        EXPECT_EQ(std::get<URLError>(outcome).description(),
                  QStringLiteral("The answer is larger than 0.0156 MB; it was not read."))
            << test.name;

        // The limit is inclusive: 65536 bytes pass with a limit of 65536. A second server is
        // needed because the first has already given its one answer.
        request.maxResponseBytes = body.size();
        RawHttpServer exact(test.reply);
        request.url = exact.url(QStringLiteral("/big"));
        const Outcome fits = sendNow(request);
        ASSERT_TRUE(std::holds_alternative<HTTPResponse>(fits)) << test.name;
        EXPECT_EQ(std::get<HTTPResponse>(fits).body.size(), body.size());
    }
    // The default is 32 MiB, that is 33554432 bytes.
    EXPECT_EQ(HTTPRequest().maxResponseBytes, 32 * 1024 * 1024);
}

TEST_F(CurlHTTP, TheTimeOutIsIdleTimeNotTheWholeTransfer)
{
    // With no parts the server accepts the request and stays silent, so only the client's own
    // time-out can end it.
    RawHttpServer silent(QList<QByteArray>{}, 0);
    HTTPRequest request = requestTo(silent.url(QStringLiteral("/slow")));
    request.timeout = std::chrono::milliseconds(200);
    const Outcome outcome = sendNow(request);
    ASSERT_TRUE(std::holds_alternative<URLError>(outcome));
    EXPECT_EQ(std::get<URLError>(outcome).code(), URLError::Code::timedOut);

    // Six parts 120 ms apart: 600 ms in all, never 300 ms without a byte.
    RawHttpServer trickling(
        {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", "a", "b", "c", "d", "e"}, 120);
    request.url = trickling.url(QStringLiteral("/slow"));
    // The whole answer takes twice this time-out but each gap is well under it, so a limit on the
    // total time would fail here while an idle limit passes.
    request.timeout = std::chrono::milliseconds(300);
    const Outcome slow = sendNow(request);
    ASSERT_TRUE(std::holds_alternative<HTTPResponse>(slow));
    EXPECT_EQ(std::get<HTTPResponse>(slow).body, QByteArrayLiteral("abcde"));
}

// An answer announcing a million bytes that come a byte at a time: the request ends at its
// deadline, or at its minimum speed, whichever comes first, and names the host.
struct TrickleCase
{
    const char *name;
    int millisecondsApart;
    std::chrono::milliseconds timeout;
    // The limit on the whole request. When it is absent, the request is left without an explicit
    // deadline so that the speed limit is what ends it.
    std::optional<std::chrono::milliseconds> deadline;
    // The text after the host name; it tells the two limits apart, since both give the same
    // timedOut code.
    const char *message;
};

// Deriving from CurlHTTP keeps its clean-up after each parameter.
class CurlHTTPTrickle : public CurlHTTP, public ::testing::WithParamInterface<TrickleCase>
{};

TEST_P(CurlHTTPTrickle, EndsWithATimeOutNamingTheHost)
{
    const TrickleCase &test = GetParam();
    QList<QByteArray> parts{"HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n"};
    // One hundred single bytes last 100 s at 1000 ms apart and 20 s at 200 ms, far longer than the
    // limits tested, so the server never finishes first.
    for (int byte = 0; byte < 100; ++byte)
        parts.append(QByteArrayLiteral("x"));
    RawHttpServer trickling(parts, test.millisecondsApart);
    HTTPRequest request = requestTo(trickling.url(QStringLiteral("/schedule")));
    request.timeout = test.timeout;
    request.deadline = test.deadline;

    const Outcome outcome = sendNow(request);

    ASSERT_TRUE(std::holds_alternative<URLError>(outcome));
    const URLError &error = std::get<URLError>(outcome);
    EXPECT_EQ(error.code(), URLError::Code::timedOut);
    EXPECT_EQ(error.description(), QStringLiteral("127.0.0.1 ") + QLatin1String(test.message));
}

// In the Deadline row bytes arrive each second, so the 30 s time-out stays out of play and the
// request stops at 1.5 s. In the MinimumSpeed row a byte comes every 200 ms, so the connection is
// never idle for the whole second; about 5 bytes a second is simply too slow.
INSTANTIATE_TEST_SUITE_P(
    Limits, CurlHTTPTrickle,
    ::testing::Values(TrickleCase{"Deadline", 1000, std::chrono::seconds(30),
                                  std::chrono::milliseconds(1500),
                                  "did not finish its answer in time; the request was stopped."},
                      TrickleCase{"MinimumSpeed", 200, std::chrono::seconds(1), std::nullopt,
                                  "sent its answer too slowly; the request was stopped."}),
    [](const ::testing::TestParamInfo<TrickleCase> &param) { return param.param.name; });

// Without an explicit deadline, the time-out is extended by the time the largest allowed answer
// may take: 4 MiB at 64 KiB a second is 64 s, added to the 60 s. An explicit deadline replaces
// that sum, even when it is shorter than the time-out, as 5 s is here.
TEST(HTTPRequestDeadline, FitsTheLargestAnswerAtASlowConnectionsPace)
{
    HTTPRequest request;
    request.timeout = std::chrono::seconds(60);
    request.maxResponseBytes = 4 * 1024 * 1024;
    EXPECT_EQ(request.overallDeadline(), std::chrono::seconds(60 + 64));
    request.deadline = std::chrono::seconds(5);
    EXPECT_EQ(request.overallDeadline(), std::chrono::seconds(5));
}

TEST_F(CurlHTTP, CancellingTheRunAbortsTheTransfer)
{
    RawHttpServer server(QList<QByteArray>{}, 0);
    RunContext context;
    // The lambda holds a copy of the token, and cancelling that copy has to reach the run whose
    // context it came from. The 50 ms delay lets the transfer start first, which sets this test
    // apart from the next one.
    QTimer::singleShot(50, [token = context.cancellation] { token.cancel(); });
    const Outcome outcome = sendNow(requestTo(server.url(QStringLiteral("/slow"))), context);
    ASSERT_TRUE(std::holds_alternative<URLError>(outcome));
    EXPECT_EQ(std::get<URLError>(outcome).code(), URLError::Code::cancelled);
}

TEST_F(CurlHTTP, AnAlreadyCancelledRunSendsNothing)
{
    RawHttpServer server(httpReply("200 OK", "{}"));
    RunContext context;
    context.cancellation.cancel();
    const Outcome outcome = sendNow(requestTo(server.url(QStringLiteral("/x"))), context);
    ASSERT_TRUE(std::holds_alternative<URLError>(outcome));
    EXPECT_EQ(std::get<URLError>(outcome).code(), URLError::Code::cancelled);
    // The server can notice a connection only while events run. Without this wait the check below
    // would pass even if a request had gone out.
    QTest::qWait(50);
    EXPECT_TRUE(server.received().isEmpty());
}

TEST_F(CurlHTTP, AHeaderThatWouldAddHeadersIsRefusedUnsent)
{
    // The rows break the header with CRLF, a bare LF, a NUL byte, a CRLF in the name, and an empty
    // name. The NUL row passes its length, 5 + 1 + 7 = 13, because a plain literal would be cut at
    // the NUL and become a harmless "token".
    const QList<HTTPRequest::Header> headers = {
        {"X-VCF-JWE", "token\r\nX-Admin: yes"},
        {"X-VCF-JWE", "token\nX-Admin: yes"},
        {"X-VCF-JWE", QByteArray("token\0X-Admin", 13)},
        {"X-Admin: yes\r\nX-VCF-JWE", "token"},
        {"", "token"},
    };
    for (const HTTPRequest::Header &header : headers) {
        RawHttpServer server(httpReply("200 OK", "{}"));
        HTTPRequest request = requestTo(server.url(QStringLiteral("/x")));
        request.headers = {header};
        const Outcome outcome = sendNow(request);
        ASSERT_TRUE(std::holds_alternative<URLError>(outcome)) << header.first.data();
        EXPECT_EQ(std::get<URLError>(outcome).code(), URLError::Code::other);
        // Gives the server time to see a request that should not exist, so that the empty result
        // means something.
        QTest::qWait(20);
        EXPECT_TRUE(server.received().isEmpty()) << header.first.data();
    }
}

// Answers every request on a connection with {} and keeps the connection open.
class KeepAliveServer
{
public:
    KeepAliveServer()
    {
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++m_connections;
                // Each connection has its own buffer, since a request may arrive in pieces and
                // pieces from different connections must not mix. The lambda owns it, so it goes
                // away with the connection to the socket's signal.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer] {
                    *buffer += socket->readAll();
                    // One read can hold more than one request, so each complete head is cut off
                    // and answered in turn. Bodies are not parsed, so this server suits only
                    // requests without one.
                    while (buffer->contains("\r\n\r\n")) {
                        buffer->remove(0, buffer->indexOf("\r\n\r\n") + 4);
                        // The length of 2 tells the client where the answer ends without a close,
                        // which is what makes the connection reusable.
                        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
                    }
                });
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    // A constructor cannot use ASSERT, so tests check this before sending anything; otherwise a
    // failed listen would look like a fault of the client.
    bool isListening() const { return m_server.isListening(); }
    int connections() const { return m_connections; }
    QUrl url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:") + QString::number(m_server.serverPort()) +
                    QStringLiteral("/x"));
    }

private:
    QTcpServer m_server;
    int m_connections = 0;
};

TEST_F(CurlHTTP, ManyRequestsShareFewConnections)
{
    // Each answer keeps its connection; twelve requests at once need at most six of them.
    KeepAliveServer server;
    ASSERT_TRUE(server.isListening());
    // The second round finds connections already open and should reuse them: 24 requests in all,
    // still within the limit of six.
    for (int round = 0; round < 2; ++round) {
        // QCoro tasks start when they are created, so all twelve requests are under way before the
        // first wait below. They can be moved but not copied, hence the std::move there.
        std::vector<QCoro::Task<Outcome>> tasks;
        for (int index = 0; index < 12; ++index)
            tasks.push_back(send(requestTo(server.url()), RunContext{}));
        for (QCoro::Task<Outcome> &task : tasks)
            EXPECT_TRUE(std::holds_alternative<HTTPResponse>(QCoro::waitFor(std::move(task))));
    }
    EXPECT_LE(server.connections(), 6);
}

// Requests that each fail at once, each started where the one before ends.
QCoro::Task<QList<URLError>> failOneAfterAnother(int count, std::shared_ptr<int> failed,
                                                 std::shared_ptr<int> failedBeforeOtherWork)
{
    QList<URLError> errors;
    for (int index = 0; index < count; ++index) {
        // A scheme the service refuses makes the request fail without any network wait, which
        // gives the loop no natural pause between requests.
        const HTTPRequest request = requestTo(QUrl(QStringLiteral("ftp://127.0.0.1/x")));
        const RunContext context;
        const Outcome outcome = co_await send(request, context);
        if (const auto *error = std::get_if<URLError>(&outcome))
            errors.append(*error);
        ++*failed;
        // Queued after the first failure only. When the loop gets round to this timer it records
        // how many requests had failed by then. The counters are shared pointers because the timer
        // may fire after the coroutine has ended.
        if (index == 0)
            QTimer::singleShot(
                0, [failed, failedBeforeOtherWork] { *failedBeforeOtherWork = *failed; });
    }
    co_return errors;
}

// A request that follows one just ended goes out in the same pass of the event loop; a chain of
// them that never waits for the network must still let the loop's other work in.
TEST_F(CurlHTTP, RequestsThatFailAtOnceDoNotHoldTheEventLoop)
{
    constexpr int count = 40;
    auto failed = std::make_shared<int>(0);
    // Starts at -1 so that a timer that never ran can be told from one that ran.
    auto failedBeforeOtherWork = std::make_shared<int>(-1);
    const QList<URLError> errors =
        QCoro::waitFor(failOneAfterAnother(count, failed, failedBeforeOtherWork));
    ASSERT_EQ(errors.size(), count);
    for (const URLError &error : errors)
        EXPECT_EQ(error.platformCode(), CURLE_UNSUPPORTED_PROTOCOL);
    // The timer must have run during the chain. A value of 40 would mean that all the requests
    // went through before the loop did anything else.
    EXPECT_GT(*failedBeforeOtherWork, 0);
    EXPECT_LT(*failedBeforeOtherWork, count);
}

QCoro::Task<> sendThenQuit(HTTPRequest request, std::shared_ptr<std::optional<Outcome>> outcome,
                           QPointer<QEventLoop> loop)
{
    const RunContext context;
    *outcome = co_await send(request, context);
    // The inner loop may have been left through its 5 s guard and destroyed before this request
    // ended; the QPointer is then null.
    if (loop)
        loop->quit();
}

// Goes on where its first answer came in and runs an event loop there, as a modal dialog would,
// until a second request ends.
QCoro::Task<std::optional<Outcome>> answerThenWaitInAnInnerLoop(QUrl url)
{
    const HTTPRequest request = requestTo(url);
    const RunContext context;
    // The code below continues from inside the delivery of this answer, so the service's own
    // handling may still be on the stack when the inner loop starts.
    co_await send(request, context);
    // Shared because the second request can finish after the guard has ended this function, and it
    // then still needs somewhere to write.
    auto outcome = std::make_shared<std::optional<Outcome>>();
    QEventLoop inner;
    // Keeps a request that never goes out from hanging the whole test run; the outcome then stays
    // empty, which the test reports.
    QTimer::singleShot(5000, &inner, &QEventLoop::quit);
    const QCoro::Task<> second = sendThenQuit(request, outcome, &inner);
    inner.exec();
    co_return *outcome;
}

TEST_F(CurlHTTP, ARequestStartedInAnEventLoopRunWhereAnAnswerCameInGoesOut)
{
    KeepAliveServer server;
    ASSERT_TRUE(server.isListening());
    const std::optional<Outcome> outcome =
        QCoro::waitFor(answerThenWaitInAnInnerLoop(server.url()));
    ASSERT_TRUE(outcome.has_value()) << "the second request never went out";
    EXPECT_TRUE(std::holds_alternative<HTTPResponse>(*outcome));
}

TEST_F(CurlHTTP, RefusedConnectionIsATransportError)
{
    // Listening briefly reserves a port number that is free, and closing makes sure that nothing
    // answers there, so the connection is refused at once.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    const Outcome outcome = sendNow(requestTo(
        QUrl(QStringLiteral("http://127.0.0.1:") + QString::number(port) + QStringLiteral("/"))));
    ASSERT_TRUE(std::holds_alternative<URLError>(outcome));
    EXPECT_EQ(std::get<URLError>(outcome).code(), URLError::Code::other);
    EXPECT_EQ(std::get<URLError>(outcome).platformCode(), CURLE_COULDNT_CONNECT);
}

TEST_F(CurlHTTP, APeerHangingUpDuringTheBodyFailsTheRequestNotTheProgram)
{
    QTcpServer server;
    QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, [&server] {
        // abort() drops the connection without reading, so the client is cut off in the middle of
        // its upload.
        while (server.hasPendingConnections())
            server.nextPendingConnection()->abort();
    });
    server.listen(QHostAddress::LocalHost, 0);
    HTTPRequest request =
        requestTo(QUrl(QStringLiteral("http://127.0.0.1:") + QString::number(server.serverPort()) +
                       QStringLiteral("/upload")));
    request.method = QByteArrayLiteral("POST");
    // 16 MiB is meant to exceed what the socket buffers take in, so the client is still writing
    // when the peer is gone. On POSIX such a write can raise SIGPIPE, which by default ends the
    // process; the test needs an ordinary error instead.
    request.body = QByteArray(16 * 1024 * 1024, 'x');
    const Outcome outcome = sendNow(request);
    ASSERT_TRUE(std::holds_alternative<URLError>(outcome));
    EXPECT_EQ(std::get<URLError>(outcome).code(), URLError::Code::other);
}

TEST_F(CurlHTTP, OnlyATrustedCertificateCarriesTheRequest)
{
    {
        RawHttpServer server(httpReply("200 OK", "{}"), tlsServer());
        HTTPRequest request = requestTo(server.url(QStringLiteral("/velocour/auth/v2/login")));
        request.timeout = std::chrono::seconds(10);
        const Outcome outcome = sendNow(request);
        ASSERT_TRUE(std::holds_alternative<URLError>(outcome));
        EXPECT_EQ(std::get<URLError>(outcome).platformCode(), CURLE_PEER_FAILED_VERIFICATION);
        // The refusal comes before any HTTP is sent, so the path, headers and body have not left
        // the client.
        EXPECT_TRUE(server.received().isEmpty());
    }
    // The certificate is self-signed, so it acts as its own authority. The same kind of request
    // that failed above now has to succeed, which shows that trust was the only obstacle.
    curl().setTrustedAuthorities(fixture(QStringLiteral("localhost.crt")));
    RawHttpServer server(httpReply("200 OK", R"({"ok":true})"), tlsServer());
    HTTPRequest request = requestTo(server.url(QStringLiteral("/velocour/auth/v2/login")));
    request.timeout = std::chrono::seconds(10);
    const Outcome outcome = sendNow(request);
    ASSERT_TRUE(std::holds_alternative<HTTPResponse>(outcome));
    EXPECT_EQ(std::get<HTTPResponse>(outcome).body, QByteArrayLiteral(R"({"ok":true})"));
}

// Transfers reuse curl's handles: nothing of one request may reach the next.
TEST_F(CurlHTTP, ARequestCarriesNothingOfTheOneBefore)
{
    // Three requests run in turn: a trusted PUT with a body and a token, the same kind of server
    // with the trust withdrawn, and a plain GET. Each step would show a different leftover: the
    // authorities in the second, and the method, body and headers in the third.
    curl().setTrustedAuthorities(fixture(QStringLiteral("localhost.crt")));
    {
        RawHttpServer server(httpReply("200 OK", "{}"), tlsServer());
        HTTPRequest request = requestTo(server.url(QStringLiteral("/first")));
        request.method = QByteArrayLiteral("PUT");
        request.body = QByteArrayLiteral(R"({"seat":1})");
        request.headers = {{QByteArrayLiteral("X-VCF-JWE"), QByteArrayLiteral("token")}};
        request.timeout = std::chrono::seconds(10);
        ASSERT_TRUE(std::holds_alternative<HTTPResponse>(sendNow(request)));
    }
    // Trust has to be withdrawn for the next transfer as well, even if that transfer gets a handle
    // that was set up with the certificate.
    curl().setTrustedAuthorities({});
    {
        RawHttpServer server(httpReply("200 OK", "{}"), tlsServer());
        HTTPRequest request = requestTo(server.url(QStringLiteral("/second")));
        request.timeout = std::chrono::seconds(10);
        const Outcome outcome = sendNow(request);
        ASSERT_TRUE(std::holds_alternative<URLError>(outcome));
        EXPECT_EQ(std::get<URLError>(outcome).platformCode(), CURLE_PEER_FAILED_VERIFICATION);
    }
    RawHttpServer server(httpReply("200 OK", "{}"));
    ASSERT_TRUE(
        std::holds_alternative<HTTPResponse>(sendNow(requestTo(server.url(QStringLiteral("/x"))))));
    const QByteArray received = server.received();
    EXPECT_TRUE(received.startsWith("GET /x HTTP/1.1\r\n"));
    // The request ends with its headers, so the body of the earlier PUT was not sent again.
    EXPECT_TRUE(received.endsWith("\r\n\r\n"));
    EXPECT_FALSE(received.contains("X-VCF-JWE"));
    EXPECT_FALSE(received.contains("Content-Length"));
}

// Answers its n-th request with its n-th reply, one request per connection, and keeps the
// requests it got, bodies included.
class ScriptedHttpServer
{
public:
    explicit ScriptedHttpServer(std::unique_ptr<QTcpServer> server = nullptr)
        : m_server(server ? std::move(server) : std::make_unique<QTcpServer>())
    {
        QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, [this] {
            while (QTcpSocket *socket = m_server->nextPendingConnection())
                accept(socket);
        });
        m_server->listen(QHostAddress::LocalHost, 0);
    }
    // Asserted by the tests because a failed listen in the constructor is otherwise silent.
    bool isListening() const { return m_server->isListening(); }
    QUrl url(const QString &path) const { return localUrl(*m_server, path); }
    // Replies are used in the order they are added, so a test queues them before it sends.
    void reply(QByteArray answer) { m_replies.append(std::move(answer)); }
    const QList<QByteArray> &requests() const { return m_requests; }

private:
    // Tells whether the headers and the announced body have all arrived, so that requests() holds
    // complete requests even when a body comes in a later read.
    static bool isWhole(const QByteArray &request)
    {
        const qsizetype end = request.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        // Header names may be written in any case, so the search runs on a lower-case copy; the
        // stored request keeps its spelling.
        const QByteArray head = request.left(end).toLower();
        const qsizetype length = head.indexOf("content-length: ");
        // 16 is the length of "content-length: ". With "content-length: 10\r", the '\r' lies 18
        // past the start, so 18 - 16 = 2 digits are read, giving 10. Without the header the body
        // counts as empty.
        const qsizetype bodySize =
            length < 0 ? 0
                       : head.mid(length + 16, head.indexOf('\r', length) - length - 16).toInt();
        // The 4 is the blank line itself, which indexOf() leaves out of the head.
        return request.size() >= end + 4 + bodySize;
    }

    void accept(QTcpSocket *socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            if (!isWhole(*buffer))
                return;
            // Added before the reply is chosen, so the list's size is the number of this request:
            // the first makes it 1 and gets reply 0. The count runs across all connections, which
            // is how a redirect's second request gets the second reply.
            m_requests.append(*buffer);
            // A request beyond the script gets a 500, so an unexpected extra hop ends in a visible
            // status and not in a hang.
            socket->write(m_requests.size() <= m_replies.size()
                              ? m_replies[m_requests.size() - 1]
                              : httpReply("500 Internal Server Error", "{}"));
            socket->disconnectFromHost();
        });
    }

    std::unique_ptr<QTcpServer> m_server;
    QList<QByteArray> m_replies;
    QList<QByteArray> m_requests;
};

// The location is written as given, so a test can pass a bare path or a full address.
QByteArray redirectTo(const QByteArray &statusLine, const QByteArray &location)
{
    return "HTTP/1.1 " + statusLine + "\r\nLocation: " + location +
           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

// Mixes headers with different fates on a redirect: Accept may go anywhere, Content-Type belongs
// to the body, and the last two both carry the text "member-token", so one search finds either of
// them.
HTTPRequest signedInPost(const QUrl &url)
{
    HTTPRequest request = requestTo(url);
    request.method = QByteArrayLiteral("POST");
    request.body = QByteArrayLiteral(R"({"seat":1})");
    request.headers = {{"Accept", "application/json"},
                       {"Content-Type", "application/json"},
                       {"X-VCF-JWE", "member-token"},
                       {"Authorization", "Bearer member-token"}};
    return request;
}

TEST_F(CurlHTTP, ARedirectWithinTheOriginIsFollowedWithTheWholeRequest)
{
    ScriptedHttpServer server;
    ASSERT_TRUE(server.isListening());
    // A 307 keeps the method and body. The location is only a path, so it is resolved against the
    // first address and the origin stays the same; the tokens may therefore go along.
    server.reply(redirectTo("307 Temporary Redirect", "/second?step=2"));
    server.reply(httpReply("200 OK", R"({"ok":true})"));

    const Outcome outcome = sendNow(signedInPost(server.url(QStringLiteral("/first"))));
    ASSERT_TRUE(std::holds_alternative<HTTPResponse>(outcome));
    EXPECT_EQ(std::get<HTTPResponse>(outcome).statusCode, 200);
    EXPECT_EQ(std::get<HTTPResponse>(outcome).body, QByteArrayLiteral(R"({"ok":true})"));
    ASSERT_EQ(server.requests().size(), 2);
    const QByteArray second = server.requests()[1];
    EXPECT_TRUE(second.startsWith("POST /second?step=2 HTTP/1.1\r\n"));
    EXPECT_TRUE(second.contains("X-VCF-JWE: member-token\r\n"));
    EXPECT_TRUE(second.contains("Authorization: Bearer member-token\r\n"));
    EXPECT_TRUE(second.endsWith(R"({"seat":1})"));
}

TEST_F(CurlHTTP, ARedirectToAnotherOriginLeavesTheTokensBehind)
{
    ScriptedHttpServer elsewhere;
    ScriptedHttpServer server;
    ASSERT_TRUE(elsewhere.isListening() && server.isListening());
    // A 303 asks for a GET without a body, so this redirect can be followed to another origin. The
    // different port is enough to make it one.
    server.reply(
        redirectTo("303 See Other", elsewhere.url(QStringLiteral("/landing")).toEncoded()));
    elsewhere.reply(httpReply("200 OK", "{}"));

    const Outcome outcome = sendNow(signedInPost(server.url(QStringLiteral("/first"))));
    ASSERT_TRUE(std::holds_alternative<HTTPResponse>(outcome));
    EXPECT_EQ(std::get<HTTPResponse>(outcome).statusCode, 200);
    ASSERT_EQ(elsewhere.requests().size(), 1);
    const QByteArray landing = elsewhere.requests().first();
    EXPECT_TRUE(landing.startsWith("GET /landing HTTP/1.1\r\n"));
    EXPECT_TRUE(landing.contains("Accept: application/json\r\n"));
    // Covers both X-VCF-JWE and Authorization, since each holds this text.
    EXPECT_FALSE(landing.contains("member-token"));
    // The body was dropped with the change to GET, so the header that describes it has to go too.
    EXPECT_FALSE(landing.contains("Content-Type"));
    EXPECT_TRUE(landing.endsWith("\r\n\r\n"));
}

// Two ports on 127.0.0.1 are two origins: a sign-in sent on by 307 or 308 would carry its
// password to the other one.
class CurlHTTPSignInRedirect : public CurlHTTP, public ::testing::WithParamInterface<QByteArray>
{};

TEST_P(CurlHTTPSignInRedirect, ToAnotherOriginIsNotFollowed)
{
    ScriptedHttpServer elsewhere;
    ScriptedHttpServer server;
    ASSERT_TRUE(elsewhere.isListening() && server.isListening());
    // The query stands for something that should not show up in an error message or a log, which
    // is checked below.
    const QUrl target = elsewhere.url(QStringLiteral("/steal?code=1"));
    server.reply(redirectTo(GetParam(), target.toEncoded()));
    elsewhere.reply(httpReply("200 OK", "{}"));
    HTTPRequest signIn = signedInPost(server.url(QStringLiteral("/auth/v2/login")));
    signIn.body = QByteArrayLiteral(R"({"username":"member@example.org","password":"hunter2"})");

    const Outcome outcome = sendNow(signIn);
    ASSERT_TRUE(std::holds_alternative<URLError>(outcome));
    const QString message = std::get<URLError>(outcome).message();
    // The message names the host so that a user can tell where the redirect led, but leaves out
    // the query.
    EXPECT_TRUE(message.contains(QStringLiteral("127.0.0.1"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("code=1"))) << message.toStdString();
    // The sign-in itself was sent once, and the redirect caused neither a repeat nor a request to
    // the other server.
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Statuses, CurlHTTPSignInRedirect,
                         ::testing::Values(QByteArray("307 Temporary Redirect"),
                                           QByteArray("308 Permanent Redirect")),
                         [](const ::testing::TestParamInfo<QByteArray> &param) {
                             // Test names may not contain spaces, so only the status code is used,
                             // which gives Status307 and Status308.
                             return "Status" + param.param.left(3).toStdString();
                         });

TEST_F(CurlHTTP, RedirectsThatWouldLeaveHttpsOrNeverEndAreRefused)
{
    // Trusting the certificate lets the first request succeed, so the failure below can only come
    // from the step from https down to http.
    curl().setTrustedAuthorities(fixture(QStringLiteral("localhost.crt")));
    ScriptedHttpServer plain;
    ScriptedHttpServer secure(tlsServer());
    ASSERT_TRUE(plain.isListening() && secure.isListening());
    secure.reply(redirectTo("302 Found", plain.url(QStringLiteral("/x")).toEncoded()));
    HTTPRequest request = signedInPost(secure.url(QStringLiteral("/first")));
    request.timeout = std::chrono::seconds(10);
    Outcome outcome = sendNow(request);
    ASSERT_TRUE(std::holds_alternative<URLError>(outcome));
    EXPECT_EQ(std::get<URLError>(outcome).platformCode(), CURLE_UNSUPPORTED_PROTOCOL);
    EXPECT_TRUE(plain.requests().isEmpty());

    ScriptedHttpServer loop;
    ASSERT_TRUE(loop.isListening());
    // Following N hops takes N + 1 requests, and the last of them must still answer with a
    // redirect for the limit to be hit. With a limit of 2, for example, three replies are needed;
    // with fewer, the server's 500 would end the chain as an ordinary response.
    for (int hop = 0; hop <= Redirect::maximumHops; ++hop)
        loop.reply(redirectTo("302 Found", "/again"));
    outcome = sendNow(requestTo(loop.url(QStringLiteral("/again"))));
    ASSERT_TRUE(std::holds_alternative<URLError>(outcome));
    EXPECT_EQ(std::get<URLError>(outcome).platformCode(), CURLE_TOO_MANY_REDIRECTS);
    EXPECT_EQ(loop.requests().size(), Redirect::maximumHops + 1);
}

// An update feed on this computer answering with an address elsewhere: the request goes no further.
TEST_F(CurlHTTP, PlainHttpGoesOnlyToThisComputerOnEveryHop)
{
    ScriptedHttpServer feed;
    ASSERT_TRUE(feed.isListening());
    feed.reply(redirectTo("302 Found", "http://evil.example/appcast.xml"));
    const Outcome outcome = sendNow(requestTo(feed.url(QStringLiteral("/appcast.xml"))));
    ASSERT_TRUE(std::holds_alternative<URLError>(outcome));
    const URLError &error = std::get<URLError>(outcome);
    EXPECT_EQ(error.platformCode(), CURLE_UNSUPPORTED_PROTOCOL) << error.message().toStdString();
    EXPECT_TRUE(error.message().contains(QStringLiteral("evil.example")));
    EXPECT_EQ(feed.requests().size(), 1);
}

// What lies at the body file's path before the request.
enum class AtThePath
{
    nothing,
    file,
    link
};

struct BodyFileCase
{
    const char *name;
    // The server's answers, one per request.
    QList<QByteArray> replies;
    qint64 maxResponseBytes = HTTPRequest::defaultMaxResponseBytes;
    // Tells the test what to place at the path before sending.
    AtThePath before = AtThePath::nothing;
    // Absent: the request fails and no file is left at the path.
    std::optional<QByteArray> kept;
};

class CurlHTTPBodyFile : public CurlHTTP, public ::testing::WithParamInterface<BodyFileCase>
{
protected:
    // Gives an empty array for a missing file too, so tests that care about the difference check
    // for existence separately.
    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Has to stay the first of the three members: they are initialised in order of declaration,
    // and both paths are built from this folder.
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("answer"));
    QString elsewhere = folder.filePath(QStringLiteral("elsewhere"));
};

// The body goes to a file made anew for the request, only the final answer's, and nothing stays
// of an answer that failed or passed the cap; an existing file or link is never written through.
TEST_P(CurlHTTPBodyFile, HoldsTheWholeFinalAnswerOrNothing)
{
    const BodyFileCase &test = GetParam();
    {
        // The inner block closes the file, so its text is on disk before it is copied or linked
        // below.
        QFile other(elsewhere);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("untouched");
    }
    if (test.before == AtThePath::file) {
        // The file at the path starts with the same text as the other one, so "untouched" also
        // proves that an existing file was left alone.
        ASSERT_TRUE(QFile::copy(elsewhere, path));
    }
    if (test.before == AtThePath::link) {
        // The link sits at the body file's path and points to the other file, so writing through
        // it would change that file.
        ASSERT_TRUE(QFile::link(elsewhere, path));
    }
    ScriptedHttpServer server;
    for (const QByteArray &reply : test.replies)
        server.reply(reply);
    HTTPRequest request = requestTo(server.url(QStringLiteral("/archive")));
    request.maxResponseBytes = test.maxResponseBytes;
    request.bodyFile = path;

    const Outcome outcome = sendNow(request);

    // Checked whatever the outcome; it matters most in the link case, where this is the evidence
    // that nothing was written through.
    EXPECT_EQ(contents(elsewhere), "untouched");
    if (!test.kept) {
        EXPECT_TRUE(std::holds_alternative<URLError>(outcome));
        // Only here must the path be empty afterwards. Where something lay there before, the
        // request had no right to remove it, and for a file its contents are compared instead.
        if (test.before == AtThePath::nothing) {
            EXPECT_FALSE(QFileInfo::exists(path));
        }
        if (test.before == AtThePath::file) {
            EXPECT_EQ(contents(path), "untouched");
        }
        return;
    }
    ASSERT_TRUE(std::holds_alternative<HTTPResponse>(outcome));
    EXPECT_EQ(std::get<HTTPResponse>(outcome).statusCode, 200);
    // The bytes are in the file, so the response carries only the status and headers and holds no
    // second copy in memory.
    EXPECT_TRUE(std::get<HTTPResponse>(outcome).body.isEmpty());
    EXPECT_EQ(contents(path), *test.kept);
    struct stat status
    {};
    // lstat() looks at the path itself and does not follow a link. The mask 07777 takes in the
    // special bits as well, so the mode must be exactly read and write for the owner.
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

// In afterARedirect the 302 has a body of its own, "moved", which must not end up ahead of the
// archive bytes. streamedPastTheCap announces no length, so bytes may already be in the file when
// the 16 KiB cap is passed. cutShort promises 100 bytes and delivers 9. The last two rows have a
// perfectly good answer and fail only because of what already lies at the path.
INSTANTIATE_TEST_SUITE_P(
    Cases, CurlHTTPBodyFile,
    ::testing::Values(
        BodyFileCase{.name = "whole",
                     .replies = {httpReply("200 OK", "archive bytes")},
                     .kept = QByteArray("archive bytes")},
        BodyFileCase{.name = "afterARedirect",
                     .replies = {"HTTP/1.1 302 Found\r\nLocation: /moved\r\nContent-Length: "
                                 "5\r\nConnection: close\r\n\r\nmoved",
                                 httpReply("200 OK", "archive bytes")},
                     .kept = QByteArray("archive bytes")},
        BodyFileCase{.name = "streamedPastTheCap",
                     .replies = {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" +
                                 QByteArray(64 * 1024, 'x')},
                     .maxResponseBytes = 16 * 1024,
                     .kept = std::nullopt},
        BodyFileCase{.name = "cutShort",
                     .replies = {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: "
                                 "close\r\n\r\nonly part"},
                     .kept = std::nullopt},
        BodyFileCase{.name = "overAFile",
                     .replies = {httpReply("200 OK", "archive bytes")},
                     .before = AtThePath::file,
                     .kept = std::nullopt},
        BodyFileCase{.name = "throughALink",
                     .replies = {httpReply("200 OK", "archive bytes")},
                     .before = AtThePath::link,
                     .kept = std::nullopt}),
    [](const ::testing::TestParamInfo<BodyFileCase> &param) { return param.param.name; });

TEST(CurlHTTPServiceClassify, ClassifiesFailures)
{
    using R = QNetworkInformation::Reachability;
    struct Case
    {
        CURLcode result;
        // The system's error number behind a failed connection; 0 means that there is none.
        int osError;
        // Empty when the system cannot tell whether it is online.
        std::optional<R> reachability;
        URLError::Code code;
    };
    // Being offline has to be shown by evidence. A failed name lookup counts only if the system
    // reports Disconnected, because a wrong host name fails the same way while online or in an
    // unknown state. A failed connection counts when the network is unreachable, but not when it
    // is refused, since a refusal means that something replied.
    const Case cases[] = {
        {CURLE_OPERATION_TIMEDOUT, 0, {}, URLError::Code::timedOut},
        {CURLE_COULDNT_RESOLVE_HOST, 0, R::Disconnected, URLError::Code::notConnectedToInternet},
        {CURLE_COULDNT_RESOLVE_HOST, 0, R::Online, URLError::Code::other},
        {CURLE_COULDNT_RESOLVE_HOST, 0, {}, URLError::Code::other},
        {CURLE_COULDNT_CONNECT, ENETUNREACH, {}, URLError::Code::notConnectedToInternet},
        {CURLE_COULDNT_CONNECT, ECONNREFUSED, {}, URLError::Code::other},
        {CURLE_PEER_FAILED_VERIFICATION, 0, R::Online, URLError::Code::other},
        {CURLE_RECV_ERROR, ECONNRESET, {}, URLError::Code::other},
    };
    for (const Case &test : cases)
        EXPECT_EQ(CurlTransfer::classify(test.result, test.osError, test.reachability), test.code)
            << test.result << " " << test.osError;
}

} // namespace
