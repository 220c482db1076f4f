/*
 * Checks how AppcastFeed turns the bytes of an update feed into release entries, and how those are
 * filtered and their dates and notes formatted. Larger or malformed documents come from fixture
 * files, while small ones are put together by the helpers, item inside feed. Tests that care about
 * the outcome of the reading call read, which also reports failed and isFeed; the others call
 * parse and get just the entries. Sizes are asserted before entries are indexed, because an ASSERT
 * leaves the test while an EXPECT would run on into a missing element.
 */
#include "Models/AppcastFeed.h"

#include "support/FixturesFolder.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// ADD_FAILURE is used because the fatal assertions return without a value and would not compile
// here. With a missing file the test is marked failed but goes on with an empty array.
QByteArray feedFixture(const QString &name)
{
    QFile file(fixturesFolder() + QStringLiteral("/feeds/") + name);
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << name.toStdString();
    return file.readAll();
}

// The items go in as raw XML, so a caller must escape its own text. The vc prefix has to be
// declared here for the elements that item writes.
QByteArray feed(const QString &items)
{
    return (QStringLiteral("<?xml version=\"1.0\"?><rss version=\"2.0\" "
                           "xmlns:vc=\"https://ondrel.example/xml/vc\"><channel>") +
            items + QStringLiteral("</channel></rss>"))
        .toUtf8();
}

// An empty channel leaves the element out altogether, which is the case of an ordinary release,
// rather than writing an empty one.
QString item(const QString &version, const QString &channel = {})
{
    QString text =
        QStringLiteral("<item><vc:shortVersion>") + version + QStringLiteral("</vc:shortVersion>");
    if (!channel.isEmpty())
        text += QStringLiteral("<vc:channel>") + channel + QStringLiteral("</vc:channel>");
    return text + QStringLiteral("</item>");
}

QStringList versions(const QList<AppcastEntry> &entries)
{
    QStringList result;
    for (const auto &entry : entries)
        result.append(entry.version);
    return result;
}

TEST(AppcastFeedTest, ReadsTheEdgeCasesOfTheFeedFormat)
{
    const AppcastFeed::Reading reading =
        AppcastFeed::read(feedFixture(QStringLiteral("edge-cases.xml")));
    ASSERT_FALSE(reading.failed);
    const auto &entries = reading.entries;
    ASSERT_EQ(entries.size(), 5);

    EXPECT_EQ(entries[0].version, QStringLiteral("1.4"));
    // The fallback stands in for the short notes only; the detailed notes of the same entry stay
    // empty.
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

    // The channel keeps its spelling, which matters because the beta filter treats "Beta" and
    // "beta" differently.
    EXPECT_EQ(entries[3].channel, QStringLiteral("Beta"));
    EXPECT_EQ(entries[3].shortNotes, QStringList{QStringLiteral("First")});

    // Notes are not reduced to plain text: the em tags, &lt; and &#39; are expected to survive in
    // the result, so code that shows a note has to allow for markup.
    EXPECT_EQ(entries[4].shortNotes,
              (QStringList{QStringLiteral("Now <em>faster</em>"), QStringLiteral("a &lt; b"),
                           QStringLiteral("it&#39;s"), QStringLiteral("it's \"ok\" >")}));
}

TEST(AppcastFeedTest, JoinsCDataPiecesAndDropsPlainTextInNotes)
{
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
    ASSERT_EQ(versions(reading.entries),
              (QStringList{QStringLiteral("3.0"), QStringLiteral("2.9")}));
    EXPECT_EQ(reading.entries[0].detailedNotes, QStringList{QStringLiteral("Detailed")});
}

TEST(AppcastFeedTest, ATruncatedFeedKeepsTheCompletedReleasesAndSaysItFailed)
{
    const auto reading = AppcastFeed::read(feedFixture(QStringLiteral("truncated.xml")));
    // A failed reading can still carry entries, so callers must look at the flag and not take a
    // filled list as a sign of success.
    EXPECT_TRUE(reading.failed);
    EXPECT_EQ(versions(reading.entries), QStringList{QStringLiteral("1.9")});
}

TEST(AppcastFeedTest, DocumentsThatAreNoFeedGiveNothing)
{
    for (const QByteArray &body : {QByteArray(), QByteArray("<html><body>Not found</body></html>"),
                                   QByteArray("{\"error\": true}")}) {
        const auto reading = AppcastFeed::read(body);
        EXPECT_TRUE(reading.entries.isEmpty()) << body.constData();
        EXPECT_FALSE(reading.isFeed) << body.constData();
    }
    // A channel without items is still a feed. This lets a caller tell "no releases yet" from an
    // error page or other answer that merely gives no entries.
    EXPECT_TRUE(AppcastFeed::read(feed({})).isFeed);
}

