#pragma once

#include <QByteArray>
#include <QDateTime>

#include <optional>

// An alarm of an event (relative to its start) or of a reminder (at a moment).
struct StoreAlarm
{
    std::optional<qint64> relativeOffset; // seconds from the start; negative is before
    std::optional<QDateTime> absoluteDate;
    // A location-triggered alarm: LOCATION, a structured-location X- property or PROXIMITY.
    bool hasStructuredLocation = false;
    // The alarm as another program wrote it, so a rewrite of the item keeps what it added.
    QByteArray component;

    static StoreAlarm relative(qint64 seconds)
    {
        StoreAlarm alarm;
        alarm.relativeOffset = seconds;
        return alarm;
    }
    static StoreAlarm absolute(const QDateTime &date)
    {
        StoreAlarm alarm;
        alarm.absoluteDate = date.toUTC();
        return alarm;
    }

    bool operator==(const StoreAlarm &) const = default;
};
