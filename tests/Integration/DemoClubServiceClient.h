#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QUrl>
#include <QUrlQuery>

#include <optional>

// Plain HTTP requests to the demo club service, as the application makes them, waited for in a
// local event loop.
class DemoClubServiceClient
{
public:
    struct Reply
    {
        int status = 0; // 0 when no HTTP answer came
        QByteArray body;
        QByteArray contentType;
        qint64 elapsedMs = 0;

        QJsonObject json() const;
    };

    struct Request
    {
        QByteArray method = "GET";
        QString path = {};
        QUrlQuery query = {};
        std::optional<QJsonObject> body = {};
        QList<std::pair<QByteArray, QByteArray>> headers = {};
        int timeoutMs = 10'000;
    };

    // `controlToken`: the token the service printed at start, for the control routes.
    explicit DemoClubServiceClient(QUrl base, QByteArray controlToken = {});

    Reply send(const Request &request);
    // A request to a control route ("/_demo/…") with the control token and a JSON body.
    Reply control(QByteArray method, const QString &path, const QJsonObject &body = {});
    // The relay's headers: Accept, Content-Type, Origin and X-TIMESTAMP, and the session's token
    // and SSO id once signed in.
    QList<std::pair<QByteArray, QByteArray>> relayHeaders() const;
    Reply relay(QByteArray method, const QString &path, const QUrlQuery &query = {},
                std::optional<QJsonObject> body = std::nullopt);

    Reply signIn(const QString &email, const QString &password);
    const QString &token() const { return m_token; }
    const QString &ssoId() const { return m_ssoId; }

    // One page of a club's schedule for an interest, with the query the application sends.
    Reply schedulePage(const QString &location, const QString &interest, QDate start, QDate end,
                       int page, int pageSize = 750);
    static QUrlQuery dateWindow(QDate start, QDate end);
    // Every activity of a schedule page, in order.
    static QList<QJsonObject> activities(const QJsonObject &page);

private:
    QUrl m_base;
    QByteArray m_controlToken;
    QNetworkAccessManager m_network;
    QString m_token;
    QString m_ssoId;
};
