/*
 * Runs hand-built XML feeds through UpdateFeedParser::parse and checks either the result it
 * returns or the UpdateError it throws. Small helpers assemble a document from byte pieces:
 * oneItem makes an item and feedOf wraps items, while feedWithBuild puts a document type
 * declaration ahead of a single item. A well-formed feed yields its usable items and leaves out
 * the incomplete or ill-versioned ones, whereas a broken document or one whose build number needs
 * an entity is refused as a whole.
 */
#include "Services/Update/UpdateError.h"
#include "Services/Update/UpdateFeedParser.h"

#include "support/FixturesFolder.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(UpdateFeedParser, ReadsOurElementsAndSkipsIncompleteItems)
{
    const QByteArray feed = R"(<?xml version="1.0"?>
<rss version="2.0" xmlns:vc="https://ondrel.example/update-feed">
<channel><title>Ondrel</title>
<item><title>Ondrel 1.3</title><pubDate>Mon, 07 Dec 2026 10:00:00 +0000</pubDate>
  <description>Fixes.</description><vc:shortVersion>1.3</vc:shortVersion><vc:build>11</vc:build>
  <vc:detailedNotes>All fixes.</vc:detailedNotes><vc:signature>AAEC</vc:signature>
  <enclosure url="https://updates.ondrel.example/a.tar.xz" length="1234" type="application/x-xz"/>
</item>
<item><title>Ondrel 1.4 beta</title><vc:shortVersion>1.4</vc:shortVersion><vc:build>12</vc:build>
  <vc:channel>beta</vc:channel><enclosure url="https://updates.ondrel.example/b.tar.xz"/></item>
<item><title>No build</title><vc:shortVersion>1.5</vc:shortVersion>
  <enclosure url="https://updates.ondrel.example/c.tar.xz"/></item>
</channel></rss>)";

    const QList<UpdateItem> items = UpdateFeedParser::parse(feed).items;

    // The third item has no vc:build, so two of the three come back, in feed order. A wrong count
    // has to stop the test here because the lines below index the list.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].displayVersion(), QStringLiteral("1.3 (11)"));
    EXPECT_EQ(items[0].channel, std::nullopt);
    EXPECT_EQ(items[0].archiveUrl, QUrl(QStringLiteral("https://updates.ondrel.example/a.tar.xz")));
    EXPECT_EQ(items[0].archiveLength, 1234);
    // The feed carries the signature as base64; the item holds the decoded bytes.
    EXPECT_EQ(items[0].signature, QByteArray::fromHex("000102"));
    EXPECT_EQ(items[0].detailedNotes, QStringLiteral("All fixes."));
    EXPECT_EQ(items[0].description, QStringLiteral("Fixes."));
    EXPECT_EQ(items[1].channel, QStringLiteral("beta"));
    // The second enclosure has no length attribute, which stays unset instead of becoming 0.
    EXPECT_EQ(items[1].archiveLength, std::nullopt);
}

QByteArray oneItem(const QByteArray &title, const QByteArray &version, int build)
{
    // The pieces are joined without escaping, so title and version must hold no angle brackets or
    // ampersands.
    return "<item><title>" + title + "</title><vc:shortVersion>" + version +
           "</vc:shortVersion><vc:build>" + QByteArray::number(build) +
           "</vc:build><enclosure url=\"https://updates.ondrel.example/a.tar.xz\"/></item>";
}

QByteArray feedOf(const QByteArray &items)
{
    return "<?xml version=\"1.0\"?><rss version=\"2.0\" "
           "xmlns:vc=\"https://ondrel.example/update-feed\"><channel>" +
           items + "</channel></rss>";
}

