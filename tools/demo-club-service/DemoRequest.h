#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QUrlQuery>

#include <optional>

class QHttpServerRequest;

// What the handlers need of a request, copied out so that an answer can be given later.
struct DemoRequest
{
    QByteArray method; // "GET", "POST" …
    QString path;      // decoded, without the query
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    static DemoRequest from(const QHttpServerRequest &request);

    QByteArray header(const QByteArray &name) const;
    QString queryValue(const QString &key) const;
    QStringList queryValues(const QString &key) const;
    // The body as a JSON object; nothing when it is not one.
    std::optional<QJsonObject> jsonBody() const;
};
