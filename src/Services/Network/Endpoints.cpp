#include "Services/Network/Endpoints.h"

#include <QByteArray>
#include <QHostAddress>
#include <QUrl>

namespace {

QString fromEnvironment(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name).trimmed();
    if (value.isEmpty())
        return fallback;
    return value.endsWith(QLatin1Char('/')) ? value.chopped(1) : value;
}

} // namespace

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
