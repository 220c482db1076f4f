#pragma once

#include "Platform/EventStore/StoreAlarm.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// A calendar event as a value. The identifier is its uid: empty until the event is first saved,
// stable afterwards.
struct StoreEvent
{
    enum class Availability
    {
        busy,
        free
    };

    QString identifier;
    std::optional<QString> calendarId;
    std::optional<QString> title;
    std::optional<QString> location;
    std::optional<QString> notes;
    std::optional<QString> url;
    QDateTime startDate;
    QDateTime endDate;
    bool allDay = false;
    std::optional<QString> timeZone; // the IANA zone it was written in; none is UTC
    Availability availability = Availability::busy;
    QList<StoreAlarm> alarms;
    // Parts of its file could not be read; the store refuses to rewrite it.
    bool parsedWithErrors = false;

    bool operator==(const StoreEvent &) const = default;
};
