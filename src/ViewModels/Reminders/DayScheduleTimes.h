#pragma once

#include "Models/DayScheduleEntry.h"

#include <QMap>
#include <QString>
#include <QTime>

// The weekly schedule's stored "HH:mm" texts and the time pickers that edit them.
namespace DayScheduleTimes {

// The first two whole numbers of the text as hour and minute (7:00 without any number); `now`
// when they make no time of day.
QTime time(const QString &text, const QTime &now);
// Always two-digit, 24-hour.
QString text(const QTime &time);
// The stored entry of the day, or the day's default when the schedule lacks it.
DayScheduleEntry entry(const QMap<QString, DayScheduleEntry> &schedule, const QString &day);
// The locale's short time format without seconds: the pickers show hours and minutes only.
QString pickerFormat(const QString &shortFormat);
// "sunday" → "Sunday".
QString dayTitle(const QString &day);

} // namespace DayScheduleTimes
