/*
 * Writes hand-made HTTP requests to the running service and checks the status it answers when the
 * URL, the headers or the body pass a limit, or the body has no stated length. The last case fills
 * the body exactly to its limit and must succeed. After each case an ordinary sign-in shows that
 * the service still works, and a separate test sends twenty modest requests in a row.
 */
#include "DemoClubServiceFixture.h"
#include "DemoRequestLimits.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

#include <functional>

namespace {

struct LimitCase
{
    const char *name;
    // A function rather than the bytes themselves, so a request of several megabytes is built when
    // its test runs and not when the cases are registered.
    std::function<QByteArray()> request;
    int status;
};

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class DemoClubServiceLimits : public DemoClubServiceFixture,
                              public ::testing::WithParamInterface<LimitCase>
{
protected:
    // Sends raw bytes and gives the status of the answer; 0 when none came.
    int statusOf(const QByteArray &request)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, service.baseUrl().port());
        socket.write(request);
        QByteArray answer;
        QObject::connect(&socket, &QTcpSocket::readyRead, [&] { answer += socket.readAll(); });
        // Waiting this way runs the event loop, which readyRead needs in order to fire. A
        // connection closed early ends the wait too, so a refusal does not cost the full ten
        // seconds.
        const bool ended = QTest::qWaitFor(
            [&] {
                return answer.contains("\r\n\r\n") ||
                       socket.state() == QAbstractSocket::UnconnectedState;
            },
            10'000);
        if (!ended) {
            return 0;
        }
        // "HTTP/1.1 414 ..." splits at the spaces and its second part gives 414. An empty answer
        // splits into one empty part, hence the size check and the 0.
        const QList<QByteArray> statusLine = answer.split('\n').first().split(' ');
        return statusLine.size() > 1 ? statusLine[1].toInt() : 0;
    }
};

// Each extra header must bring its own line end, because the last one added here is the blank line
// that closes the head.
QByteArray head(const QByteArray &target, const QByteArray &extraHeaders = {})
{
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n";
}

const QByteArray searchPath = "/api/dupr/search";

using DemoClubServiceKeepAlive = DemoClubServiceFixture;

} // namespace

TEST_P(DemoClubServiceLimits, AnswersBeforeReadingTooMuch)
{
    EXPECT_EQ(statusOf(GetParam().request()), GetParam().status);
    // The service keeps answering others.
    EXPECT_EQ(client->signIn(email, password).status, 200);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, DemoClubServiceLimits,
    ::testing::Values(
        LimitCase{"LongUrl",
                  []() -> QByteArray {
                      return head(searchPath + "?q=" + QByteArray(4 * 1024 * 1024, 'a'));
                  },
                  414},
        LimitCase{"ManyHeaders",
                  []() -> QByteArray {
                      QByteArray headers;
                      for (int i = 0; i < 2000; ++i) {
                          headers += "X-Filler-" + QByteArray::number(i) + ": " +
                                     QByteArray(40, 'x') + "\r\n";
                      }
                      return head(searchPath, headers);
                  },
                  431},
        LimitCase{"HugeBodyAnnounced",
                  []() -> QByteArray { return head(searchPath, "Content-Length: 209715200\r\n"); },
                  413},
        LimitCase{"BodyJustPastTheLimit",
                  []() -> QByteArray {
                      const qsizetype size = DemoRequestLimits::maxBody + 1;
                      return head(searchPath,
                                  "Content-Length: " + QByteArray::number(size) + "\r\n") +
                             QByteArray(size, ' ');
                  },
                  413},
        LimitCase{"ChunkedBody",
                  []() -> QByteArray {
                      // The chunk is left unfinished and no closing chunk follows, so the 411 has
                      // to come from the headers alone.
                      return head(searchPath, "Transfer-Encoding: chunked\r\n") + "5\r\nhello";
                  },
                  411},
        LimitCase{"BodyAtTheLimit",
                  []() -> QByteArray {
                      // The JSON text is 19 bytes long, so padding it with maxBody - 19 spaces
                      // gives exactly maxBody bytes. JSON allows the trailing spaces, and the
                      // query is still read.
                      const QByteArray body = R"({"query": "DM4QX7"})" +
                                              QByteArray(DemoRequestLimits::maxBody - 19, ' ');
                      return head(searchPath, "Content-Type: application/json\r\nContent-Length: " +
                                                  QByteArray::number(body.size()) + "\r\n") +
                             body;
                  },
                  200}),
    [](const ::testing::TestParamInfo<LimitCase> &param) { return param.param.name; });

// Requests that stay within the limits come one after another on one connection.
TEST_F(DemoClubServiceKeepAlive, ConnectionsCarryManyRequests)
{
    for (int i = 0; i < 20; ++i) {
        const auto reply =
            client->send({"POST",
                          QStringLiteral("/api/dupr/search"),
                          {},
                          QJsonObject{{QStringLiteral("query"), QString(5000, u'a')}},
                          {{"Content-Type", "application/json"}}});
        ASSERT_EQ(reply.status, 200) << i;
    }
}
