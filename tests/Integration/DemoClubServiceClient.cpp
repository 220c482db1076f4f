/*
 * Sends a request to the demo club service and blocks in a local event loop until it finishes.
 * Both control() and relay() end in send(); the first adds the control token, the second a path
 * prefix and the headers of a club session. signIn() stores the token and SSO id that
 * relayHeaders() attaches from then on, so it has to succeed before a call that needs a session.
 * Schedule replies are flattened by activities().
 */
#include "DemoClubServiceClient.h"

#include "DemoControlGate.h"
#include "Platform/IcuDateTime.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkReply>

namespace {

// Month and day carry no leading zero: 6 March 2025 becomes "3/6/2025".
QString usDate(QDate date)
{
    return QString::number(date.month()) + QLatin1Char('/') + QString::number(date.day()) +
           QLatin1Char('/') + QString::number(date.year());
}

} // namespace

QJsonObject DemoClubServiceClient::Reply::json() const
{
    // A body that is not JSON, or whose top level is an array, gives an empty object, so later
    // lookups yield empty values instead of failing.
    return QJsonDocument::fromJson(body).object();
}

DemoClubServiceClient::DemoClubServiceClient(QUrl base, QByteArray controlToken)
    : m_base(std::move(base))
    , m_controlToken(std::move(controlToken))
{}

DemoClubServiceClient::Reply DemoClubServiceClient::send(const Request &request)
{
    QUrl url = m_base;
    // The request's path replaces any path in the base address; it is not appended to it.
    url.setPath(request.path);
    url.setQuery(request.query);
    QNetworkRequest networkRequest(url);
    // When the timeout strikes, Qt aborts the transfer and still emits finished, so the loop below
    // ends for a server that stays silent too.
    networkRequest.setTransferTimeout(request.timeoutMs);
    for (const auto &[name, value] : request.headers) {
        networkRequest.setRawHeader(name, value);
    }
    const QByteArray body =
        request.body ? QJsonDocument(*request.body).toJson(QJsonDocument::Compact) : QByteArray();

    QElapsedTimer timer;
    timer.start();
    QNetworkReply *reply = m_network.sendCustomRequest(networkRequest, request.method, body);
    QEventLoop loop;
    // Qt reports finished from the event loop, not from within the call that sends, so connecting
    // after sending does not miss it.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();

    Reply answer;
    // Without an HTTP answer the attribute is an invalid QVariant, which toInt() turns into 0.
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    answer.contentType = reply->rawHeader("Content-Type");
    answer.elapsedMs = timer.elapsed();
    reply->deleteLater();
    return answer;
}

DemoClubServiceClient::Reply DemoClubServiceClient::control(QByteArray method, const QString &path,
                                                            const QJsonObject &body)
{
    // The body is always a value here, so even a GET or DELETE without an argument carries "{}".
    return send({std::move(method),
                 path,
                 {},
                 body,
                 {{"Content-Type", "application/json"},
                  {DemoControlGate::tokenHeader.toByteArray(), m_controlToken}}});
}

QList<std::pair<QByteArray, QByteArray>> DemoClubServiceClient::relayHeaders() const
{
    // The timestamp is the real UTC time with milliseconds, not the time of a test's clock. It is
    // taken anew on each call, so a kept list grows stale.
    QList<std::pair<QByteArray, QByteArray>> headers{
        {"Accept", "application/json"},
        {"Content-Type", "application/json; charset=UTF-8"},
        {"Origin", "https://members.velocour.example"},
        {"X-TIMESTAMP", IcuDateTime::format(QDateTime::currentDateTimeUtc(),
                                            QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.SSS'Z'"),
                                            IcuDateTime::posixLocale, QStringLiteral("UTC"))
                            .toLatin1()}};
    if (!m_token.isEmpty()) {
        headers.append({"X-VCF-JWE", m_token.toLatin1()});
        headers.append({"X-VCF-SSOID", m_ssoId.toLatin1()});
    }
    return headers;
}

DemoClubServiceClient::Reply DemoClubServiceClient::relay(QByteArray method, const QString &path,
                                                          const QUrlQuery &query,
                                                          std::optional<QJsonObject> body)
{
    // Callers leave the prefix out: "/auth/v2/login" is requested as "/velocour/auth/v2/login".
    return send({std::move(method), QStringLiteral("/velocour") + path, query, std::move(body),
                 relayHeaders()});
}

DemoClubServiceClient::Reply DemoClubServiceClient::signIn(const QString &email,
                                                           const QString &password)
{
    Reply reply = relay(
        "POST", QStringLiteral("/auth/v2/login"), {},
        QJsonObject{{QStringLiteral("username"), email}, {QStringLiteral("password"), password}});
    // A refused sign-in leaves an earlier session's token and id in place, so later relay calls
    // still carry them.
    if (reply.status == 200) {
        m_token = reply.json().value(QStringLiteral("token")).toString();
        m_ssoId = reply.json().value(QStringLiteral("ssoId")).toString();
    }
    return reply;
}

QUrlQuery DemoClubServiceClient::dateWindow(QDate start, QDate end)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("start"), usDate(start));
    query.addQueryItem(QStringLiteral("end"), usDate(end));
    return query;
}

DemoClubServiceClient::Reply DemoClubServiceClient::schedulePage(const QString &location,
                                                                 const QString &interest,
                                                                 QDate start, QDate end, int page,
                                                                 int pageSize)
{
    QUrlQuery query = dateWindow(start, end);
    // addQueryItem() keeps repeated keys, so both "tags" items are sent. setQuery() or a map would
    // lose one.
    query.addQueryItem(QStringLiteral("tags"), QStringLiteral("interest:") + interest);
    query.addQueryItem(QStringLiteral("tags"), QStringLiteral("format:Class"));
    query.addQueryItem(QStringLiteral("location"), location);
    query.addQueryItem(QStringLiteral("isFree"), QStringLiteral("false"));
    query.addQueryItem(QStringLiteral("page"), QString::number(page));
    query.addQueryItem(QStringLiteral("pageSize"), QString::number(pageSize));
    return relay("GET", QStringLiteral("/ux/web-schedules/v2/schedules/classes"), query);
}

QList<QJsonObject> DemoClubServiceClient::activities(const QJsonObject &page)
{
    QList<QJsonObject> found;
    // Activities lie four arrays deep: results, dayParts, startTimes, activities. A missing key
    // reads as an empty array, so that branch adds nothing.
    for (const QJsonValue &day : page.value(QStringLiteral("results")).toArray()) {
        for (const QJsonValue &part : day[QStringLiteral("dayParts")].toArray()) {
            for (const QJsonValue &time : part[QStringLiteral("startTimes")].toArray()) {
                for (const QJsonValue &activity : time[QStringLiteral("activities")].toArray()) {
                    found.append(activity.toObject());
                }
            }
        }
    }
    return found;
}
