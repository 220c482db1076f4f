#pragma once

#include "Services/Network/JSONReadError.h"
#include "Services/Network/VelocourParsingService.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

// Feeds one answer body to the schedule and reservation parsers. A body that is not JSON may only
// raise JSONReadError; anything else escaping, or a crash, is a fault. What the fuzzer runs, and
// what the replay of its kept inputs runs first.
inline void readAnswerWithParsers(const QByteArray &body)
{
    const QString zone = QStringLiteral("America/New_York");
    // The fast schedule reader must read a page as Qt's reader does, or decline it.
    const auto fast = VelocourParsingService::parseSchedulePageFast(body, zone);
    try {
        const auto page = VelocourParsingService::parseSchedulePageWithQt(body, zone);
        if (fast && (fast->sessions != page.sessions || fast->activityCount != page.activityCount))
            throw std::logic_error("the schedule readers read a page differently");
    } catch (const JSONReadError &) {
        if (fast)
            throw std::logic_error("simdjson read a page that Qt's reader refuses");
    }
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
