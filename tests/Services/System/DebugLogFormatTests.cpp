#include "Platform/DebugLogService.h"
#include "Platform/IcuDateTime.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using Level = DebugLogService::Level;

const QDateTime sample = QDateTime::fromMSecsSinceEpoch(1'714'563'912'345, Qt::UTC);

struct FormatCase
{
    const char *name;
    Level level;
    std::optional<const char *> runId;
    const char *category;
    const char *message;
    const char *afterTimestamp;

    friend void PrintTo(const FormatCase &c, std::ostream *out) { *out << c.name; }
};

class DebugLogFormatTest : public ::testing::TestWithParam<FormatCase>
{};

TEST_P(DebugLogFormatTest, FormatsOneEntry)
{
    const FormatCase &c = GetParam();
    std::optional<QString> runId;
    if (c.runId)
        runId = QString::fromUtf8(*c.runId);
    const QString line = DebugLogService::format(
        sample, c.level, runId, QString::fromUtf8(c.category), QString::fromUtf8(c.message));

    // The timestamp is always 29 characters and reads back as the event's instant.
    const auto stamp =
        IcuDateTime::parse(line.left(29), QStringLiteral("yyyy-MM-dd HH:mm:ss.SSS Z"));
    ASSERT_TRUE(stamp.has_value()) << line.toStdString();
    EXPECT_EQ(*stamp, sample);
    EXPECT_EQ(line.mid(29).toStdString(), c.afterTimestamp);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DebugLogFormatTest,
    ::testing::Values(
        FormatCase{"RunTag", Level::warning, "sync#0A3F", "log:sync", "Sync Now — Failed",
                   " [WARN] [sync#0A3F] [log:sync] Sync Now — Failed"},
        FormatCase{"NoRunTag", Level::info, std::nullopt, "app", "Launched",
                   " [INFO] [app] Launched"},
        FormatCase{"TwoLines", Level::debug, std::nullopt, "x", "a\nb", " [DEBUG] [x] a\n    b"},
        FormatCase{"TrailingLineFeed", Level::error, std::nullopt, "x", "a\n",
                   " [ERROR] [x] a\n    "},
        FormatCase{"EmptyMiddleLine", Level::info, "booknow#0001", "run", "a\n\nb",
                   " [INFO] [booknow#0001] [run] a\n    \n    b"},
        FormatCase{"EmptyCategory", Level::info, std::nullopt, "", "m", " [INFO] [] m"},
        FormatCase{"EmptyMessage", Level::info, std::nullopt, "app", "", " [INFO] [app] "}),
    [](const ::testing::TestParamInfo<FormatCase> &param) {
        return std::string(param.param.name);
    });

TEST(DebugLogFormat, TimestampsOfNeighbouringInstantsReadBackExactly)
{
    const qint64 base = 1'714'563'912'000;
    for (const qint64 milliseconds : {base, base + 7, base + 999, base + 1000, base + 1, qint64(-1),
                                      qint64(-1000), qint64(-1001), base + 86'400'000 + 45}) {
        const QDateTime date = QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
        const QString line = DebugLogService::format(date, Level::info, std::nullopt,
                                                     QStringLiteral("x"), QStringLiteral("y"));
        EXPECT_EQ(IcuDateTime::parse(line.left(29), QStringLiteral("yyyy-MM-dd HH:mm:ss.SSS Z")),
                  date)
            << line.toStdString();
        EXPECT_EQ(line.left(29),
                  IcuDateTime::format(date, QStringLiteral("yyyy-MM-dd HH:mm:ss.SSS Z")));
    }
}

TEST(DebugLogFormat, LevelsPrintTheirRawValues)
{
    EXPECT_EQ(DebugLogService::rawValue(Level::debug), QStringLiteral("DEBUG"));
    EXPECT_EQ(DebugLogService::rawValue(Level::info), QStringLiteral("INFO"));
    EXPECT_EQ(DebugLogService::rawValue(Level::warning), QStringLiteral("WARN"));
    EXPECT_EQ(DebugLogService::rawValue(Level::error), QStringLiteral("ERROR"));
}

