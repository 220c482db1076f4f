/*
 * Exercises a daily log through real files in a temporary folder: lines go in through log() and
 * are read back from the raw files or through the service's combined view. The fixture's now
 * variable is the log's clock, so a test moves it to place a line in a chosen day's file. Writing
 * is queued, so a raw file may be read only after flush() or after the service is destroyed. The
 * last tests also watch Qt's message output and use the process-wide shared log.
 */
#include "DebugLogTestFixture.h"

#include "Platform/FileTaggedLog.h"
#include "Platform/IcuDateTime.h"
#include "support/TemporaryHome.h"

#include <QFileInfo>
#include <QMutex>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using DebugLogServiceTest = DebugLogTest;

QString day(const QDateTime &date)
{
    return IcuDateTime::format(date, QStringLiteral("yyyy-MM-dd"));
}

// For 1 May 2024 this gives debug-2024-05-01.log. With the year first and zero padding, sorting
// the names also sorts the days.
QString fileName(const QDateTime &date)
{
    return QStringLiteral("debug-") + day(date) + QStringLiteral(".log");
}

TEST_F(DebugLogServiceTest, FirstLineOfADayCreatesFolderAndFileWithHeader)
{
    // Constructing the service must leave the disk untouched; otherwise the test could not show
    // that the first line creates the folder.
    ASSERT_FALSE(QFileInfo::exists(folder()));
    log->log(Level::info, QStringLiteral("app"), QStringLiteral("Launched"));
    log->log(Level::warning, QStringLiteral("run"), QStringLiteral("two\nlines"),
             QStringLiteral("sync#0A3F"));
    log->flush();

    EXPECT_EQ(fileNames(), QStringList{fileName(now)});
    const QStringList lines = read(path(fileName(now))).split(QLatin1Char('\n'));
    // Header, first entry, two lines of the second entry, and the empty piece that split() yields
    // after the final newline: 1 + 1 + 2 + 1 = 5. The indexing below relies on this being an
    // ASSERT.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], DebugLogService::fileHeader(now));
    EXPECT_EQ(lines[1], DebugLogService::format(now, Level::info, std::nullopt,
                                                QStringLiteral("app"), QStringLiteral("Launched")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" [WARN] [sync#0A3F] [run] two")));
    // A line break inside a message becomes a continuation line with a four-space indent and no
    // timestamp.
    EXPECT_EQ(lines[3], QStringLiteral("    lines"));
    EXPECT_EQ(lines[4], QString());
}

TEST_F(DebugLogServiceTest, LinesOnEitherSideOfLocalMidnightGoToTwoFiles)
{
    const QDateTime midnight = IcuDateTime::startOfDay(now);
    const QDateTime before = midnight.addMSecs(-1);
    const QDateTime after = midnight.addMSecs(1);
    // The clock moves between the two calls with no flush, so the day has to be taken when log()
    // is called. A time read only at writing could put both lines in the later file.
    now = before;
    log->log(Level::info, QStringLiteral("x"), QStringLiteral("late"));
    now = after;
    log->log(Level::info, QStringLiteral("x"), QStringLiteral("early"));
    log->flush();

    ASSERT_EQ(fileNames(), (QStringList{fileName(before), fileName(after)}));
    const QString older = read(path(fileName(before)));
    const QString newer = read(path(fileName(after)));
    EXPECT_TRUE(older.startsWith(DebugLogService::fileHeader(before)));
    EXPECT_TRUE(older.contains(QStringLiteral("late")));
    EXPECT_TRUE(newer.startsWith(DebugLogService::fileHeader(after)));
    EXPECT_TRUE(newer.contains(QStringLiteral("early")));

    // The older file comes first. Each file already ends in a newline, so the added one shows as a
    // blank line between them; it is not part of totalSize(), which adds up the files on disk.
    EXPECT_EQ(log->combinedLog(), older + QLatin1Char('\n') + newer);
    EXPECT_EQ(log->totalSize(),
              QFileInfo(path(fileName(before))).size() + QFileInfo(path(fileName(after))).size());
}