// Outside text has a bound before anything uses it: a version that is not one leaves its item
// out, a long title is cut, and a feed of thousands of items is read whole.
TEST(UpdateFeedParser, FeedTextsHaveBounds)
{
    // The first two items have unusable versions and are skipped; the first of them supplies
    // firstSkippedVersion. The third is valid apart from its million-letter title, which costs it
    // the surplus text but not its place.
    QByteArray items = oneItem("Ondrel", "1." + QByteArray(400'000, '9'), 99) +
                       oneItem("Ondrel", "1.4/../x", 98) +
                       oneItem(QByteArray(1'000'000, 't'), "1.3 beta 1", 12);
    for (int index = 0; index < 12'000; ++index)
        items += oneItem("Ondrel", "1.2", 11);

    const UpdateFeedParser::Result feed = UpdateFeedParser::parse(feedOf(items));

    EXPECT_EQ(feed.skippedItems, 2);
    // The ellipsis counts towards the limit: the 400,002 characters shrink to quotedLength in
    // total.
    EXPECT_EQ(feed.firstSkippedVersion.size(), UpdateFeedParser::quotedLength);
    EXPECT_TRUE(feed.firstSkippedVersion.endsWith(QStringLiteral("…")));
    // 12,000 plain items plus the one with the long title.
    ASSERT_EQ(feed.items.size(), 12'001);
    EXPECT_EQ(feed.items[0].shortVersion, QStringLiteral("1.3 beta 1"));
    EXPECT_EQ(feed.items[0].title.size(), UpdateFeedParser::maximumTextLength);
    EXPECT_TRUE(feed.items[0].title.endsWith(QStringLiteral("…")));
}

TEST(UpdateFeedParser, ABrokenDocumentIsAnError)
{
    EXPECT_THROW(UpdateFeedParser::parse("<rss><channel><item>"), UpdateError);
}

// A whole item whose build number is `build`, behind the given document type declaration.
QByteArray feedWithBuild(const QByteArray &doctype, const QByteArray &build)
{
    // XML allows a document type declaration only before the root element. The build goes in as
    // raw text, so it can be an entity reference as well as a number.
    return "<?xml version=\"1.0\"?>" + doctype +
           "<rss version=\"2.0\" xmlns:vc=\"https://ondrel.example/update-feed\"><channel><item>"
           "<vc:shortVersion>1.3</vc:shortVersion><vc:build>" +
           build +
           "</vc:build><enclosure url=\"https://updates.ondrel.example/a.tar.xz\"/>"
           "</item></channel></rss>";
}

QByteArray feedFixture(const char *name)
{
    QFile file(fixturesFolder() + QStringLiteral("/feeds/") + QString::fromLatin1(name));
    // A fatal assertion cannot be used in a function that returns a value, so the failure is only
    // recorded and the caller goes on with an empty document.
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << name;
    return file.readAll();
}

struct HostileUpdateFeed
{
    const char *name;
    QByteArray document;
};

class HostileUpdateFeedTest : public testing::TestWithParam<HostileUpdateFeed>
{};

// No entity is expanded or fetched: a feed that needs one is refused.
TEST_P(HostileUpdateFeedTest, IsRefused)
{
    EXPECT_THROW(UpdateFeedParser::parse(GetParam().document), UpdateError);
}

// Both items are complete except that their build number is an entity reference. Expanding the
// internal one would give 11, a valid build, so a parser that did so would return an item and fail
// the test.
INSTANTIATE_TEST_SUITE_P(
    Feeds, HostileUpdateFeedTest,
    testing::Values(
        HostileUpdateFeed{"InternalEntity",
                          feedWithBuild("<!DOCTYPE rss [<!ENTITY build \"11\">]>", "&build;")},
        HostileUpdateFeed{"ExternalEntity", feedWithBuild("<!DOCTYPE rss [<!ENTITY build SYSTEM "
                                                          "\"file:///etc/passwd\">]>",
                                                          "&build;")}),
    [](const testing::TestParamInfo<HostileUpdateFeed> &param) {
        return std::string(param.param.name);
    });

TEST(UpdateFeedParser, AnEntityBombIsRefused)
{
    EXPECT_THROW(UpdateFeedParser::parse(feedFixture("entity-bomb.xml")), UpdateError);
}

TEST(UpdateFeedParser, AnUnopenedExternalSubsetLeavesTheFeedReadable)
{
    // The declaration names an external file, but the item uses no entity from it: its build is
    // the plain text 11, so nothing has to be loaded to read the feed.
    const QList<UpdateItem> items =
        UpdateFeedParser::parse(feedWithBuild("<!DOCTYPE rss SYSTEM \"file:///etc/passwd\">", "11"))
            .items;
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].build, 11);
}

} // namespace
