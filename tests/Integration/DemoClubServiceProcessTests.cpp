/*
 * Runs the demo service as a separate process and checks its command line, its printed start lines
 * and its exit code. A test calls start(), takes the address and, where needed, the control token
 * from the two lines it returns, and then talks to the process through DemoClubServiceClient. The
 * process uses the real clock, so dates are worked out from the current time. The last test also
 * measures how long a whole schedule takes to fetch.
 */
#include "DemoClubServiceClient.h"
#include "DemoSchedule.h"

#include "Models/Club.h"
#include "Platform/IcuDateTime.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

// The program itself, started as `scripts/run --demo` starts it.
class DemoClubServiceProcess : public ::testing::Test
{
protected:
    // Runs after a failed assertion too, so a test may stop early without leaving the program
    // running. A process that outlasts the ten seconds is killed when m_process is destroyed.
    void TearDown() override
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(10'000);
        }
    }

    // The lines the program prints at start: where it listens and the control token.
    QByteArray start(const QStringList &arguments, const QByteArray &input = {})
    {
        m_process.start(QStringLiteral(DEMO_CLUB_SERVICE_EXECUTABLE), arguments);
        // Closing the channel after the write gives the program an end of input once the bytes are
        // delivered. Without input the channel stays open.
        if (!input.isEmpty()) {
            m_process.write(input);
            m_process.closeWriteChannel();
        }
        QByteArray output;
        // Output can arrive in pieces, so reading goes on until two line ends are there. The wait
        // also fails when the process exits, and then whatever came so far is returned, possibly
        // nothing. The minute applies to each wait, not to the whole start.
        while (output.count('\n') < 2 && m_process.waitForReadyRead(60'000)) {
            output += m_process.readAllStandardOutput();
        }
        return output;
    }

    QProcess m_process;
};

// Anchored at both ends, so an extra line before or between the two makes the match fail.
const QRegularExpression startLines(
    QStringLiteral("^listening (http://127\\.0\\.0\\.1:\\d+)\ncontrol-token ([0-9a-f]{32})\n$"));

// Gives an invalid URL when the lines do not match; the tests check isValid() before they use it.
QUrl listeningAddress(const QByteArray &lines)
{
    const auto match = startLines.match(QString::fromUtf8(lines));
    return match.hasMatch() ? QUrl(match.captured(1)) : QUrl();
}

QByteArray controlToken(const QByteArray &lines)
{
    return startLines.match(QString::fromUtf8(lines)).captured(2).toLatin1();
}

} // namespace

TEST_F(DemoClubServiceProcess, PrintsWhereItListensAndTheControlTokenAndTakesTheLoginGiven)
{
    const QByteArray lines =
        start({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--member-password"),
               QStringLiteral("another-pass")});
    const QUrl base = listeningAddress(lines);
    ASSERT_TRUE(base.isValid()) << lines.toStdString();
    EXPECT_GT(base.port(), 0);

    const QJsonObject clear;
    // This client is built without a control token, so the same request that succeeds below is
    // refused here.
    EXPECT_EQ(DemoClubServiceClient(base)
                  .control("DELETE", QStringLiteral("/_demo/faults"), clear)
                  .status,
              403);
    DemoClubServiceClient client(base, controlToken(lines));
    EXPECT_EQ(client.control("DELETE", QStringLiteral("/_demo/faults"), clear).status, 200);
    // A password given on the command line replaces the default one and is not accepted beside it.
    EXPECT_EQ(
        client.signIn(QStringLiteral("demo@example.com"), QStringLiteral("pickle-demo")).status,
        401);
    EXPECT_EQ(
        client.signIn(QStringLiteral("demo@example.com"), QStringLiteral("another-pass")).status,
        200);
    EXPECT_TRUE(m_process.readAllStandardOutput().isEmpty());
}

// The password travels through a pipe, never through the process list.
TEST_F(DemoClubServiceProcess, TakesThePasswordFromItsInput)
{
    // The line end belongs to the input and not to the password: "piped-pass" without it signs in
    // below.
    const QUrl base = listeningAddress(start(
        {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--member-password-stdin")},
        QByteArrayLiteral("piped-pass\n")));
    ASSERT_TRUE(base.isValid());
    DemoClubServiceClient client(base);
    EXPECT_EQ(
        client.signIn(QStringLiteral("demo@example.com"), QStringLiteral("pickle-demo")).status,
        401);
    EXPECT_EQ(
        client.signIn(QStringLiteral("demo@example.com"), QStringLiteral("piped-pass")).status,
        200);
    EXPECT_FALSE(m_process.readAllStandardError().contains("piped-pass"));
}

TEST_F(DemoClubServiceProcess, RefusesABadPort)
{
    // 70000 is above 65535, the highest port number. The program ends without printing a start
    // line, so start() returns an empty array.
    EXPECT_TRUE(start({QStringLiteral("--port"), QStringLiteral("70000")}).isEmpty());
    // The result is ignored because it is also false when the process had already ended; the state
    // on the next line settles it.
    m_process.waitForFinished(60'000);
    ASSERT_EQ(m_process.state(), QProcess::NotRunning);
    EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_process.exitCode(), 2);
}

// Prints the wall time of one club's full 90-day schedule, both interests, every page.
TEST_F(DemoClubServiceProcess, FetchesAClubsWholeSchedule)
{
    const QUrl base = listeningAddress(start({}));
    ASSERT_TRUE(base.isValid());
    DemoClubServiceClient client(base);
    ASSERT_EQ(
        client.signIn(QStringLiteral("demo@example.com"), QStringLiteral("pickle-demo")).status,
        200);

    const Club home = DemoSchedule::demoClubs().first();
    // The schedule starts on the club's own date. At 02:00 UTC it is still the evening before in
    // the United States, so the UTC date would be a day ahead.
    const auto today = IcuDateTime::components(QDateTime::currentDateTimeUtc(), home.timezone);
    const QDate first(today.year, today.month, today.day);
    QElapsedTimer timer;
    timer.start();
    int requests = 0;
    qsizetype activities = 0;
    qsizetype bytes = 0;
    for (const QString &interest : {DemoSchedule::openPlayInterest, DemoSchedule::clinicInterest}) {
        for (int page = 1; page <= 10; ++page) {
            const auto reply = client.schedulePage(home.location, interest, first,
                                                   first.addDays(DemoSchedule::days), page);
            ASSERT_EQ(reply.status, 200);
            ++requests;
            bytes += reply.body.size();
            const qsizetype count = DemoClubServiceClient::activities(reply.json()).size();
            activities += count;
            // A page with fewer than 750 activities is the last one. A page of exactly 750 leads
            // to one more request.
            if (count < 750) {
                break;
            }
        }
    }
    const qint64 elapsed = timer.elapsed();
    // Each interest costs at least one request, so three means that one of them fills a page and
    // goes on to a second.
    EXPECT_EQ(requests, 3);
    EXPECT_GT(activities, 900);
    QTextStream(stdout) << "Full 90-day schedule of " << home.name << ": " << requests
                        << " requests, " << activities << " activities, " << bytes / 1024
                        << " KiB in " << elapsed << " ms" << Qt::endl;
    RecordProperty("scheduleFetchMs", QString::number(elapsed).toStdString());
}
