/*
 * Checks how RSS release feeds become lists of entries and how publication dates become display
 * text. A test loads a document from the fixtures folder or builds one in code, passes it to
 * AppcastFeed, and compares the versions, notes, channels and flags that come back. The
 * parameterised suites pair a table of cases with one test body, so a new case needs only a new
 * row. Dates are checked twice: against fixed strings, and against what IcuDateTime gives for the
 * same text. The tests share no variables, but one helper redirects the standard error descriptor
 * of the whole process while it runs.
 */
#include "Platform/IcuDateTime.h"
#include "Services/Update/AppcastFeed.h"

#include "support/FixturesFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

// A missing file is recorded as a failure without ending the test, because the fatal GoogleTest
// macros can't be used in a function that returns a value. The caller then goes on with an empty
// document.
QByteArray feedFixture(const QString &name)
{
    QFile file(fixturesFolder() + QStringLiteral("/feeds/") + name);
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << name.toStdString();
    return file.readAll();
}

// Declares the vc prefix that item() relies on. The items go in unescaped, so callers can pass
// markup, and an empty string gives a feed with an empty channel.
QByteArray feed(const QString &items)
{
    return (QStringLiteral("<?xml version=\"1.0\"?><rss version=\"2.0\" "
                           "xmlns:vc=\"https://ondrel.example/xml/vc\"><channel>") +
            items + QStringLiteral("</channel></rss>"))
        .toUtf8();
}

// Both values are inserted as raw XML. Without a channel the element is left out altogether, not
// written empty.
QString item(const QString &version, const QString &channel = {})
{
    QString text =
        QStringLiteral("<item><vc:shortVersion>") + version + QStringLiteral("</vc:shortVersion>");
    if (!channel.isEmpty())
        text += QStringLiteral("<vc:channel>") + channel + QStringLiteral("</vc:channel>");
    return text + QStringLiteral("</item>");
}

// Reduces entries to their versions in list order, so that a single comparison checks count, order
// and identity.
QStringList versions(const QList<AppcastEntry> &entries)
{
    QStringList result;
    for (const auto &entry : entries)
        result.append(entry.version);
    return result;
}

// Everything written to the standard error stream while `work` runs.
QByteArray standardErrorOf(const std::function<void()> &work)
{
    QTemporaryFile capture;
    if (!capture.open()) {
        ADD_FAILURE() << "no capture file";
        return {};
    }
    // Text buffered before this point belongs to the real stream; left unflushed, it would land in
    // the capture and be blamed on `work`.
    std::fflush(stderr);
    // Keeps a second descriptor for the real stream so that it can be put back. Swapping at
    // descriptor level also catches output from C libraries and direct writes, not only what goes
    // through C++ streams.
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(capture.handle(), STDERR_FILENO);
    work();
    // Must come before the descriptor is restored, or output still buffered would go to the real
    // stream and be missing from the result.
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    // Writing through the duplicated descriptor moved the file offset that both share, so reading
    // has to start again from the beginning.
    capture.seek(0);
    return capture.readAll();
}

// A feed whose first release is whole and whose second holds `broken` as raw bytes.
QByteArray feedBrokenAfterOneRelease(const QByteArray &broken)
{
    // The bytes replace an ASCII placeholder after the text has become UTF-8. Passed through a
    // QString instead, an invalid byte such as 0xFF would be re-encoded as valid UTF-8 and the
    // fault would vanish.
    return feed(item(QStringLiteral("2.0")) + QStringLiteral("@broken@"))
        .replace("@broken@", broken);
}

