#pragma once

#include "Services/Network/JSONReadError.h"
#include "Services/Network/KorvelDUPRService.h"
#include "Services/Network/LoggingHTTPService.h"
#include "Services/Network/VelocourParsingService.h"
#include "Services/Network/VelocourService.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

// Feeds one answer body to every reader of the web clients. A body that is not JSON may only
// raise JSONReadError; anything else escaping, or a crash, is a fault. Shared by the fuzzer and
// by the test that replays the inputs it kept.
inline void readAnswerEverywhere(const QByteArray &body)
{
    const QString zone = QStringLiteral("America/New_York");
    try {
        VelocourParsingService::parseSchedule(body, zone);
        VelocourParsingService::parseReservations(body, zone);
        VelocourParsingService::scheduleActivityCount(body);
    } catch (const JSONReadError &) {
    }
    LoggingHTTPService::excerpt(body);

    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue value =
        document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    if (const auto holder = KorvelDUPRService::unwrap(value)) {
        for (const QJsonValue &hit : holder->value(QStringLiteral("hits")).toArray())
            KorvelDUPRService::parsePlayer(hit);
    }
    const QJsonObject object = document.object();
    VelocourService::validationFailure(object);
    VelocourService::sessionSize(object);
    VelocourService::levelDescriptor(object);
    VelocourService::needsAttributeLookup(QString::fromUtf8(body));
    for (const QJsonValue &entry : object.value(QStringLiteral("instructors")).toArray())
        VelocourParsingService::instructorText(entry.toObject());
}
