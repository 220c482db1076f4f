#include "DebugLogTestFixture.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace {

const QString fileName = QStringLiteral("debug-2024-05-01.log");
const QString notice = QStringLiteral("# Older entries removed to stay under 5 MB");

class DebugLogRetentionTest : public DebugLogTest
{
protected:
    QString header() const { return DebugLogService::fileHeader(now); }

    QString line(qint64 ageSeconds, Level level, const QString &message) const
    {
        return DebugLogService::format(now.addSecs(-ageSeconds), level, std::nullopt,
                                       QStringLiteral("x"), message);
    }

    // A header and lines of about 1 KiB, a minute old, up to at least the given size.
    QStringList linesOfSize(qint64 minimumBytes, const QString &tag) const
    {
        QStringList lines{header()};
        qint64 size = header().toUtf8().size() + 1;
        for (int i = 0; size < minimumBytes; ++i) {
            lines.append(line(60, Level::info,
                              tag + QString::number(i) + QLatin1Char(' ') +
                                  QString(1000, QLatin1Char('p'))));
            size += lines.last().toUtf8().size() + 1;
        }
        return lines;
    }

    static QString joined(const QStringList &lines)
    {
        return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }

    // The file the log writes a line of that age to: one file a day.
    QString fileOfAge(qint64 ageSeconds) const
    {
        return QStringLiteral("debug-") +
               now.addSecs(-ageSeconds).toLocalTime().toString(QStringLiteral("yyyy-MM-dd")) +
               QStringLiteral(".log");
    }