TEST(AppcastFeedTest, ReadsTheEdgeCasesOfTheFeedFormat)
{
    const AppcastFeed::Reading reading =
        AppcastFeed::read(feedFixture(QStringLiteral("edge-cases.xml")));
    ASSERT_FALSE(reading.failed);
    const auto &entries = reading.entries;
    // Fatal on a mismatch, since the indexing below is valid only with five entries.
    ASSERT_EQ(entries.size(), 5);

    EXPECT_EQ(entries[0].version, QStringLiteral("1.4"));
    // Only the short notes receive the fallback; the detailed notes of the same entry stay empty.
    EXPECT_EQ(entries[0].shortNotes, QStringList{AppcastFeed::fallbackNote});
    EXPECT_TRUE(entries[0].detailedNotes.isEmpty());
    EXPECT_FALSE(entries[0].channel.has_value());

    EXPECT_EQ(entries[1].date, QStringLiteral("2024-05-01T10:00:00Z"));
    EXPECT_EQ(entries[1].shortNotes,
              (QStringList{QStringLiteral("word"), QStringLiteral("Fish & chips")}));
    EXPECT_EQ(entries[1].detailedNotes,
              (QStringList{QStringLiteral("Detail one"), QStringLiteral("Detail two")}));
    EXPECT_FALSE(entries[1].channel.has_value());

    EXPECT_TRUE(entries[2].isBeta());
    EXPECT_EQ(entries[2].shortNotes, QStringList{AppcastFeed::fallbackNote});
    EXPECT_TRUE(entries[2].date.isEmpty());

    // The channel keeps the spelling of the feed, capital letter included, which matters to the
    // beta filter tested further down.
    EXPECT_EQ(entries[3].channel, QStringLiteral("Beta"));
    EXPECT_EQ(entries[3].shortNotes, QStringList{QStringLiteral("First")});

    // Notes can still contain em tags and character references, while entry 1 above has a bare
    // ampersand. Code that displays them has to cope with both forms.
    EXPECT_EQ(entries[4].shortNotes,
              (QStringList{QStringLiteral("Now <em>faster</em>"), QStringLiteral("a &lt; b"),
                           QStringLiteral("it&#39;s"), QStringLiteral("it's \"ok\" >")}));
}

TEST(AppcastFeedTest, JoinsCDataPiecesAndDropsPlainTextInNotes)
{
    // parse() yields just the entries; tests that need the failed or isFeed flags call read().
    const auto entries = AppcastFeed::parse(feedFixture(QStringLiteral("cdata-pieces.xml")));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].shortNotes,
              (QStringList{QStringLiteral("Split across blocks"), QStringLiteral("Second")}));
    // A channel given only as CDATA is no channel.
    EXPECT_FALSE(entries[0].channel.has_value());
}

TEST(AppcastFeedTest, AnUndeclaredPrefixDoesNotEndTheReading)
{
    const auto reading = AppcastFeed::read(feedFixture(QStringLiteral("undeclared-prefix.xml")));
    EXPECT_FALSE(reading.failed);
    // Fatal, because the next check indexes the first entry.
    ASSERT_EQ(versions(reading.entries),
              (QStringList{QStringLiteral("3.0"), QStringLiteral("2.9")}));
    EXPECT_EQ(reading.entries[0].detailedNotes, QStringList{QStringLiteral("Detailed")});
}

TEST(AppcastFeedTest, ATruncatedFeedKeepsTheCompletedReleasesAndSaysItFailed)
{
    // The two results are independent: the failed flag reports that the list may be incomplete,
    // yet the releases finished before the cut remain usable.
    const auto reading = AppcastFeed::read(feedFixture(QStringLiteral("truncated.xml")));
    EXPECT_TRUE(reading.failed);
    EXPECT_EQ(versions(reading.entries), QStringList{QStringLiteral("1.9")});
}

TEST(AppcastFeedTest, DocumentsThatAreNoFeedGiveNothing)
{
    // Covers no data at all, well-formed markup with the wrong root element, and text that isn't
    // XML.
    for (const QByteArray &body : {QByteArray(), QByteArray("<html><body>Not found</body></html>"),
                                   QByteArray("{\"error\": true}")}) {
        const auto reading = AppcastFeed::read(body);
        EXPECT_TRUE(reading.entries.isEmpty()) << body.constData();
        EXPECT_FALSE(reading.isFeed) << body.constData();
    }
    // An empty channel still counts as a feed, so isFeed separates "no releases" from "not a
    // feed", which the entry list alone can't do.
    EXPECT_TRUE(AppcastFeed::read(feed({})).isFeed);
}

struct HostileFeed
{
    const char *name;
    const char *file;
    // The exact number of releases that must survive; zero means the document yields none.
    qsizetype releases;
};

class HostileFeedTest : public testing::TestWithParam<HostileFeed>
{};

TEST_P(HostileFeedTest, ExpandsNothingAndEndsQuickly)
{
    // Loaded before the timer starts, so that disk access doesn't count towards the limit of 100
    // milliseconds.
    const QByteArray document = feedFixture(QString::fromLatin1(GetParam().file));
    QElapsedTimer timer;
    timer.start();
    const auto reading = AppcastFeed::read(document);
    EXPECT_LT(timer.elapsed(), 100);
    // Not fatal, so if releases turn up where none are expected, the loop still examines their
    // contents.
    EXPECT_EQ(reading.entries.size(), GetParam().releases);
    for (const auto &entry : reading.entries) {
        // An expanded entity would show up as an overlong field, even if the expansion was fast.
        EXPECT_LT(entry.version.size(), 100);
        EXPECT_LT(entry.date.size(), 100);
        // Entries in a Unix password file can begin this way, so a match would mean that a local
        // file had been pulled into the date.
        EXPECT_FALSE(entry.date.contains(QStringLiteral("root:")));
    }
}