TEST(DebugLogFormat, HeaderNamesVersionSystemDayAndZone)
{
    const QString header = DebugLogService::fileHeader(sample);
    const QString day = IcuDateTime::format(sample, QStringLiteral("yyyy-MM-dd"));
    EXPECT_TRUE(header.startsWith(QStringLiteral("# Ondrel 1.2 (10) \u00B7 ")))
        << header.toStdString();
    EXPECT_TRUE(header.endsWith(QStringLiteral(" \u00B7 log for ") + day + QStringLiteral(" (") +
                                IcuDateTime::systemZoneId() + QLatin1Char(')')))
        << header.toStdString();
    EXPECT_FALSE(header.contains(QLatin1Char('\n')));
}

QString dated(const char *rest)
{
    return QStringLiteral("2024-05-01 13:45:12.345 +0200") + QString::fromUtf8(rest);
}

TEST(DebugLogEntries, SplitsFileIntoDatedAndUndatedEntries)
{
    const QString text = QStringLiteral("# header\n"
                                        "    under the header\n") +
                         dated(" [WARN] [run] first\n    second\n\n    third\n") +
                         dated(" [NOTE] [x] odd level\n") + dated(" [INFO]\n") +
                         QStringLiteral("not a timestamp line that is long enough\n"
                                        "    after an undated line\n");
    const QDateTime stamp = QDateTime::fromMSecsSinceEpoch(1'714'563'912'345, Qt::UTC);

    const QList<DebugLogService::Entry> expected = {
        {QStringLiteral("# header"), std::nullopt, std::nullopt},
        {QStringLiteral("    under the header"), std::nullopt, std::nullopt},
        {dated(" [WARN] [run] first\n    second\n    third"), stamp, Level::warning},
        {dated(" [NOTE] [x] odd level"), stamp, std::nullopt},
        {dated(" [INFO]"), stamp, Level::info},
        {QStringLiteral("not a timestamp line that is long enough"), std::nullopt, std::nullopt},
        {QStringLiteral("    after an undated line"), std::nullopt, std::nullopt},
    };
    EXPECT_EQ(DebugLogService::entries(text), expected);
}

TEST(DebugLogEntries, DatedLineNeedsMoreThanThirtyCharactersAndAValidStamp)
{
    // Exactly 30 characters: the stamp and one more.
    const auto shortLine = DebugLogService::entries(dated(" "));
    ASSERT_EQ(shortLine.size(), 1);
    EXPECT_FALSE(shortLine.first().date);

    const auto badStamp =
        DebugLogService::entries(QStringLiteral("2024-13-01 13:45:12.345 +0200 [INFO] [x] y"));
    ASSERT_EQ(badStamp.size(), 1);
    EXPECT_FALSE(badStamp.first().date);

    EXPECT_TRUE(DebugLogService::entries(QString()).isEmpty());
}

// Timestamps are read without the pattern parser where they are plain; both must agree on every
// stamp, plain or not.
TEST(DebugLogEntries, StampsReadAsThePatternParserReadsThem)
{
    const char *const stamps[] = {
        "2024-05-01 13:45:12.345 +0200", "2024-02-29 00:00:00.000 -0930",
        "2023-02-29 10:00:00.000 +0000", "2024-04-31 10:00:00.000 +0000",
        "2024-12-31 23:59:59.999 +1400", "2024-05-01 24:00:00.000 +0000",
        "2024-05-01 13:60:00.000 +0000", "2024-05-01 13:45:12.345 +2300",
        "1970-01-01 00:00:00.000 +0100", "0999-05-01 13:45:12.345 +0000",
        "2024-05-01 13:45:12.345 Z0000", "2024-05-01T13:45:12.345 +0200",
        "2024-05-01 13:45:1x.345 +0200", "2024-05-01 13:45:12.345 +02:0",
    };
    for (const char *stamp : stamps) {
        const QString text = QString::fromLatin1(stamp);
        const auto read = DebugLogService::entries(text + QStringLiteral(" [INFO] [x] y"));
        ASSERT_EQ(read.size(), 1) << stamp;
        EXPECT_EQ(read.first().date,
                  IcuDateTime::parse(text, QStringLiteral("yyyy-MM-dd HH:mm:ss.SSS Z"),
                                     IcuDateTime::posixLocale))
            << stamp;
    }
}

TEST(DebugLogEntries, FormattedEntryReadsBack)
{
    const QString line = DebugLogService::format(sample, Level::error, QStringLiteral("sync#0A3F"),
                                                 QStringLiteral("net"), QStringLiteral("a\nb"));
    const QList<DebugLogService::Entry> expected = {{line, sample, Level::error}};
    EXPECT_EQ(DebugLogService::entries(line + QLatin1Char('\n')), expected);
}

} // namespace
