/*
 * Builds answers in three ways: errors are wrapped in an object and go through the JSON form,
 * while raw bodies are moved in unparsed, so even malformed JSON can be sent.
 */
#include "DemoResponse.h"

#include <QJsonDocument>

DemoResponse DemoResponse::json(const QJsonObject &object, int status)
{
    return {status, QByteArrayLiteral("application/json"),
            QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

DemoResponse DemoResponse::error(int status, const QString &message)
{
    return json(QJsonObject{{QStringLiteral("message"), message}}, status);
}

DemoResponse DemoResponse::raw(int status, QByteArray body, QByteArray contentType)
{
    return {status, std::move(contentType), std::move(body)};
}