TEST_F(DebugLogServiceTest, EmptyFolderReadsAsNothing)
{
    EXPECT_EQ(log->combinedLog(), QString());
    EXPECT_EQ(log->totalSize(), 0);
    EXPECT_TRUE(log->logFiles().isEmpty());
    // Clearing a folder that was never created must not create it.
    log->clear();
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

TEST_F(DebugLogServiceTest, OnlyDebugDotLogFilesCountAndClearLeavesTheRest)
{
    // The later day is written first, so the order expected below has to come from the names and
    // not from the order of creation.
    write(QStringLiteral("debug-2024-04-30.log"), QStringLiteral("# old\n"));
    write(QStringLiteral("debug-notes.txt"), QStringLiteral("notes\n"));
    write(QStringLiteral("debug.log"), QStringLiteral("other\n"));
    write(QStringLiteral("app.log"), QStringLiteral("other\n"));
    write(QStringLiteral("debug-2024-04-29.log"), QStringLiteral("# older\n"));

    EXPECT_EQ(fileNames(), (QStringList{QStringLiteral("debug-2024-04-29.log"),
                                        QStringLiteral("debug-2024-04-30.log")}));
    EXPECT_EQ(log->combinedLog(), QStringLiteral("# older\n\n# old\n"));

    log->clear();
    EXPECT_TRUE(log->logFiles().isEmpty());
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("app.log"), QStringLiteral("debug-notes.txt"),
                           QStringLiteral("debug.log")}));

    // Logging goes on after clear(), and the day's file starts with its header.
    log->log(Level::info, QStringLiteral("x"), QStringLiteral("after clear"));
    log->flush();
    EXPECT_TRUE(read(path(fileName(now))).startsWith(DebugLogService::fileHeader(now)));
}

TEST_F(DebugLogServiceTest, UnreadableFileIsSkippedByCombinedLog)
{
    write(QStringLiteral("debug-2024-04-29.log"), QStringLiteral("# good\n"));
    QDir().mkpath(folder());
    QFile bad(path(QStringLiteral("debug-2024-04-30.log")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The bytes 0xFF and 0xFE never occur in valid UTF-8. The file is left out whole, without even
    // a separating newline in its place.
    bad.write("\xff\xfe broken utf-8\n");
    bad.close();
    EXPECT_EQ(log->combinedLog(), QStringLiteral("# good\n"));
}

TEST_F(DebugLogServiceTest, LineIsLostWhileFolderCannotBeCreatedAndLaterLinesRetry)
{
    // A plain file where the folder should be.
    QFile blocker(folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    log->log(Level::info, QStringLiteral("x"), QStringLiteral("lost"));
    // flush() has to return although the line could not be written; the line is dropped, not kept
    // for another attempt.
    log->flush();
    EXPECT_TRUE(log->logFiles().isEmpty());

    ASSERT_TRUE(QFile::remove(folder()));
    log->log(Level::info, QStringLiteral("x"), QStringLiteral("kept"));
    // No flush() comes first, so combinedLog() itself has to take in lines that are still queued.
    const QString text = log->combinedLog();
    EXPECT_TRUE(text.contains(QStringLiteral("kept")));
    EXPECT_FALSE(text.contains(QStringLiteral("lost")));
}

TEST_F(DebugLogServiceTest, LinesFromManyThreadsAllArriveInEachThreadsOrder)
{
    constexpr int threads = 4;
    constexpr int perThread = 300;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        // The thread number is captured by value because the loop changes t while the threads run.
        writers.emplace_back([this, t] {
            for (int i = 0; i < perThread; ++i)
                log->log(Level::debug, QStringLiteral("t") + QString::number(t),
                         QString::number(i));
        });
    }
    for (auto &writer : writers)
        writer.join();

    std::vector<int> next(threads, 0);
    int lines = 0;
    for (const auto &entry : DebugLogService::entries(log->combinedLog())) {
        if (!entry.date)
            continue;
        ++lines;
        // An entry ending in " [t2] 17" is cut at " [t" to "2] 17", then at "] " to "2" and "17".
        const QStringList parts =
            entry.text.split(QStringLiteral(" [t")).last().split(QStringLiteral("] "));
        const int thread = parts[0].toInt();
        // Lines of different threads may interleave in any way, but each thread's own numbers must
        // count up from 0 without a gap.
        EXPECT_EQ(parts[1].toInt(), next[thread]++);
    }
    EXPECT_EQ(lines, threads * perThread);
}

TEST_F(DebugLogServiceTest, DestructionWritesEverythingQueued)
{
    for (int i = 0; i < 200; ++i)
        log->log(Level::info, QStringLiteral("x"), QString::number(i));
    // The destructor has to drain the queue before the writer stops. The fixture's log is null
    // from here on, so the file is read directly.
    log.reset();
    const QString text = read(path(fileName(now)));
    EXPECT_EQ(text.count(QStringLiteral(" [INFO] [x] ")), 200);
    EXPECT_TRUE(text.endsWith(QStringLiteral(" [INFO] [x] 199\n")));
}

// Replaces Qt's message handler for its lifetime and then puts the earlier one back. The handler
// must be a plain function pointer, so the lambda captures nothing and the state is static. Use
// one instance at a time: a second would empty the lines of the first.
struct CapturedConsole
{
    // Qt calls the handler on whichever thread logs, so appending needs a lock.
    static inline QMutex mutex;
    static inline QStringList lines;
    static inline QtMessageHandler previous = nullptr;

    CapturedConsole()
    {
        lines.clear();
        previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &, const QString &message) {
                const QMutexLocker lock(&mutex);
                lines.append(QString::number(type) + QLatin1Char(' ') + message);
            });
    }
    ~CapturedConsole() { qInstallMessageHandler(previous); }
};

