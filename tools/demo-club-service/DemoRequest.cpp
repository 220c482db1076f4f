/*
 * Copies a Qt HTTP request into a plain value that handlers can keep after the original is gone.
 * One pass takes the method, path, query, headers and body; the lookups then read only that copy.
 * Header names are lowered both when stored and when looked up, so their case does not matter.
 */
#include "DemoRequest.h"

#include <QHttpServerRequest>
#include <QJsonDocument>

namespace {

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return QByteArrayLiteral("GET");
    case QHttpServerRequest::Method::Put:
        return QByteArrayLiteral("PUT");
    case QHttpServerRequest::Method::Delete:
        return QByteArrayLiteral("DELETE");
    case QHttpServerRequest::Method::Post:
        return QByteArrayLiteral("POST");
    case QHttpServerRequest::Method::Head:
        return QByteArrayLiteral("HEAD");
    case QHttpServerRequest::Method::Options:
        return QByteArrayLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch:
        return QByteArrayLiteral("PATCH");
    default:
        return QByteArrayLiteral("OTHER");
    }
}

} // namespace

DemoRequest DemoRequest::from(const QHttpServerRequest &request)
{
    DemoRequest copy;
    copy.method = methodName(request.method());
    // An encoded slash, %2F, is an ordinary slash from here on.
    copy.path = request.url().path(QUrl::FullyDecoded);
    // As web servers do, a "+" in the query stands for a blank.
    copy.query = QUrlQuery(
        request.url().query(QUrl::FullyEncoded).replace(QLatin1Char('+'), QStringLiteral("%20")));
    for (const auto &[name, value] : request.headers()) {
        // Inserting replaces, so of a repeated header the last value remains.
        copy.headers.insert(name.toLower(), value);
    }
    copy.body = request.body();
    return copy;
}

QByteArray DemoRequest::header(const QByteArray &name) const
{
    return headers.value(name.toLower());
}

QString DemoRequest::queryValue(const QString &key) const
{
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

QStringList DemoRequest::queryValues(const QString &key) const
{
    return query.allQueryItemValues(key, QUrl::FullyDecoded);
}

std::optional<QJsonObject> DemoRequest::jsonBody() const
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // An empty body is a parse error and an array is no object, so both give nothing, while "{}"
    // gives an empty object.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}