INSTANTIATE_TEST_SUITE_P(Feeds, HostileFeedTest,
                         testing::Values(HostileFeed{"EntityBomb", "entity-bomb.xml", 0},
                                         HostileFeed{"ExternalEntity", "external-entity.xml", 0},
                                         // The subset is never opened, so the feed still reads.
                                         HostileFeed{"ExternalDtd", "external-dtd.xml", 1},
                                         HostileFeed{"ExternalParameterEntity",
                                                     "external-parameter-entity.xml", 0}),
                         [](const ::testing::TestParamInfo<HostileFeed> &param) {
                             // Becomes the last part of the test's name, as in
                             // ExpandsNothingAndEndsQuickly/EntityBomb. GoogleTest accepts only
                             // letters, digits and underscores here, and each name must be unique
                             // within the suite.
                             return std::string(param.param.name);
                         });

// Carries the document itself instead of a file name, since the cases are assembled in code from
// raw bytes.
struct DamagedFeed
{
    const char *name;
    QByteArray document;
};

class DamagedFeedTest : public testing::TestWithParam<DamagedFeed>
{};

TEST_P(DamagedFeedTest, KeepsTheReleasesBeforeTheFault)
{
    const auto reading = AppcastFeed::read(GetParam().document);
    EXPECT_TRUE(reading.failed);
    // Version 2.0 is the whole release that the helper puts first. The damaged one must be absent
    // even when its own version was readable: in InvalidUtf8InNotes, 1.9 is complete before the
    // bad bytes appear in the description.
    EXPECT_EQ(versions(reading.entries), QStringList{QStringLiteral("2.0")});
}

// The faults are bytes that can't occur in UTF-8, an HTML entity that XML doesn't predefine, and
// an end tag that doesn't match the open element.
INSTANTIATE_TEST_SUITE_P(
    Feeds, DamagedFeedTest,
    testing::Values(
        DamagedFeed{"InvalidUtf8InNotes",
                    feedBrokenAfterOneRelease("<item><vc:shortVersion>1.9</vc:shortVersion>"
                                              "<description><![CDATA[<li>\xff\xfe</li>]]>"
                                              "</description></item>")},
        DamagedFeed{"UndeclaredEntity", feedBrokenAfterOneRelease("<item><vc:shortVersion>1.9&nbsp;"
                                                                  "</vc:shortVersion></item>")},
        DamagedFeed{"UnclosedElement", feedBrokenAfterOneRelease("<item><pubDate></item>")}),
    [](const ::testing::TestParamInfo<DamagedFeed> &param) {
        return std::string(param.param.name);
    });

struct EncodedFeed
{
    const char *name;
    // What the bytes are really written in, whereas `declared` is what the XML declaration claims.
    // They differ for UTF-16, whose declared name doesn't give the byte order; the byte order mark
    // does.
    QStringConverter::Encoding encoding;
    const char *declared;
    bool byteOrderMark;
};

class EncodedFeedTest : public testing::TestWithParam<EncodedFeed>
{};

// The encoding is told from the document's first bytes or its declaration; the notes come out
// the same either way.
TEST_P(EncodedFeedTest, ReadsTheDocumentInItsEncoding)
{
    const auto &param = GetParam();
    // The vc prefix isn't declared in this document, so the test also depends on undeclared
    // prefixes being tolerated. The accented letters reveal a wrong decoding: in Latin-1 the last
    // letter of the version is the single byte 0xE9, which is invalid as UTF-8 before a less-than
    // sign.
    const QString text =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"") + QString::fromLatin1(param.declared) +
        QStringLiteral("\"?><rss><channel><item><vc:shortVersion>Caf\u00e9</vc:shortVersion>"
                       "<description><![CDATA[<li>Cr\u00e8me</li>]]></description>"
                       "</item></channel></rss>");
    QStringEncoder encoder(param.encoding, param.byteOrderMark ? QStringConverter::Flag::WriteBom
                                                               : QStringConverter::Flag::Default);
    const auto reading = AppcastFeed::read(encoder(text));
    EXPECT_FALSE(reading.failed);
    ASSERT_EQ(reading.entries.size(), 1);
    EXPECT_EQ(reading.entries[0].version, QStringLiteral("Caf\u00e9"));
    EXPECT_EQ(reading.entries[0].shortNotes, QStringList{QStringLiteral("Cr\u00e8me")});
}

