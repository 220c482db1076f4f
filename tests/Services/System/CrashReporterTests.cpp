#include "CrashingChild.h"

#include "Platform/CrashReporter.h"
#include "Services/System/BugReportService.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

namespace {

class CrashReporterTest : public ::testing::Test
{
protected:
    QTemporaryDir home;
    QString folder = home.filePath(QStringLiteral("crashes"));

    QStringList reports() const
    {
        return QDir(folder).entryList({QStringLiteral("Ondrel*.ips")}, QDir::Files, QDir::Name);
    }

    QString text(const QString &name) const
    {
        QFile file(QDir(folder).filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    void writeOldReport(const QString &name, qint64 ageSeconds)
    {
        QDir().mkpath(folder);
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
        file.close();
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-ageSeconds),
                                     QFileDevice::FileModificationTime));
    }
};

TEST_F(CrashReporterTest, ANullDereferenceLeavesAReportThatNamesTheCrashingFunction)
{
    const std::optional<int> status = crashInChild(folder);
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFSIGNALED(*status));
    EXPECT_EQ(WTERMSIG(*status), SIGSEGV);

    const QStringList names = reports();
    ASSERT_EQ(names.size(), 1);
    EXPECT_TRUE(names.first().startsWith(QStringLiteral("Ondrel-")));
    EXPECT_EQ(QFileInfo(QDir(folder).filePath(names.first())).permissions() & 0x0077, 0);
    const QString summary =
        BugReportService::summarizeCrashReport(text(names.first()), names.first());
    EXPECT_FALSE(summary.contains(QStringLiteral("unreadable"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(
        QStringLiteral("\nException: fatal signal SIGSEGV at 0x0000000000000000\n")))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("\nThread 0 (crashed) ")));
    const QStringList lines = summary.split(QLatin1Char('\n'));
    const qsizetype thread = lines.indexOf(QRegularExpression(QStringLiteral("^Thread 0.*")));
    ASSERT_GE(thread, 0);
    ASSERT_GT(lines.size(), thread + 1);
    EXPECT_TRUE(lines.at(thread + 1).contains(QString::fromUtf8(crashingFunctionName)))
        << summary.toStdString();
}

TEST_F(CrashReporterTest, AFaultInsideTheHandlerEndsTheProcessInsteadOfLooping)
{
    const std::optional<int> status = crashInChild(folder, CrashingChildFault::insideTheHandler);
    ASSERT_TRUE(status.has_value()) << "the child was still running";
    ASSERT_TRUE(WIFSIGNALED(*status));
    EXPECT_EQ(WTERMSIG(*status), SIGFPE);
    EXPECT_TRUE(reports().isEmpty());
}

TEST_F(CrashReporterTest, TheFolderKeepsTheNewestTenReports)
{
    for (int index = 0; index < 12; ++index)
        writeOldReport(QStringLiteral("Ondrel-old-%1.ips").arg(index, 2, 10, QLatin1Char('0')),
                       3'600 * (index + 1));
    writeOldReport(QStringLiteral("notes.txt"), 3'600 * 20);

    ASSERT_TRUE(crashInChild(folder).has_value());

    const QStringList names = reports();
    ASSERT_EQ(names.size(), CrashReporter::keptReports);
    // The new report's name starts with its year, before the old ones by name.
    EXPECT_TRUE(names.first().startsWith(QStringLiteral("Ondrel-2")));
    EXPECT_EQ(names.at(1), QStringLiteral("Ondrel-old-00.ips"));
    EXPECT_EQ(names.last(), QStringLiteral("Ondrel-old-08.ips"));
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("notes.txt"))));
}

} // namespace
