#pragma once

#include "Services/Network/JSONReadError.h"
#include "Services/Network/VelocourParsingService.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Feeds one answer body to the schedule and reservation parsers. A body that is not JSON may only
// raise JSONReadError; anything else escaping, or a crash, is a fault. What the fuzzer runs, and
// what the replay of its kept inputs runs first.
inline void readAnswerWithParsers(const QByteArray &body)
{
    const QString zone = QStringLiteral("America/New_York");
    try {
        VelocourParsingService::parseSchedule(body, zone);
        VelocourParsingService::parseReservations(body, zone);
        VelocourParsingService::scheduleActivityCount(body);
    } catch (const JSONReadError &) {
    }
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    VelocourParsingService::plainText(object.value(QStringLiteral("description")).toString());
    for (const QJsonValue &entry : object.value(QStringLiteral("instructors")).toArray())
        VelocourParsingService::instructorText(entry.toObject());
}