INSTANTIATE_TEST_SUITE_P(
    Feeds, EncodedFeedTest,
    testing::Values(EncodedFeed{"Utf8WithByteOrderMark", QStringConverter::Utf8, "utf-8", true},
                    EncodedFeed{"Latin1", QStringConverter::Latin1, "ISO-8859-1", false},
                    EncodedFeed{"Utf16LittleEndian", QStringConverter::Utf16LE, "UTF-16", true},
                    EncodedFeed{"Utf16BigEndian", QStringConverter::Utf16BE, "UTF-16", true}),
    [](const ::testing::TestParamInfo<EncodedFeed> &param) {
        return std::string(param.param.name);
    });

TEST(AppcastFeedTest, ReadingBrokenAndHostileFeedsWritesNothingToStandardError)
{
    QList<QByteArray> documents{
        QByteArray(),
        QByteArray("{\"error\": true}"),
        feedBrokenAfterOneRelease("<item>&undeclared;</item>"),
        feedBrokenAfterOneRelease("<item>\xff</item>"),
        QByteArray("<?xml version=\"1.0\" encoding=\"no-such-encoding\"?><rss/>"),
        QByteArray("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><rss>\x81\x20\xa0\xff</rss>")};
    const QDir folder(fixturesFolder() + QStringLiteral("/feeds"));
    // Takes in every file of the folder, so a newly added fixture is covered without touching this
    // test.
    for (const QString &name : folder.entryList(QDir::Files))
        documents.append(feedFixture(name));
    for (const QByteArray &document : documents) {
        // The reading itself is discarded; only what was written counts. Fixtures were loaded
        // earlier, outside the capture.
        const QByteArray written = standardErrorOf([&document] { AppcastFeed::read(document); });
        EXPECT_TRUE(written.isEmpty()) << written.constData();
    }
}

TEST(AppcastFeedTest, TwoEqualItemsCompareEqualWithDifferentIds)
{
    // Repeating the string gives two items that are identical byte for byte.
    const auto entries = AppcastFeed::parse(feed(item(QStringLiteral("1.0")).repeated(2)));
    ASSERT_EQ(entries.size(), 2);
    // Equality has to leave the id out, while the id must still tell duplicates apart.
    EXPECT_EQ(entries[0], entries[1]);
    EXPECT_NE(entries[0].id, entries[1].id);
}

TEST(AppcastFeedTest, TheBetaFilterKeepsDocumentOrder)
{
    const auto entries = AppcastFeed::parse(
        feed(item(QStringLiteral("3")) + item(QStringLiteral("2b"), QStringLiteral("beta")) +
             item(QStringLiteral("2a"), QStringLiteral("alpha")) +
             item(QStringLiteral("1"), QStringLiteral("Beta"))));
    // With betas included, nothing is removed or sorted: the order is that of the document, not of
    // the versions.
    EXPECT_EQ(versions(AppcastFeed::visible(entries, true)),
              (QStringList{QStringLiteral("3"), QStringLiteral("2b"), QStringLiteral("2a"),
                           QStringLiteral("1")}));
    // Only the exact lower-case "beta" is filtered out. Release 2b goes, whereas 2a on "alpha" and
    // 1 on "Beta" stay, so the comparison is case-sensitive.
    EXPECT_EQ(versions(AppcastFeed::visible(entries, false)),
              (QStringList{QStringLiteral("3"), QStringLiteral("2a"), QStringLiteral("1")}));
}

struct PubDateCase
{
    const char *name;
    const char *text;
    // Zone in which the date is displayed, independent of the offset written in the text.
    const char *zone;
    const char *expected;
};

class PubDateTest : public testing::TestWithParam<PubDateCase>
{};

TEST_P(PubDateTest, FormatsOrKeepsTheText)
{
    const auto &param = GetParam();
    EXPECT_EQ(
        AppcastFeed::formatPubDate(QString::fromUtf8(param.text), QString::fromUtf8(param.zone)),
        QString::fromUtf8(param.expected));
}