TEST_F(DebugLogServiceTest, FileTaggedCallsUseTheSourceFileAndMirrorProblemsToTheConsole)
{
    log->registerSecret(QStringLiteral("hunter22"), QStringLiteral("<redacted>"));
    const CapturedConsole console;
    // One location serves all three calls, so the line number expected below is known.
    const auto here = std::source_location::current();
    logFileTagged(*log, Level::warning, QStringLiteral("pw hunter22 token=abc"), std::nullopt,
                  here);
    logFileTagged(*log, Level::error, QStringLiteral("failed"), QStringLiteral("sync#0001"), here);
    logFileTagged(*log, Level::debug, QStringLiteral("quiet"), std::nullopt, here);

    const QString at = QStringLiteral("DebugLogServiceTests.cpp:") + QString::number(here.line());
    // The debug call is missing here: only the warning and the error reach the console. The
    // registered word is masked, and so is token=abc, which this test never registered.
    EXPECT_EQ(console.lines.join(QLatin1Char('\n')).toStdString(),
              QString(QString::number(QtWarningMsg) + QStringLiteral(" [W] ") + at +
                      QStringLiteral("  pw <redacted> <redacted>\n") +
                      QString::number(QtCriticalMsg) + QStringLiteral(" [E] ") + at +
                      QStringLiteral("  failed"))
                  .toStdString());
    const QString text = log->combinedLog();
    EXPECT_TRUE(
        text.contains(QStringLiteral(" [WARN] [DebugLogServiceTests] pw <redacted> <redacted>\n")))
        << text.toStdString();
    EXPECT_TRUE(
        text.contains(QStringLiteral(" [ERROR] [sync#0001] [DebugLogServiceTests] failed\n")));
    EXPECT_TRUE(text.contains(QStringLiteral(" [DEBUG] [DebugLogServiceTests] quiet\n")));
}

// The shared log writes on its own thread and keeps its folder for the life of the process: a
// test's temporary home, once removed, must not come back with a later line.
TEST(SharedDebugLogTest, ATestsTemporaryHomeStaysRemovedWhenLinesFollowIt)
{
    QString removedHome;
    {
        const TemporaryHome home;
        removedHome = home.path();
        logDebug(QStringLiteral("logged inside the home"));
    }
    logDebug(QStringLiteral("logged after the home is gone"));
    // Both lines must have been handled before the check; a late write could bring the folder back
    // after the test had passed.
    DebugLogService::shared().flush();
    EXPECT_FALSE(QFileInfo::exists(removedHome));
}

} // namespace
