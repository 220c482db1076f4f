/*
 * Converts one day's booking window to and from JSON and supplies the week used as the default.
 * Reading is all or nothing: one missing or mistyped key rejects the entry, and nothing is filled
 * in from the defaults.
 */
#include "Models/DayScheduleEntry.h"

#include <cmath>
#include <limits>

QJsonObject DayScheduleEntry::toJson() const
{
    return QJsonObject{
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("startTime"), startTime},
        {QStringLiteral("endTime"), endTime},
        {QStringLiteral("maxPerDay"), maxPerDay},
    };
}

std::optional<DayScheduleEntry> DayScheduleEntry::fromJson(const QJsonObject &object)
{
    const QJsonValue enabled = object.value(QStringLiteral("enabled"));
    const QJsonValue startTime = object.value(QStringLiteral("startTime"));
    const QJsonValue endTime = object.value(QStringLiteral("endTime"));
    const QJsonValue maxPerDay = object.value(QStringLiteral("maxPerDay"));
    const double cap = maxPerDay.toDouble();
    // JSON numbers are doubles, so the cap is tested before the cast: 2.0 passes, 2.5 is refused,
    // and a value beyond the int range never reaches the conversion. The time strings are checked
    // for type only.
    if (!enabled.isBool() || !startTime.isString() || !endTime.isString() ||
        !maxPerDay.isDouble() || std::trunc(cap) != cap ||
        std::abs(cap) > std::numeric_limits<int>::max())
        return std::nullopt;
    return DayScheduleEntry{enabled.toBool(), startTime.toString(), endTime.toString(),
                            static_cast<int>(cap)};
}

const QStringList &DayScheduleEntry::weekdayOrder()
{
    static const QStringList order{
        QStringLiteral("sunday"),    QStringLiteral("monday"),   QStringLiteral("tuesday"),
        QStringLiteral("wednesday"), QStringLiteral("thursday"), QStringLiteral("friday"),
        QStringLiteral("saturday"),
    };
    return order;
}

const QMap<QString, DayScheduleEntry> &DayScheduleEntry::defaultWeekdaySchedule()
{
    static const QMap<QString, DayScheduleEntry> schedule = [] {
        const DayScheduleEntry weekday{true, QStringLiteral("17:00"), QStringLiteral("23:30"), 2};
        const DayScheduleEntry weekend{true, QStringLiteral("08:00"), QStringLiteral("20:00"), 2};
        // The map sorts its keys as text, so "friday" comes first; for display, walk
        // weekdayOrder() and look each day up.
        QMap<QString, DayScheduleEntry> result;
        for (const QString &day : weekdayOrder()) {
            const bool isWeekend =
                day == QStringLiteral("saturday") || day == QStringLiteral("sunday");
            result.insert(day, isWeekend ? weekend : weekday);
        }
        return result;
    }();
    return schedule;
}