// The day shown is that of the display zone. 00:30 UTC on 5 June is 20:30 on 4 June in New York,
// and 23:30 at -0200 on 1 June is 01:30 UTC on 2 June. Text in another form, such as ISO 8601,
// comes back unchanged, as does an empty string.
INSTANTIATE_TEST_SUITE_P(
    Dates, PubDateTest,
    testing::Values(
        PubDateCase{"Utc", "Tue, 04 Jun 2024 18:00:00 +0000", "UTC", "June 4, 2024"},
        PubDateCase{"JustAfterMidnightWestOfGreenwich", "Wed, 05 Jun 2024 00:30:00 +0000",
                    "America/New_York", "June 4, 2024"},
        PubDateCase{"OffsetInTheText", "Sat, 01 Jun 2024 23:30:00 -0200", "UTC", "June 2, 2024"},
        PubDateCase{"Iso8601", "2024-06-04T18:00:00Z", "UTC", "2024-06-04T18:00:00Z"},
        PubDateCase{"Empty", "", "UTC", ""}),
    [](const ::testing::TestParamInfo<PubDateCase> &param) {
        return std::string(param.param.name);
    });

// Has no expected value, because the test computes it from the date pattern.
struct UsualDateCase
{
    const char *name;
    const char *text;
    const char *zone;
};

class UsualPubDateTest : public testing::TestWithParam<UsualDateCase>
{};

// The common form is read by hand; whatever the text, the result must be what the date pattern
// itself gives.
TEST_P(UsualPubDateTest, AgreesWithTheDatePattern)
{
    const QString text = QString::fromUtf8(GetParam().text);
    const QString zone = QString::fromUtf8(GetParam().zone);
    const auto date = IcuDateTime::parse(text, QStringLiteral("EEE, dd MMM yyyy HH:mm:ss Z"),
                                         IcuDateTime::posixLocale, zone);
    // A text that the pattern rejects is expected back as it is.
    const QString expected = date ? IcuDateTime::format(*date, QStringLiteral("MMMM d, yyyy"),
                                                        IcuDateTime::posixLocale, zone)
                                  : text;
    EXPECT_EQ(AppcastFeed::formatPubDate(text, zone), expected);
}

