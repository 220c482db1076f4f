/*
 * Cancels the signed-in member's reservations through the control path and reads the list back
 * through the relay to see what changed. Both tests take the list before and after, so they also
 * show that the other reservations and their order are left alone.
 */
#include "DemoClubServiceFixture.h"

#include <QJsonArray>

namespace {

const QString cancelPath = QStringLiteral("/_demo/reservations/cancel");

class DemoClubServiceReservations : public DemoClubServiceFixture
{
protected:
    // Gives the event ids in the order of the reply, over the 30 days from now. The status is not
    // checked here, so a reply without results gives an empty list.
    QStringList reservedIds()
    {
        QUrlQuery query = DemoClubServiceClient::dateWindow(now.date(), now.date().addDays(30));
        query.addQueryItem(QStringLiteral("memberIds"),
                           QString::number(service.member().memberId()));
        const auto reply =
            client->relay("GET", QStringLiteral("/ux/web-schedules/v3/reservations"), query);
        QStringList ids;
        for (const QJsonValue &value : reply.json().value(QStringLiteral("results")).toArray())
            ids << value.toObject().value(QStringLiteral("eventId")).toString();
        return ids;
    }
};

} // namespace

TEST_F(DemoClubServiceReservations, CancelDropsOneReservation)
{
    signedIn();
    const QStringList before = reservedIds();
    ASSERT_FALSE(before.isEmpty());
    const QString dropped = before.first();

    EXPECT_EQ(client->control("POST", cancelPath, {{QStringLiteral("sessionId"), dropped}}).status,
              200);

    QStringList expected = before;
    expected.removeFirst();
    EXPECT_EQ(reservedIds(), expected);
    EXPECT_FALSE(service.member().holding(dropped));
    // The reservation is already gone, so cancelling it a second time gives 404.
    EXPECT_EQ(client->control("POST", cancelPath, {{QStringLiteral("sessionId"), dropped}}).status,
              404);
}

TEST_F(DemoClubServiceReservations, CancelNeedsATextIdAndTheControlToken)
{
    signedIn();
    const QStringList before = reservedIds();
    EXPECT_EQ(client->control("POST", cancelPath, {{QStringLiteral("sessionId"), 7}}).status, 400);
    EXPECT_EQ(client->control("POST", cancelPath, {}).status, 400);
    EXPECT_EQ(client->control("GET", cancelPath, {}).status, 405);

    // The id is one that could be cancelled, so the wrong token is the reason for the 403.
    DemoClubServiceClient stranger(service.baseUrl(), QByteArray("0123456789abcdef"));
    EXPECT_EQ(stranger.control("POST", cancelPath, {{QStringLiteral("sessionId"), before.first()}})
                  .status,
              403);
    EXPECT_EQ(reservedIds(), before);
}
