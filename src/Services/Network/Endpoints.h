#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// The program's fixed addresses, in one place. The relay, the rating look-up and the update feed
// can be pointed elsewhere through ONDREL_RELAY_URL, ONDREL_RATING_URL and ONDREL_FEED_URL (tests
// and the demo service use them). A release build takes such an address only when it is https,
// or plain http to this computer, since the club login and the updates travel there.
class Endpoints
{
public:
    static constexpr bool checksOverrides()
    {
#ifdef NDEBUG
        return true;
#else
        return false;
#endif
    }
    // https with a host, or http to a loopback address.
    static bool isAllowedOverride(const QString &address);
    // One diagnostic line for each override set in the environment that is refused when
    // overrides are checked.
    static QStringList refusedOverrides(bool checked);

    // Without a trailing slash: "/velocour" and the request paths are appended as text.
    static QString relayBase();
    // The operator's member web origin, sent as "Origin" with every club request.
    static QString relayOrigin();
    // Ends in "/api/dupr".
    static QString ratingBase();
    // The rating service's public look-up page, on the host of ratingBase().
    static QString ratingLookupPage();
    static QString updateFeed();
    // An https address, or plain http to a loopback address such as the demo service's: nothing
    // outside this machine can see or change what goes there.
    static bool isAcceptedFeedAddress(const QUrl &url);
    static QString supportAddress();
    // Buy Me a Coffee, PayPal, Venmo, Cash App, in this order.
    static QStringList supportLinks();
};