// Whether an odd text is accepted is left to the pattern; the cases demand only agreement. Several
// sit at a day boundary. LargestOffsets: 12:00 at -2359 is 11:59 UTC on 5 June, then 01:59 on 6
// June at +14. DaylightSavingStarts: 22:30 UTC is 00:30 on 1 April with summer time, but would be
// 23:30 on 31 March without it. LastYearOfFourDigits crosses into the year 10000.
INSTANTIATE_TEST_SUITE_P(
    Dates, UsualPubDateTest,
    testing::Values(
        UsualDateCase{"Usual", "Tue, 04 Jun 2024 18:00:00 +0000", "UTC"},
        UsualDateCase{"UsualInTheSystemZone", "Tue, 04 Jun 2024 18:00:00 +0000", ""},
        UsualDateCase{"SingleDigitDay", "Tue, 4 Jun 2024 18:00:00 +0000", "UTC"},
        UsualDateCase{"ThreeDigitDay", "Tue, 004 Jun 2024 18:00:00 +0000", "UTC"},
        UsualDateCase{"EastOffsetIntoThePreviousDay", "Tue, 04 Jun 2024 03:00:00 +0530", "UTC"},
        UsualDateCase{"WestOffsetIntoTheNextDay", "Sat, 01 Jun 2024 23:30:00 -0200", "UTC"},
        UsualDateCase{"LargestOffsets", "Tue, 04 Jun 2024 12:00:00 -2359", "Pacific/Kiritimati"},
        UsualDateCase{"OffsetOf24Hours", "Tue, 04 Jun 2024 12:00:00 +2400", "UTC"},
        UsualDateCase{"OffsetWith60Minutes", "Tue, 04 Jun 2024 12:00:00 +0060", "UTC"},
        UsualDateCase{"HalfHourZone", "Tue, 04 Jun 2024 20:00:00 +0000", "Asia/Kolkata"},
        UsualDateCase{"AfterMidnightUtcWestOfGreenwich", "Wed, 05 Jun 2024 00:30:00 +0000",
                      "America/New_York"},
        UsualDateCase{"DaylightSavingStarts", "Sun, 31 Mar 2024 22:30:00 +0000", "Europe/Berlin"},
        UsualDateCase{"IntoTheNextYear", "Thu, 31 Dec 2026 10:30:00 +0000", "Pacific/Kiritimati"},
        UsualDateCase{"UnknownZoneId", "Tue, 04 Jun 2024 23:30:00 +0000", "Nowhere/Town"},
        UsualDateCase{"LeapDay", "Thu, 29 Feb 2024 12:00:00 +0000", "UTC"},
        UsualDateCase{"NoLeapDay", "Wed, 29 Feb 2023 12:00:00 +0000", "UTC"},
        UsualDateCase{"Day32", "Tue, 32 Jun 2024 12:00:00 +0000", "UTC"},
        UsualDateCase{"WrongWeekday", "Wed, 04 Jun 2024 18:00:00 +0000", "UTC"},
        UsualDateCase{"LowerCaseNames", "tue, 04 jun 2024 18:00:00 +0000", "UTC"},
        UsualDateCase{"FullNames", "Tuesday, 04 June 2024 18:00:00 +0000", "UTC"},
        UsualDateCase{"NamedZoneGmt", "Tue, 04 Jun 2024 18:00:00 GMT", "UTC"},
        UsualDateCase{"NamedZoneUtc", "Tue, 04 Jun 2024 23:00:00 UTC", "America/New_York"},
        UsualDateCase{"NamedZoneEst", "Tue, 04 Jun 2024 23:00:00 EST", "UTC"},
        UsualDateCase{"LetterZ", "Tue, 04 Jun 2024 18:00:00 Z", "UTC"},
        UsualDateCase{"OffsetWithColon", "Tue, 04 Jun 2024 22:00:00 -05:00", "UTC"},
        UsualDateCase{"OffsetHoursOnly", "Tue, 04 Jun 2024 22:00:00 -05", "UTC"},
        UsualDateCase{"SingleDigitHour", "Tue, 04 Jun 2024 8:00:00 +0000", "UTC"},
        UsualDateCase{"Hour24", "Tue, 04 Jun 2024 24:00:00 +0000", "UTC"},
        UsualDateCase{"Second60", "Tue, 04 Jun 2024 23:59:60 +0000", "UTC"},
        UsualDateCase{"NoSeconds", "Tue, 04 Jun 2024 18:00 +0000", "UTC"},
        UsualDateCase{"TwoDigitYear", "Tue, 04 Jun 24 18:00:00 +0000", "UTC"},
        UsualDateCase{"BeforeTheGregorianCalendar", "Mon, 04 Jun 1066 18:00:00 +0000", "UTC"},
        UsualDateCase{"LastYearOfFourDigits", "Fri, 31 Dec 9999 23:00:00 -0200", "UTC"},
        UsualDateCase{"NoWeekday", "04 Jun 2024 18:00:00 +0000", "UTC"},
        UsualDateCase{"TwoBlanks", "Tue, 04 Jun 2024  18:00:00 +0000", "UTC"},
        UsualDateCase{"TrailingText", "Tue, 04 Jun 2024 18:00:00 +0000 (UTC)", "UTC"},
        UsualDateCase{"Iso8601", "2024-06-04T18:00:00Z", "UTC"}),
    [](const ::testing::TestParamInfo<UsualDateCase> &param) {
        return std::string(param.param.name);
    });

TEST(AppcastFeedTest, ListItemsStopAtAnUnterminatedItem)
{
    // Text outside list items is skipped, and an item without its closing tag is dropped instead
    // of running to the end.
    EXPECT_EQ(AppcastFeed::listItems(QStringLiteral("<p>Intro</p><li>a</li><li>b")),
              QStringList{QStringLiteral("a")});
    // An item ends at the first closing tag, with no count of nesting. The outer item therefore
    // takes in the inner opening tag, and what remains holds no further opening tag, giving one
    // result.
    EXPECT_EQ(AppcastFeed::listItems(QStringLiteral("<li>outer <ul><li>inner</li></ul></li>")),
              QStringList{QStringLiteral("outer <ul><li>inner")});
}

TEST(AppcastFeedTest, ReadsALargeFeedQuickly)
{
    // A single note of a million characters, which must come through whole as one list item.
    const QString line = QStringLiteral("x").repeated(1'000'000);
    const QByteArray document = feed(QStringLiteral("<item><vc:shortVersion>1</vc:shortVersion>"
                                                    "<description><![CDATA[<li>") +
                                     line + QStringLiteral("</li>]]></description></item>"));
    const auto entries = AppcastFeed::parse(document);
    ASSERT_EQ(entries.size(), 1);
    // Comparing lengths keeps a failure message short; comparing the strings would print them.
    EXPECT_EQ(entries[0].shortNotes.first().size(), line.size());
}

} // namespace
