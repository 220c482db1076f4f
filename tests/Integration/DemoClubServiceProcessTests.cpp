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
    void TearDown() override
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(10'000);
        }
    }

    // The first line the program prints.
    QByteArray start(const QStringList &arguments)
    {
        m_process.start(QStringLiteral(DEMO_CLUB_SERVICE_EXECUTABLE), arguments);
        QByteArray output;
        while (!output.contains('\n') && m_process.waitForReadyRead(60'000)) {
            output += m_process.readAllStandardOutput();
        }
        return output;
    }

    QProcess m_process;
};

QUrl listeningAddress(const QByteArray &line)
{
    static const QRegularExpression form(
        QStringLiteral("^listening (http://127\\.0\\.0\\.1:\\d+)\n$"));
    const auto match = form.match(QString::fromUtf8(line));
    return match.hasMatch() ? QUrl(match.captured(1)) : QUrl();
}

} // namespace

TEST_F(DemoClubServiceProcess, PrintsOneListeningLineAndTakesTheLoginGiven)
{
    const QByteArray line =
        start({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--member-password"),
               QStringLiteral("another-pass")});
    const QUrl base = listeningAddress(line);
    ASSERT_TRUE(base.isValid()) << line.toStdString();
    EXPECT_GT(base.port(), 0);

    DemoClubServiceClient client(base);
    EXPECT_EQ(
        client.signIn(QStringLiteral("demo@example.com"), QStringLiteral("pickle-demo")).status,
        401);
    EXPECT_EQ(
        client.signIn(QStringLiteral("demo@example.com"), QStringLiteral("another-pass")).status,
        200);
    EXPECT_TRUE(m_process.readAllStandardOutput().isEmpty());
}

TEST_F(DemoClubServiceProcess, RefusesABadPort)
{
    EXPECT_TRUE(start({QStringLiteral("--port"), QStringLiteral("70000")}).isEmpty());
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
            if (count < 750) {
                break;
            }
        }
    }
    const qint64 elapsed = timer.elapsed();
    EXPECT_EQ(requests, 3);
    EXPECT_GT(activities, 900);
    QTextStream(stdout) << "Full 90-day schedule of " << home.name << ": " << requests
                        << " requests, " << activities << " activities, " << bytes / 1024
                        << " KiB in " << elapsed << " ms" << Qt::endl;
    RecordProperty("scheduleFetchMs", QString::number(elapsed).toStdString());
}
