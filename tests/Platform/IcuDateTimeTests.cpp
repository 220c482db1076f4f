/*
 * Checks IcuDateTime's formatting, parsing and calendar arithmetic, mostly against one fixed
 * instant shared by the tests. Expected values are written out where the result is known, while
 * the ISO 8601 tests compare the quick paths with a slower reference: Qt's reader for parsing and
 * the pattern formatter for writing. Zones with daylight saving are used to tell wall clock days
 * from spans of 24 hours. Bad input is expected to come back as an empty optional, an empty text
 * or zero.
 */
#include "Platform/IcuDateTime.h"

#include <gtest/gtest.h>

namespace {

// 2024-05-01 11:45:12.345 UTC
const QDateTime sample = QDateTime::fromMSecsSinceEpoch(1'714'563'912'345, Qt::UTC);

struct FormatCase
{
    const char *pattern;
    const char *locale;
    const char *zone;
    const char *expected;
};

class IcuFormatTest : public ::testing::TestWithParam<FormatCase>
{};

TEST_P(IcuFormatTest, FormatsPatternInZone)
{
    const FormatCase &c = GetParam();
    EXPECT_EQ(IcuDateTime::format(sample, QString::fromUtf8(c.pattern), QString::fromUtf8(c.locale),
                                  QString::fromUtf8(c.zone))
                  .toStdString(),
              c.expected);
}

// The instant is 11:45 UTC, so Berlin at +2 shows 13:45, Los Angeles at -7 shows 04:45 and Chicago
// at -5 shows 6:45. The German case shows that the locale picks the names, whatever the pattern.
INSTANTIATE_TEST_SUITE_P(
    Patterns, IcuFormatTest,
    ::testing::Values(FormatCase{"yyyy-MM-dd HH:mm:ss.SSS Z", "en_US_POSIX", "Europe/Berlin",
                                 "2024-05-01 13:45:12.345 +0200"},
                      FormatCase{"yyyy-MM-dd HH:mm:ss.SSS Z", "en_US_POSIX", "America/Los_Angeles",
                                 "2024-05-01 04:45:12.345 -0700"},
                      FormatCase{"EEE MMM d", "en_US_POSIX", "America/New_York", "Wed May 1"},
                      FormatCase{"h:mm a", "en_US_POSIX", "America/Chicago", "6:45 AM"},
                      FormatCase{"M/d/yyyy", "en_US", "Pacific/Honolulu", "5/1/2024"},
                      FormatCase{"EEEE", "de_DE", "Europe/Berlin", "Mittwoch"}),
    [](const ::testing::TestParamInfo<FormatCase> &param) {
        // Test names may hold only letters, digits and underscores, which the patterns do not keep
        // to, so the index names the case.
        return "Case" + std::to_string(param.index);
    });

// The log's writer threads format with one shared constant pattern at the same moment: reading
// it must leave its storage alone, or one thread frees what another still reads.
TEST(IcuDateTime, ReadingAPatternLeavesItsStorageAlone)
{
    const QString pattern = QStringLiteral("yyyy-MM-dd HH:mm:ss.SSS Z");
    const QString zone = QStringLiteral("America/New_York");
    // constData() gives the address without detaching, so taking it does not itself move the
    // storage. A call that detached the string would leave another address for the comparison at
    // the end.
    const QChar *patternData = pattern.constData();
    const QChar *zoneData = zone.constData();
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);

    IcuDateTime::format(instant, pattern, IcuDateTime::posixLocale, zone);
    IcuDateTime::parse(QStringLiteral("1970-01-01 00:00:00.000 +0000"), pattern);

    EXPECT_EQ(pattern.constData(), patternData);
    EXPECT_EQ(zone.constData(), zoneData);
}

TEST(IcuDateTime, StrictParseNeedsTheWholeText)
{
    const QString pattern = QStringLiteral("yyyy-MM-dd HH:mm:ss.SSS Z");
    const auto parsed =
        IcuDateTime::parse(QStringLiteral("2024-05-01 13:45:12.345 +0200"), pattern);
    ASSERT_TRUE(parsed.has_value());
    // 13:45:12.345 at +0200 is 11:45:12.345 UTC, the shared instant down to the millisecond.
    EXPECT_EQ(parsed->toMSecsSinceEpoch(), sample.toMSecsSinceEpoch());

    // One character left over after a complete match is enough to refuse the text.
    EXPECT_FALSE(IcuDateTime::parse(QStringLiteral("2024-05-01 13:45:12.345 +0200x"), pattern));
    // Month 13 is refused and not carried over into January 2025.
    EXPECT_FALSE(IcuDateTime::parse(QStringLiteral("2024-13-01 13:45:12.345 +0200"), pattern));
    EXPECT_FALSE(IcuDateTime::parse(QStringLiteral("not a date"), pattern));
    EXPECT_FALSE(IcuDateTime::parse(QString(), pattern));
}

