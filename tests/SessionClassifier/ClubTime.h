#pragma once

#include "Platform/IcuDateTime.h"

#include <QDateTime>
#include <QString>

// A wall-clock time in a club's zone, as an instant.
inline QDateTime clubTime(const char *zone, int year, int month, int day, int hour, int minute)
{
    IcuDateTime::Components parts;
    parts.year = year;
    parts.month = month;
    parts.day = day;
    parts.hour = hour;
    parts.minute = minute;
    return IcuDateTime::instant(parts, QString::fromUtf8(zone)).value();
}
