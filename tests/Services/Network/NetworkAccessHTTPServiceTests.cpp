#include "Services/Network/NetworkAccessHTTPService.h"

#include "support/FixturesFolder.h"

#include <QCoreApplication>
#include <QTest>

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <variant>

namespace {

// A bare HTTP/1.1 listener on 127.0.0.1 that keeps the raw request it got. An empty reply keeps
// the connection open without answering.
class RawHttpServer
{
public:
    explicit RawHttpServer(QByteArray reply)
        : m_reply(std::move(reply))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] { accept(); });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:") + QString::number(m_server.serverPort()) +
                    path);
    }
    QByteArray received() const { return m_received; }

private:
    void accept()
    {
        QTcpSocket *socket = m_server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            m_received += socket->readAll();
            if (m_received.contains("\r\n\r\n") && !m_reply.isEmpty() && !m_answered) {
                m_answered = true;
                socket->write(m_reply);
                socket->disconnectFromHost();
            }
        });
    }

    QTcpServer m_server;
    QByteArray m_reply;
    QByteArray m_received;
    bool m_answered = false;
};

using Outcome = std::variant<HTTPResponse, URLError>;

class NetworkAccessHTTP : public ::testing::Test
{
protected:
    // Finished replies and the network thread's side of an aborted transfer are deleted later;
    // let that happen before the test's process may end.
    void TearDown() override
    {
        QTest::qWait(200);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

QCoro::Task<Outcome> send(HTTPRequest request, RunContext context)
{
    try {
        co_return co_await NetworkAccessHTTPService::shared().data(request, context);
    } catch (const URLError &error) {
        co_return error;
    }
}

QByteArray httpReply(const QByteArray &statusLine, const QByteArray &body)
{
    return "HTTP/1.1 " + statusLine + "\r\nContent-Type: application/json\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

TEST_F(NetworkAccessHTTP, SendsMethodHeadersInOrderAndBody)
{
    RawHttpServer server(httpReply("200 OK", R"({"ok":true})"));
    HTTPRequest request;
    request.url = server.url(QStringLiteral("/velocour/auth/v2/login"));
    request.method = QByteArrayLiteral("POST");
    request.headers = {
        {QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")},
        {QByteArrayLiteral("X-TIMESTAMP"), QByteArrayLiteral("2025-01-01T00:00:00.000Z")},
        {QByteArrayLiteral("Origin"), QByteArrayLiteral("https://members.velocour.example")}};
    request.body = QByteArrayLiteral(R"({"username":"a"})");

    const Outcome outcome = QCoro::waitFor(send(request, RunContext{}));
    ASSERT_TRUE(std::holds_alternative<HTTPResponse>(outcome));
    EXPECT_EQ(std::get<HTTPResponse>(outcome).statusCode, 200);
    EXPECT_EQ(std::get<HTTPResponse>(outcome).body, QByteArrayLiteral(R"({"ok":true})"));

    const QByteArray received = server.received();
    EXPECT_TRUE(received.startsWith("POST /velocour/auth/v2/login HTTP/1.1\r\n"));
    const auto accept = received.indexOf("Accept: application/json");
    const auto timestamp = received.indexOf("X-TIMESTAMP: ");
    const auto origin = received.indexOf("Origin: ");
    EXPECT_TRUE(accept > 0 && accept < timestamp && timestamp < origin);
    EXPECT_TRUE(received.endsWith(R"({"username":"a"})"));
}

TEST_F(NetworkAccessHTTP, AnErrorStatusIsAnAnswerNotAFailure)
{
    RawHttpServer server(httpReply("503 Service Unavailable", "<html>down</html>"));
    HTTPRequest request;
    request.url = server.url(QStringLiteral("/x"));
    const Outcome outcome = QCoro::waitFor(send(request, RunContext{}));
    ASSERT_TRUE(std::holds_alternative<HTTPResponse>(outcome));
    EXPECT_EQ(std::get<HTTPResponse>(outcome).statusCode, 503);
    EXPECT_EQ(std::get<HTTPResponse>(outcome).body, QByteArrayLiteral("<html>down</html>"));
}

TEST_F(NetworkAccessHTTP, AnAnswerPastItsSizeLimitFailsClearly)
{
    struct Case
    {
        const char *name;
        QByteArray reply;
    };
    const QByteArray body(64 * 1024, 'x');
    // Without Content-Length the limit is found while reading.
    const Case cases[] = {
        {"announced", httpReply("200 OK", body)},
        {"streamed", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body},
    };
    for (const Case &test : cases) {
        RawHttpServer server(test.reply);
        HTTPRequest request;
        request.url = server.url(QStringLiteral("/big"));
        request.maxResponseBytes = 16 * 1024;
        const Outcome outcome = QCoro::waitFor(send(request, RunContext{}));
        ASSERT_TRUE(std::holds_alternative<URLError>(outcome)) << test.name;
        EXPECT_EQ(std::get<URLError>(outcome).description(),
                  QStringLiteral("The answer is larger than 0.0156 MB; it was not read."))
            << test.name;

        request.maxResponseBytes = body.size();
        RawHttpServer exact(test.reply);
        request.url = exact.url(QStringLiteral("/big"));
        const Outcome fits = QCoro::waitFor(send(request, RunContext{}));
        ASSERT_TRUE(std::holds_alternative<HTTPResponse>(fits)) << test.name;
        EXPECT_EQ(std::get<HTTPResponse>(fits).body.size(), body.size());
    }
    EXPECT_EQ(HTTPRequest().maxResponseBytes, 32 * 1024 * 1024);
}

TEST_F(NetworkAccessHTTP, SilenceBeyondTheTimeOutFailsAsTimedOut)
{
    RawHttpServer server{QByteArray()};
    HTTPRequest request;
    request.url = server.url(QStringLiteral("/slow"));
    request.timeout = std::chrono::milliseconds(200);
    const Outcome outcome = QCoro::waitFor(send(request, RunContext{}));
    ASSERT_TRUE(std::holds_alternative<URLError>(outcome));
    EXPECT_EQ(std::get<URLError>(outcome).code(), URLError::Code::timedOut);
}

TEST_F(NetworkAccessHTTP, CancellingTheRunAbortsTheTransfer)
{
    RawHttpServer server{QByteArray()};
    HTTPRequest request;
    request.url = server.url(QStringLiteral("/slow"));
    RunContext context;
    QTimer::singleShot(50, [token = context.cancellation] { token.cancel(); });
    const Outcome outcome = QCoro::waitFor(send(request, context));
    ASSERT_TRUE(std::holds_alternative<URLError>(outcome));
    EXPECT_EQ(std::get<URLError>(outcome).code(), URLError::Code::cancelled);
}

TEST_F(NetworkAccessHTTP, AnAlreadyCancelledRunSendsNothing)
{
    RawHttpServer server(httpReply("200 OK", "{}"));
    HTTPRequest request;
    request.url = server.url(QStringLiteral("/x"));
    RunContext context;
    context.cancellation.cancel();
    const Outcome outcome = QCoro::waitFor(send(request, context));
    ASSERT_TRUE(std::holds_alternative<URLError>(outcome));
    EXPECT_EQ(std::get<URLError>(outcome).code(), URLError::Code::cancelled);
    EXPECT_TRUE(server.received().isEmpty());
}

TEST_F(NetworkAccessHTTP, RefusedConnectionIsATransportError)
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    HTTPRequest request;
    request.url =
        QUrl(QStringLiteral("http://127.0.0.1:") + QString::number(port) + QStringLiteral("/"));
    const Outcome outcome = QCoro::waitFor(send(request, RunContext{}));
    ASSERT_TRUE(std::holds_alternative<URLError>(outcome));
    EXPECT_EQ(std::get<URLError>(outcome).code(), URLError::Code::other);
    EXPECT_EQ(std::get<URLError>(outcome).platformCode(), QNetworkReply::ConnectionRefusedError);
}

QByteArray fixture(const QString &name)
{
    QFile file(fixturesFolder() + QStringLiteral("/tls/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(NetworkAccessHTTP, AnUntrustedCertificateIsRefused)
{
    // A self-signed certificate for 127.0.0.1, made for this test only.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate(fixture(QStringLiteral("localhost.crt"))));
    configuration.setPrivateKey(QSslKey(fixture(QStringLiteral("localhost.key")), QSsl::Rsa));
    ASSERT_FALSE(configuration.localCertificate().isNull());
    QSslServer server;
    server.setSslConfiguration(configuration);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));

    HTTPRequest request;
    request.url = QUrl(QStringLiteral("https://127.0.0.1:") + QString::number(server.serverPort()) +
                       QStringLiteral("/velocour/auth/v2/login"));
    request.timeout = std::chrono::seconds(10);
    const Outcome outcome = QCoro::waitFor(send(request, RunContext{}));
    ASSERT_TRUE(std::holds_alternative<URLError>(outcome));
    EXPECT_EQ(std::get<URLError>(outcome).platformCode(), QNetworkReply::SslHandshakeFailedError);
}

TEST(NetworkAccessHTTPServiceClassify, ClassifiesFailures)
{
    using R = QNetworkInformation::Reachability;
    EXPECT_EQ(NetworkAccessHTTPService::classify(QNetworkReply::OperationCanceledError, true, {}),
              URLError::Code::cancelled);
    EXPECT_EQ(NetworkAccessHTTPService::classify(QNetworkReply::OperationCanceledError, false, {}),
              URLError::Code::timedOut);
    EXPECT_EQ(NetworkAccessHTTPService::classify(QNetworkReply::TimeoutError, false, {}),
              URLError::Code::timedOut);
    EXPECT_EQ(NetworkAccessHTTPService::classify(QNetworkReply::HostNotFoundError, false,
                                                 R::Disconnected),
              URLError::Code::notConnectedToInternet);
    EXPECT_EQ(
        NetworkAccessHTTPService::classify(QNetworkReply::HostNotFoundError, false, R::Online),
        URLError::Code::other);
    EXPECT_EQ(
        NetworkAccessHTTPService::classify(QNetworkReply::TemporaryNetworkFailureError, false, {}),
        URLError::Code::notConnectedToInternet);
    EXPECT_EQ(NetworkAccessHTTPService::classify(QNetworkReply::SslHandshakeFailedError, false,
                                                 R::Online),
              URLError::Code::other);
}

} // namespace
