#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// One answer of the service: status, content type and body.
struct DemoResponse
{
    int status = 200;
    QByteArray contentType;
    QByteArray body;

    static DemoResponse json(const QJsonObject &object, int status = 200);
    // {"message": message}, the error shape of the relay.
    static DemoResponse error(int status, const QString &message);
    static DemoResponse raw(int status, QByteArray body, QByteArray contentType);
};
