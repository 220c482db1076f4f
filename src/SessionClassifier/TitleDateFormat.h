#pragma once

#include "Platform/RawValue.h"

#include <QDateTime>
#include <QList>
#include <QString>

// How the date of a title is written.
enum class TitleDateFormat
{
    osLocale,
    compactMonthDay,
    longMonthDayYear,
    mddyy,
    mdd
};

template<>
QList<TitleDateFormat> allCases<TitleDateFormat>();

QString rawValue(TitleDateFormat dateFormat);
QString displayName(TitleDateFormat dateFormat);
// The date in `timeZone` (an IANA zone id). `localeId` is used by osLocale only; empty means the
// user's current locale.
QString format(TitleDateFormat dateFormat, const QDateTime &date, const QString &timeZone,
               const QString &localeId = {});