struct HostileFeed
{
    const char *name;
    const char *file;
};

class HostileFeedTest : public testing::TestWithParam<HostileFeed>
{};

TEST_P(HostileFeedTest, ExpandsNothingAndEndsQuickly)
{
    const QByteArray document = feedFixture(QString::fromLatin1(GetParam().file));
    QElapsedTimer timer;
    // The clock starts after the fixture is loaded, so disk access does not count towards the 100
    // milliseconds.
    timer.start();
    const auto reading = AppcastFeed::read(document);
    EXPECT_LT(timer.elapsed(), 100);
    for (const auto &entry : reading.entries) {
        // An expanded entity would show up as a very long text, so the size limits catch it even
        // when the reading was quick.
        EXPECT_LT(entry.version.size(), 100);
        EXPECT_LT(entry.date.size(), 100);
        // Lines of a Unix password file begin with "root:", so finding it would mean that an
        // external entity had been loaded from disk.
        EXPECT_FALSE(entry.date.contains(QStringLiteral("root:")));
    }
}

INSTANTIATE_TEST_SUITE_P(Feeds, HostileFeedTest,
                         testing::Values(HostileFeed{"EntityBomb", "entity-bomb.xml"},
                                         HostileFeed{"ExternalEntity", "external-entity.xml"}),
                         [](const ::testing::TestParamInfo<HostileFeed> &param) {
                             // The text becomes part of the test name, so it must be unique in the
                             // suite and hold only letters, digits and underscores.
                             return std::string(param.param.name);
                         });

TEST(AppcastFeedTest, TwoEqualItemsCompareEqualWithDifferentIds)
{
    // Repeating the same XML makes the content identical, so the id is the one thing that can
    // differ. It must stay out of the comparison, or equal releases would never be equal.
    const auto entries = AppcastFeed::parse(feed(item(QStringLiteral("1.0")).repeated(2)));
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0], entries[1]);
    EXPECT_NE(entries[0].id, entries[1].id);
}

TEST(AppcastFeedTest, TheBetaFilterKeepsDocumentOrder)
{
    const auto entries = AppcastFeed::parse(
        feed(item(QStringLiteral("3")) + item(QStringLiteral("2b"), QStringLiteral("beta")) +
             item(QStringLiteral("2a"), QStringLiteral("alpha")) +
             item(QStringLiteral("1"), QStringLiteral("Beta"))));
    EXPECT_EQ(versions(AppcastFeed::visible(entries, true)),
              (QStringList{QStringLiteral("3"), QStringLiteral("2b"), QStringLiteral("2a"),
                           QStringLiteral("1")}));
    // Only the exact text "beta" is hidden. The release on "alpha" and the one on "Beta" stay, so
    // 3, 2b, 2a, 1 becomes 3, 2a, 1.
    EXPECT_EQ(versions(AppcastFeed::visible(entries, false)),
              (QStringList{QStringLiteral("3"), QStringLiteral("2a"), QStringLiteral("1")}));
}

struct PubDateCase
{
    const char *name;
    const char *text;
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

// The day is the one in the given zone, not the one in the text. Half past midnight UTC on 5 June
// is 20:30 on 4 June in New York, and 23:30 at -0200 on 1 June is 01:30 UTC on 2 June. A text in
// another format, such as ISO 8601, comes back unchanged, and so does an empty one.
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

TEST(AppcastFeedTest, ListItemsStopAtAnUnterminatedItem)
{
    // The second item has no closing tag, so it is dropped instead of running to the end of the
    // text.
    EXPECT_EQ(AppcastFeed::listItems(QStringLiteral("<p>Intro</p><li>a</li><li>b")),
              QStringList{QStringLiteral("a")});
    // An item ends at the first closing tag, without counting nesting. The inner opening tag
    // therefore stays in the text of the outer item and does not start an item of its own.
    EXPECT_EQ(AppcastFeed::listItems(QStringLiteral("<li>outer <ul><li>inner</li></ul></li>")),
              QStringList{QStringLiteral("outer <ul><li>inner")});
}

TEST(AppcastFeedTest, ReadsALargeFeedQuickly)
{
    // One note of a million characters. CDATA keeps its list tags as text for the XML reader, and
    // the note has to come out at full length.
    const QString line = QStringLiteral("x").repeated(1'000'000);
    const QByteArray document = feed(QStringLiteral("<item><vc:shortVersion>1</vc:shortVersion>"
                                                    "<description><![CDATA[<li>") +
                                     line + QStringLiteral("</li>]]></description></item>"));
    const auto entries = AppcastFeed::parse(document);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].shortNotes.first().size(), line.size());
}

} // namespace
