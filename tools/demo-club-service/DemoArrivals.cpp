/*
 * Turns the arrivals, in the order they were recorded, into JSON objects, with times converted to
 * UTC so that the literal Z in the pattern holds for a moment kept in any zone.
 */
#include "DemoArrivals.h"

#include "Platform/IcuDateTime.h"

#include <QJsonObject>

QJsonArray DemoArrivals::toJson() const
{
    QJsonArray list;
    for (const Arrival &arrival : m_arrivals) {
        list.append(QJsonObject{
            {QStringLiteral("eventId"), arrival.eventId},
            {QStringLiteral("waitlist"), arrival.waitlist},
            {QStringLiteral("arrivedAt"),
             IcuDateTime::format(arrival.at, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.SSS'Z'"),
                                 IcuDateTime::posixLocale, QStringLiteral("UTC"))},
            {QStringLiteral("answer"), arrival.answer}});
    }
    return list;
}
