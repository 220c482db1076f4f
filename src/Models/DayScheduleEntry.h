#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// One weekday's window of wanted sessions and its daily cap.
struct DayScheduleEntry
{
    bool enabled = true;
    QString startTime; // "HH:mm", 24-hour
    QString endTime;   // "HH:mm", 24-hour
    int maxPerDay = 0;

    bool operator==(const DayScheduleEntry &) const = default;

    QJsonObject toJson() const;
    // All four keys are required.
    static std::optional<DayScheduleEntry> fromJson(const QJsonObject &object);

    // "sunday" … "saturday", in display order.
    static const QStringList &weekdayOrder();
    static const QMap<QString, DayScheduleEntry> &defaultWeekdaySchedule();
};
