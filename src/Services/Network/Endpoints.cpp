/*
 * Builds the addresses the program talks to, mostly from constants. The relay, rating and feed
 * addresses pass through one helper that prefers an environment variable over the built-in text,
 * and the rating look-up page is derived from the rating address. Nothing is cached: the
 * environment is read again on each call.
 */
#include "Services/Network/Endpoints.h"

#include <QByteArray>
#include <QHostAddress>
#include <QUrl>

namespace {

// Each name handed to fromEnvironment() has to be listed here too, or a refused override falls
// back without a diagnostic line.
constexpr const char *overrideNames[] = {"ONDREL_RELAY_URL", "ONDREL_RATING_URL",
                                         "ONDREL_FEED_URL"};

QString fromEnvironment(const char *name, const QString &fallback)
{
    // Trimmed the same way as in refusedOverrides(), so both judge the same text. Unset, empty and
    // blank variables all give the fallback.
    const QString value = qEnvironmentVariable(name).trimmed();
    if (value.isEmpty() || (Endpoints::checksOverrides() && !Endpoints::isAllowedOverride(value)))
        return fallback;
    return value.endsWith(QLatin1Char('/')) ? value.chopped(1) : value;
}

} // namespace

bool Endpoints::isAllowedOverride(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QStringLiteral("https"))
        return true;
    return url.scheme() == QStringLiteral("http") && QHostAddress(url.host()).isLoopback();
}

QStringList Endpoints::refusedOverrides(bool checked)
{
    QStringList lines;
    if (!checked)
        return lines;
    for (const char *name : overrideNames) {
        const QString value = qEnvironmentVariable(name).trimmed();
        if (!value.isEmpty() && !isAllowedOverride(value))
            lines.append(QString::fromLatin1(name) +
                         QStringLiteral(" ignored: an address given there must be https, or "
                                        "http to this computer (127.0.0.1); the built-in "
                                        "address is used."));
    }
    return lines;
}

QString Endpoints::relayBase()
{
    return fromEnvironment("ONDREL_RELAY_URL", QStringLiteral("https://relay.ondrel.example"));
}

QString Endpoints::relayOrigin()
{
    return QStringLiteral("https://members.velocour.example");
}

QString Endpoints::ratingBase()
{
    return fromEnvironment("ONDREL_RATING_URL",
                           QStringLiteral("https://ratings.ondrel.example/api/dupr"));
}

QString Endpoints::ratingLookupPage()
{
    QUrl page(ratingBase());
    page.setPath(QStringLiteral("/lookup"));
    page.setQuery(QString());
    page.setFragment(QStringLiteral("/"));
    return page.toString();
}

QString Endpoints::updateFeed()
{
    return fromEnvironment("ONDREL_FEED_URL",
                           QStringLiteral("https://updates.ondrel.example/appcast.xml"));
}

bool Endpoints::isAcceptedFeedAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QStringLiteral("https"))
        return true;
    return url.scheme() == QStringLiteral("http") && QHostAddress(url.host()).isLoopback();
}

QString Endpoints::supportAddress()
{
    return QStringLiteral("support@ondrel.example");
}

QStringList Endpoints::supportLinks()
{
    return {
        QStringLiteral("https://coffee.ondrel.example/ondrel"),
        QStringLiteral("https://paypal.ondrel.example/ondrel"),
        QStringLiteral("https://venmo.ondrel.example/ondrel"),
        QStringLiteral("https://cash.ondrel.example/ondrel"),
    };
}