TEST(IcuDateTime, ZoneValidity)
{
    EXPECT_TRUE(IcuDateTime::isValidZone(QStringLiteral("America/Denver")));
    EXPECT_TRUE(IcuDateTime::isValidZone(QStringLiteral("UTC")));
    EXPECT_FALSE(IcuDateTime::isValidZone(QStringLiteral("Mars/Olympus_Mons")));
    EXPECT_FALSE(IcuDateTime::isValidZone(QString()));
}

TEST(IcuDateTime, UtcOffsetFollowsDaylightSaving)
{
    const QDateTime winter = QDateTime::fromSecsSinceEpoch(1'704'110'400, Qt::UTC); // 2024-01-01
    const QString newYork = QStringLiteral("America/New_York");
    EXPECT_EQ(IcuDateTime::utcOffsetSeconds(sample, newYork), -4 * 3600);
    EXPECT_EQ(IcuDateTime::utcOffsetSeconds(winter, newYork), -5 * 3600);
    // India is five and a half hours ahead: 5.5 * 3600 = 19,800. Offsets are therefore not always
    // whole hours.
    EXPECT_EQ(IcuDateTime::utcOffsetSeconds(sample, QStringLiteral("Asia/Kolkata")), 19'800);
    EXPECT_EQ(IcuDateTime::utcOffsetSeconds(sample, QStringLiteral("UTC")), 0);
    // An unknown zone gives the same 0 as UTC, so a caller that must tell them apart has to ask
    // isValidZone first.
    EXPECT_EQ(IcuDateTime::utcOffsetSeconds(sample, QStringLiteral("Mars/Olympus_Mons")), 0);
}

TEST(IcuDateTime, ComponentsRoundTripInZone)
{
    const auto parts = IcuDateTime::components(sample, QStringLiteral("America/New_York"));
    EXPECT_EQ(parts.year, 2024);
    EXPECT_EQ(parts.month, 5);
    EXPECT_EQ(parts.day, 1);
    EXPECT_EQ(parts.hour, 7);
    EXPECT_EQ(parts.minute, 45);
    // Weekdays count from Sunday as 1, which makes this Wednesday 4.
    EXPECT_EQ(parts.weekday, 4);
    // The parts must also carry the milliseconds, or the instant built from them would miss the
    // original by 345 ms.
    const auto back = IcuDateTime::instant(parts, QStringLiteral("America/New_York"));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->toMSecsSinceEpoch(), sample.toMSecsSinceEpoch());
}

TEST(IcuDateTime, AddingDaysKeepsWallClockAcrossDaylightSaving)
{
    const QString zone = QStringLiteral("America/New_York");
    const auto beforeChange = IcuDateTime::instant({2024, 3, 9, 9, 0, 0, 0, 0}, zone);
    ASSERT_TRUE(beforeChange.has_value());
    const QDateTime nextDay = IcuDateTime::addingDays(*beforeChange, 1, zone);
    // New York moves its clocks forward on 10 March 2024. From 09:00 at UTC-5 to 09:00 at UTC-4
    // the instants are 14:00 and 13:00 UTC, only 23 hours apart; adding 24 hours would land on
    // 10:00.
    EXPECT_EQ(beforeChange->secsTo(nextDay), 23 * 3600);
    EXPECT_EQ(IcuDateTime::components(nextDay, zone).hour, 9);
    EXPECT_EQ(IcuDateTime::components(IcuDateTime::startOfDay(nextDay, zone), zone).hour, 0);
}

TEST(IcuDateTime, Iso8601)
{
    // The text has whole seconds only; the 345 ms are cut off.
    EXPECT_EQ(IcuDateTime::iso8601(sample), QStringLiteral("2024-05-01T11:45:12Z"));
    struct Case
    {
        const char *text;
        qint64 expectedMs;
    };
    // A fraction counts as a decimal part of a second, so .3 means 300 ms and not 3. An offset is
    // taken off to reach UTC, which makes 13:45:12+02:00 the same moment as 11:45:12Z.
    for (const Case &c : {Case{"2024-05-01T11:45:12Z", 1'714'563'912'000},
                          Case{"2024-05-01T11:45:12.345Z", 1'714'563'912'345},
                          Case{"2024-05-01T11:45:12.3Z", 1'714'563'912'300},
                          Case{"2024-05-01T13:45:12+02:00", 1'714'563'912'000}}) {
        const auto parsed = IcuDateTime::parseIso8601(QString::fromUtf8(c.text));
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(parsed->toMSecsSinceEpoch(), c.expectedMs) << c.text;
    }
    // A time without Z or an offset names no moment and is refused. So are near misses such as a
    // dot with no digits, a trailing line break, a one-digit offset hour, and a full-width digit
    // that a Unicode digit test would accept.
    for (const char *bad :
         {"2024-05-01T11:45:12", "2024-05-01", "yesterday", "", "2024-05-01T11:45:12.Z",
          "2024-05-01T11:45:12Z\n", "2024-05-01T11:45:12ZZ", "2024-05-01 11:45:12Z",
          "2024-05-01T11:45:12+02:0", "2024-05-01T11:45:12+2:00", "\uFF12024-05-01T11:45:12Z"})
        EXPECT_FALSE(IcuDateTime::parseIso8601(QString::fromUtf8(bad))) << bad;
}

// Texts in the form this program writes are read without Qt's general reader: the moment read
// is Qt's, across month ends, leap days and centuries, and so is every refusal.
TEST(IcuDateTime, Iso8601ReadsWhatQtReads)
{
    // Qt's answer is turned into UTC so that the time spec can be compared as well as the moment.
    // An invalid date becomes an empty optional, the form in which parseIso8601 refuses.
    const auto qtReading = [](const QString &text) -> std::optional<QDateTime> {
        const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
        return parsed.isValid() ? std::optional<QDateTime>(parsed.toUTC()) : std::nullopt;
    };
    QStringList texts;
    // Runs from the start of 1900 to the start of 2100. The step of about 88.6 days is no whole
    // number of days or seconds, so the month, the time of day and the milliseconds all vary from
    // one text to the next.
    for (qint64 milliseconds = -2'208'988'800'000; milliseconds < 4'102'444'800'000;
         milliseconds += 7'654'321'987) {
        const QDateTime instant = QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
        texts << IcuDateTime::iso8601(instant) << IcuDateTime::iso8601WithMilliseconds(instant);
    }
    // No outcome is listed for these; Qt decides. The February dates cover the leap rule: 2000 has
    // a 29th, while 2100 and 2023 do not. Others go one past a limit or give four digits of
    // fraction.
    for (const char *edge :
         {"2024-02-29T23:59:59.999Z", "2023-02-29T00:00:00Z", "2100-02-29T00:00:00Z",
          "2000-02-29T12:00:00Z", "2024-04-31T00:00:00Z", "2024-13-01T00:00:00Z",
          "2024-00-10T00:00:00Z", "2024-05-00T00:00:00Z", "2024-05-01T24:00:00Z",
          "2024-05-01T23:60:00Z", "2024-05-01T23:59:60Z", "0000-01-01T00:00:00Z",
          "9999-12-31T23:59:59.999Z", "2024-05-01T11:45:12.1234Z"})
        texts << QString::fromUtf8(edge);
    for (const QString &text : std::as_const(texts)) {
        const std::optional<QDateTime> expected = qtReading(text);
        const std::optional<QDateTime> read = IcuDateTime::parseIso8601(text);
        ASSERT_EQ(read.has_value(), expected.has_value()) << text.toStdString();
        if (read) {
            EXPECT_EQ(read->toMSecsSinceEpoch(), expected->toMSecsSinceEpoch())
                << text.toStdString();
            EXPECT_EQ(read->timeSpec(), expected->timeSpec()) << text.toStdString();
        }
    }
}

// The texts written without a formatter match the formatter's, the years around them included.
TEST(IcuDateTime, Iso8601TextsMatchTheFormatter)
{
    const QString utc = QStringLiteral("UTC");
    // The negative values fall before 1970, where rounding toward zero would give the wrong
    // second: -1 is 1969-12-31T23:59:59.999. The last two lie on either side of the step from year
    // 9999 to 10000, where the year grows to five digits.
    for (const qint64 milliseconds :
         {qint64(0), qint64(-1), qint64(-86'400'001), qint64(951'782'400'007),
          qint64(1'714'563'912'345), qint64(1'735'689'599'999), qint64(253'402'300'799'999),
          qint64(253'402'300'800'000)}) {
        const QDateTime instant = QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
        EXPECT_EQ(IcuDateTime::iso8601WithMilliseconds(instant),
                  IcuDateTime::format(instant, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.SSS'Z'"),
                                      IcuDateTime::posixLocale, utc))
            << milliseconds;
        // XXXXX writes a zero offset as Z, while the pattern above quotes Z as plain text. Both
        // rely on the zone being UTC.
        EXPECT_EQ(IcuDateTime::iso8601(instant),
                  IcuDateTime::format(instant, QStringLiteral("yyyy-MM-dd'T'HH:mm:ssXXXXX"),
                                      IcuDateTime::posixLocale, utc))
            << milliseconds;
    }
}

} // namespace

TEST(IcuDateTime, SkeletonsFollowTheLocale)
{
    const QString zone = QStringLiteral("America/New_York");
    // A skeleton only names the wanted fields. Their order and punctuation come from the locale,
    // so one skeleton gives "May 1, 2024" and "1. Mai 2024".
    EXPECT_EQ(
        IcuDateTime::formatSkeleton(sample, QStringLiteral("yMMMd"), QStringLiteral("en_US"), zone),
        QStringLiteral("May 1, 2024"));
    EXPECT_EQ(
        IcuDateTime::formatSkeleton(sample, QStringLiteral("yMMMd"), QStringLiteral("de_DE"), zone),
        QStringLiteral("1. Mai 2024"));
    EXPECT_EQ(
        IcuDateTime::formatSkeleton(sample, QStringLiteral("EEEE"), QStringLiteral("en_US"), zone),
        QStringLiteral("Wednesday"));
}

TEST(IcuDateTime, WholeDaysCountWallClockDaysInTheZone)
{
    const QString zone = QStringLiteral("America/New_York");
    const auto start = IcuDateTime::instant({2024, 3, 3, 12, 0, 0, 0, 0}, zone);
    ASSERT_TRUE(start.has_value());
    // The week crosses the change on 10 March, so it lasts 167 hours and not 168. Dividing seconds
    // by 86,400 would count 6 days for the full week; the wall clock count gives 7. An hour less
    // than that is 6.
    const QDateTime almostWeek = IcuDateTime::addingDays(*start, 7, zone).addSecs(-3600);
    EXPECT_EQ(IcuDateTime::wholeDaysBetween(*start, almostWeek, zone), 6);
    EXPECT_EQ(IcuDateTime::wholeDaysBetween(*start, IcuDateTime::addingDays(*start, 7, zone), zone),
              7);
    // Backwards, the part of a day is cut toward zero as well: -6, not -7.
    EXPECT_EQ(IcuDateTime::wholeDaysBetween(almostWeek, *start, zone), -6);
    EXPECT_EQ(IcuDateTime::wholeDaysBetween(QDateTime(), *start, zone), std::nullopt);
}

TEST(IcuDateTime, RelativeTimeTakesTheLargestWholeUnit)
{
    const QString locale = QStringLiteral("en_US");
    // The rest is cut off, not rounded: 330 seconds are 5 minutes, and 2 days and 10 seconds are 2
    // days.
    EXPECT_EQ(IcuDateTime::formatRelative(sample.addSecs(-5 * 60 - 30), sample, locale),
              QStringLiteral("5 minutes ago"));
    EXPECT_EQ(IcuDateTime::formatRelative(sample.addSecs(2 * 86'400 + 10), sample, locale),
              QStringLiteral("in 2 days"));
    EXPECT_EQ(IcuDateTime::formatRelative(sample.addSecs(-3 * 3600), sample, locale),
              QStringLiteral("3 hours ago"));
}

// A session with no language set runs in the POSIX locale; one of a unit is still singular.
TEST(IcuDateTime, ThePosixLocaleReadsOneUnitInTheSingular)
{
    for (const QString &locale : {QStringLiteral("C"), QStringLiteral("POSIX")}) {
        SCOPED_TRACE(locale.toStdString());
        // 90 seconds hold one whole minute, so the count is exactly one and shows whether the
        // singular is picked.
        EXPECT_EQ(IcuDateTime::formatElapsed(sample.addSecs(-90), sample, locale),
                  QStringLiteral("1 minute ago"));
        EXPECT_EQ(IcuDateTime::formatRelative(sample.addSecs(-2 * 3600), sample, locale),
                  QStringLiteral("2 hours ago"));
    }
}

TEST(IcuDateTime, AMomentThatHasPassedNeverReadsAsFuture)
{
    const QString locale = QStringLiteral("en_US");
    // No difference at all counts as past, never as "in 0 seconds". The same holds below for 400
    // ms, which do not fill a second.
    EXPECT_EQ(IcuDateTime::formatRelative(sample, sample, locale), QStringLiteral("0 seconds ago"));
    EXPECT_EQ(IcuDateTime::formatRelative(sample.addMSecs(-400), sample, locale),
              QStringLiteral("0 seconds ago"));
    // An entry stamped by a clock running ahead of this one.
    EXPECT_EQ(IcuDateTime::formatElapsed(sample.addSecs(3), sample, locale),
              QStringLiteral("0 seconds ago"));
    EXPECT_EQ(IcuDateTime::formatElapsed(sample.addSecs(-90), sample, locale),
              QStringLiteral("1 minute ago"));
    // An invalid time gives an empty text.
    EXPECT_EQ(IcuDateTime::formatElapsed(QDateTime(), sample, locale), QString());
}