    void writeBytes(const QString &name, const QByteArray &bytes) const
    {
        QDir().mkpath(folder());
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    static QByteArray readBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

using Level = DebugLogService::Level;

struct AgeCase
{
    const char *name;
    Level level;
    bool unknownLevel;
    qint64 ageSeconds;
    bool kept;

    friend void PrintTo(const AgeCase &c, std::ostream *out) { *out << c.name; }
};

class DebugLogAgeTest : public DebugLogRetentionTest, public ::testing::WithParamInterface<AgeCase>
{};

TEST_P(DebugLogAgeTest, DropsEntriesPastTheirLevelsAge)
{
    const AgeCase &c = GetParam();
    QString tested = line(c.ageSeconds, c.level, QStringLiteral("tested"));
    if (c.unknownLevel)
        tested.replace(QStringLiteral("[INFO]"), QStringLiteral("[NOTE]"));
    write(fileOfAge(c.ageSeconds), joined({header(), tested}));
    write(fileName, joined({header(), line(0, Level::info, QStringLiteral("fresh"))}));

    log->cleanUp();
    const QString text = log->combinedLog();
    EXPECT_EQ(text.contains(QStringLiteral("tested")), c.kept) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("fresh")));
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, DebugLogAgeTest,
    ::testing::Values(AgeCase{"WarnSevenDays", Level::warning, false, 604'800, true},
                      AgeCase{"WarnOlder", Level::warning, false, 604'801, false},
                      AgeCase{"ErrorSevenDays", Level::error, false, 604'800, true},
                      AgeCase{"ErrorOlder", Level::error, false, 604'801, false},
                      AgeCase{"DebugThreeDays", Level::debug, false, 259'200, true},
                      AgeCase{"DebugOlder", Level::debug, false, 259'201, false},
                      AgeCase{"InfoThreeDays", Level::info, false, 259'200, true},
                      AgeCase{"InfoOlder", Level::info, false, 259'201, false},
                      AgeCase{"UnknownLevelThreeDays", Level::info, true, 259'200, true},
                      AgeCase{"UnknownLevelOlder", Level::info, true, 259'201, false},
                      AgeCase{"Future", Level::debug, false, -86'400, true}),
    [](const ::testing::TestParamInfo<AgeCase> &param) { return std::string(param.param.name); });

TEST_F(DebugLogRetentionTest, FileWithNothingDatedLeftIsDeletedElseRewritten)
{
    const QString oldWarning = line(4 * 86'400, Level::warning, QStringLiteral("kept warning"));
    write(QStringLiteral("debug-2024-04-26.log"),
          joined({header(), line(4 * 86'400, Level::debug, QStringLiteral("old")),
                  line(5 * 86'400, Level::info, QStringLiteral("older"))}));
    write(QStringLiteral("debug-2024-04-27.log"),
          joined({header(), line(4 * 86'400, Level::debug, QStringLiteral("old")), oldWarning}));
    write(QStringLiteral("debug-2024-04-28.log"),
          QStringLiteral("no timestamp here at all, though long\nsecond line\n"));

    log->cleanUp();
    EXPECT_EQ(fileNames(), QStringList{QStringLiteral("debug-2024-04-27.log")});
    EXPECT_EQ(read(path(QStringLiteral("debug-2024-04-27.log"))), joined({header(), oldWarning}));
}

// At launch the clean-up is queued, not waited for: it still runs before the launch line.
TEST_F(DebugLogRetentionTest, QueuedCleanUpRunsBeforeTheNextLine)
{
    const QString oldWarning = line(4 * 86'400, Level::warning, QStringLiteral("kept warning"));
    write(QStringLiteral("debug-2024-04-26.log"),
          joined({header(), line(4 * 86'400, Level::debug, QStringLiteral("old"))}));
    write(QStringLiteral("debug-2024-04-27.log"),
          joined({header(), line(4 * 86'400, Level::debug, QStringLiteral("old")), oldWarning}));

    log->startCleanUp();
    log->log(Level::info, QStringLiteral("app"), QStringLiteral("Launched"));
    log->flush();
    EXPECT_EQ(fileNames(), QStringList({QStringLiteral("debug-2024-04-27.log"), fileName}));
    EXPECT_EQ(read(path(QStringLiteral("debug-2024-04-27.log"))), joined({header(), oldWarning}));
    EXPECT_TRUE(read(path(fileName)).endsWith(QStringLiteral("[app] Launched\n")));
}

TEST_F(DebugLogRetentionTest, ContinuationLinesGoWithTheirEntryAndBlankLinesWithARewrite)
{
    const QString name = fileOfAge(4 * 86'400);
    const QString fresh = line(0, Level::info, QStringLiteral("fresh\nstill fresh"));
    write(name, joined({header(), QStringLiteral("    under the header"), QString(),
                        line(4 * 86'400, Level::debug, QStringLiteral("old\nold detail")), fresh}));
    log->cleanUp();
    EXPECT_EQ(read(path(name)), joined({header(), QStringLiteral("    under the header"), fresh}));
}

// The day in a file's name says what age can drop from it: a day past every age limit goes
// unread, and a recent day is not even opened.
TEST_F(DebugLogRetentionTest, FilesAreJudgedByTheDayInTheirNameWithoutBeingRead)
{
    const QByteArray unreadable = "\xff\xfe not utf-8\n";
    writeBytes(fileOfAge(10 * 86'400), unreadable);
    writeBytes(fileOfAge(86'400), unreadable);
    log->cleanUp();
    EXPECT_EQ(fileNames(), QStringList{fileOfAge(86'400)});
    EXPECT_EQ(readBytes(path(fileOfAge(86'400))), unreadable);
}

// Lines are in time order, so only the part older than the routine limit is read and rewritten;
// the newer part is kept byte for byte, whatever it holds.
TEST_F(DebugLogRetentionTest, TheAgeCutReadsOnlyTheOlderPartOfAFile)
{
    // A day of lines three days ago, one a minute, with a warning among the old ones.
    const qint64 firstAge = 3 * 86'400 + 43'200;
    QStringList older{header()};
    QStringList newer;
    for (qint64 age = firstAge; age > firstAge - 86'400; age -= 60) {
        const bool warning = age == firstAge - 600;
        QString text = line(age, warning ? Level::warning : Level::info,
                            warning ? QStringLiteral("kept warning")
                                    : QStringLiteral("line ") + QString::number(age));
        (age > DebugLogService::routineAgeLimitSeconds ? older : newer).append(text);
    }
    const QByteArray newerBytes = joined(newer).toUtf8() + "\xff\xfe not utf-8\n";
    const QString name = fileOfAge(firstAge);
    writeBytes(name, joined(older).toUtf8() + newerBytes);

    log->cleanUp();
    const QByteArray result = readBytes(path(name));
    EXPECT_EQ(result, (joined({header(), older.at(11)}).toUtf8() + newerBytes));
}

TEST_F(DebugLogRetentionTest, TheSizeCapCutsTheLastFileFromItsEndAlone)
{
    QStringList lines = linesOfSize(6 * 1'048'576, QStringLiteral("g"));
    QByteArray bytes = joined(lines).toUtf8();
    // Far from the end, where the kept entries begin.
    bytes.insert(bytes.indexOf("\n", bytes.size() / 4) + 1, "\xff\xfe not utf-8\n");
    writeBytes(fileName, bytes);

    log->cleanUp();
    const QString text = read(path(fileName));
    EXPECT_TRUE(text.startsWith(joined({header(), notice})));
    EXPECT_TRUE(text.endsWith(lines.last() + QLatin1Char('\n')));
    EXPECT_LE(text.toUtf8().size(), DebugLogService::cutFileBudget + 1024);
}

TEST_F(DebugLogRetentionTest, FileWithNothingToDropIsLeftByteForByte)
{
    const QString text =
        joined({header(), QString(), line(60, Level::info, QStringLiteral("a")), QString()});
    write(fileName, text);
    log->cleanUp();
    EXPECT_EQ(read(path(fileName)), text);
}

TEST_F(DebugLogRetentionTest, UnreadableFileIsLeftAlone)
{
    QDir().mkpath(folder());
    QFile file(path(fileName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xff\xfe not utf-8\n");
    file.close();
    log->cleanUp();
    EXPECT_EQ(fileNames(), QStringList{fileName});
}

TEST_F(DebugLogRetentionTest, LoggingRunsRetentionOnlyAfterMoreThanSixHours)
{
    const QString stale = QStringLiteral("debug-2024-04-01.log");
    const QString staleText =
        joined({header(), line(30 * 86'400, Level::info, QStringLiteral("stale"))});
    log->cleanUp();
    write(stale, staleText);

    now = now.addSecs(21'600);
    log->log(Level::info, QStringLiteral("x"), QStringLiteral("at six hours"));
    log->flush();
    EXPECT_TRUE(QFileInfo::exists(path(stale)));

    now = now.addMSecs(1);
    log->log(Level::info, QStringLiteral("x"), QStringLiteral("just after"));
    log->flush();
    EXPECT_FALSE(QFileInfo::exists(path(stale)));
    EXPECT_TRUE(log->combinedLog().contains(QStringLiteral("just after")));
}

TEST_F(DebugLogRetentionTest, FirstLoggedLineRunsRetentionAndKeepsItself)
{
    write(QStringLiteral("debug-2024-04-01.log"),
          joined({header(), line(30 * 86'400, Level::error, QStringLiteral("stale"))}));
    log->log(Level::info, QStringLiteral("x"), QStringLiteral("first"));
    log->flush();
    ASSERT_EQ(log->logFiles().size(), 1);
    EXPECT_TRUE(log->combinedLog().contains(QStringLiteral("first")));
}

TEST_F(DebugLogRetentionTest, SizeCapDeletesOldestFilesFirst)
{
    write(QStringLiteral("debug-2024-04-29.log"),
          joined(linesOfSize(3 * 1'048'576, QStringLiteral("a"))));
    const QString newer = joined(linesOfSize(3 * 1'048'576, QStringLiteral("b")));
    write(QStringLiteral("debug-2024-04-30.log"), newer);

    log->cleanUp();
    EXPECT_EQ(fileNames(), QStringList{QStringLiteral("debug-2024-04-30.log")});
    EXPECT_EQ(read(path(QStringLiteral("debug-2024-04-30.log"))), newer);
}

TEST_F(DebugLogRetentionTest, SizeCapCutsTheLastFileToItsNewestEntries)
{
    QStringList lines = linesOfSize(6 * 1'048'576, QStringLiteral("c"));
    lines.insert(1, QStringLiteral("# second header"));
    lines.insert(lines.size() - 2, QStringLiteral("stray undated line"));
    lines.append(line(60, Level::warning, QStringLiteral("newest\nwith detail")));
    write(fileName, joined(lines));

    log->cleanUp();
    const QString text = read(path(fileName));
    EXPECT_LT(text.toUtf8().size(), DebugLogService::sizeCap);
    const QStringList result = text.split(QLatin1Char('\n'));
    ASSERT_GT(result.size(), 4);
    EXPECT_EQ(result.mid(0, 3), (QStringList{header(), QStringLiteral("# second header"), notice}));
    // The kept part is copied as it is, so a stray line inside it stays where it was.
    EXPECT_TRUE(text.contains(QStringLiteral("\nstray undated line\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("newest\n    with detail\n")));

    // Exactly the newest entries that fit the budget, one more would not.
    QList<DebugLogService::Entry> original;
    for (const auto &entry : DebugLogService::entries(joined(lines))) {
        if (entry.date)
            original.append(entry);
    }
    QList<DebugLogService::Entry> kept;
    for (const auto &entry : DebugLogService::entries(text)) {
        if (entry.date)
            kept.append(entry);
    }
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(kept, original.mid(original.size() - kept.size()));
    qint64 budget = 0;
    for (const auto &entry : kept)
        budget += entry.text.toUtf8().size() + 1;
    EXPECT_LE(budget, DebugLogService::cutFileBudget);
    const auto &nextOlder = original.at(original.size() - kept.size() - 1);
    EXPECT_GT(budget + nextOlder.text.toUtf8().size() + 1, DebugLogService::cutFileBudget);
}

TEST_F(DebugLogRetentionTest, SizeCapCutsAtTheStartOfAnEntryNotInsideOne)
{
    // Entries of many continuation lines, so the offset the budget asks for falls inside one.
    QStringList lines{header()};
    qint64 size = 0;
    for (int i = 0; size < 6 * 1'048'576; ++i) {
        lines.append(line(60, Level::info,
                          QStringLiteral("entry %1").arg(i) +
                              QStringLiteral("\ndetail %1").arg(i).repeated(37)));
        size += lines.last().toUtf8().size() + 1;
    }
    const QByteArray original = joined(lines).toUtf8();
    writeBytes(fileName, original);

    log->cleanUp();
    const QByteArray result = readBytes(path(fileName));
    const QByteArray top = joined({header(), notice}).toUtf8();
    ASSERT_TRUE(result.startsWith(top));
    const QByteArray kept = result.sliced(top.size());
    EXPECT_TRUE(original.endsWith(kept));
    EXPECT_LE(kept.size(), DebugLogService::cutFileBudget);
    const QList<DebugLogService::Entry> entries = DebugLogService::entries(QString::fromUtf8(kept));
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_TRUE(std::all_of(entries.cbegin(), entries.cend(),
                            [](const DebugLogService::Entry &entry) { return entry.date; }));
    // The entry before the cut would not have fitted.
    const qsizetype previous = original.lastIndexOf("\n20", original.size() - kept.size() - 2) + 1;
    EXPECT_GT(original.size() - previous, DebugLogService::cutFileBudget);
}

TEST_F(DebugLogRetentionTest, CutFileCutAgainGainsAnotherNotice)
{
    write(fileName, joined(linesOfSize(6 * 1'048'576, QStringLiteral("d"))));
    log->cleanUp();
    QStringList again = read(path(fileName)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    again.append(linesOfSize(4 * 1'048'576, QStringLiteral("e")).mid(1));
    write(fileName, joined(again));

    log->cleanUp();
    const QStringList result = read(path(fileName)).split(QLatin1Char('\n'));
    EXPECT_EQ(result.mid(0, 3), (QStringList{header(), notice, notice}));
}

TEST_F(DebugLogRetentionTest, NewestEntryAboveTheBudgetLeavesOnlyHeaders)
{
    QStringList lines = linesOfSize(3 * 1'048'576, QStringLiteral("f"));
    lines.append(line(60, Level::info, QString(2'700'000, QLatin1Char('h'))));
    write(fileName, joined(lines));

    log->cleanUp();
    EXPECT_EQ(read(path(fileName)), joined({header(), notice}));
}

} // namespace
