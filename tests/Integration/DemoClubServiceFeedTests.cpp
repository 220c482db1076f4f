/*
 * Fetches the demo update feed, parses it with the program's own parser, and checks that its
 * address passes the program's own test.
 */
#include "BuildInfo.h"
#include "DemoClubServiceFixture.h"
#include "DemoUpdateFeed.h"
#include "Services/Network/Endpoints.h"
#include "Services/Update/UpdateFeedParser.h"

namespace {

using DemoClubServiceFeed = DemoClubServiceFixture;

TEST_F(DemoClubServiceFeed, ServesReleasesWithNotesTheNewestBeingThisBuild)
{
    const DemoClubServiceClient::Reply reply = client->send({.path = DemoUpdateFeed::path});
    // Together with the size check below, this keeps max_element() from returning an end iterator
    // that would then be dereferenced.
    ASSERT_EQ(reply.status, 200);
    const QList<UpdateItem> items = UpdateFeedParser::parse(reply.body).items;
    ASSERT_EQ(items.size(), 3);
    // Picks the highest build number, so the feed may list its releases in any order.
    const auto newest =
        std::max_element(items.begin(), items.end(), [](const UpdateItem &a, const UpdateItem &b) {
            return a.build < b.build;
        });
    EXPECT_EQ(newest->shortVersion, QString::fromLatin1(kOndrelShortVersion));
    EXPECT_EQ(newest->build, QByteArray(kOndrelBuildNumber).toLongLong());
    for (const UpdateItem &item : items) {
        EXPECT_FALSE(item.description.isEmpty());
        EXPECT_EQ(item.archiveUrl.host(), QStringLiteral("127.0.0.1"));
    }
}

TEST_F(DemoClubServiceFeed, ItsAddressIsOneTheProgramAccepts)
{
    QUrl feed = service.baseUrl();
    feed.setPath(DemoUpdateFeed::path);
    EXPECT_TRUE(Endpoints::isAcceptedFeedAddress(feed));
}

} // namespace
