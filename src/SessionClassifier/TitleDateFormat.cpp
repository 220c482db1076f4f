/*
 * Writes the date part of a title in one of several layouts, and supplies the keys and sample
 * labels by which a layout is stored and chosen. The locale-dependent layout goes straight to ICU.
 * The fixed ones first turn the instant into a calendar day in the given zone and then join
 * English month names or numbers by hand. No state is kept between calls.
 */
#include "SessionClassifier/TitleDateFormat.h"

#include "Platform/IcuDateTime.h"

#include <QDate>

template<>
QList<TitleDateFormat> allCases<TitleDateFormat>()
{
    return {TitleDateFormat::osLocale, TitleDateFormat::compactMonthDay,
            TitleDateFormat::longMonthDayYear, TitleDateFormat::mddyy, TitleDateFormat::mdd};
}

QString rawValue(TitleDateFormat dateFormat)
{
    switch (dateFormat) {
    case TitleDateFormat::osLocale:
        return QStringLiteral("osLocale");
    case TitleDateFormat::compactMonthDay:
        return QStringLiteral("compactMonthDay");
    case TitleDateFormat::longMonthDayYear:
        return QStringLiteral("longMonthDayYear");
    case TitleDateFormat::mddyy:
        return QStringLiteral("mddyy");
    case TitleDateFormat::mdd:
        return QStringLiteral("mdd");
    }
    return {};
}

// The fixed samples all show 1 August 2026 exactly as format writes it, so a change to a layout
// there needs the same change here. The system entry is worded as an example because its result
// varies with the locale.
QString displayName(TitleDateFormat dateFormat)
{
    switch (dateFormat) {
    case TitleDateFormat::osLocale:
        return QStringLiteral("System language & region (e.g. 8/1/26)");
    case TitleDateFormat::compactMonthDay:
        return QStringLiteral("Aug 1");
    case TitleDateFormat::longMonthDayYear:
        return QStringLiteral("August 1, 2026");
    case TitleDateFormat::mddyy:
        return QStringLiteral("8/1/26");
    case TitleDateFormat::mdd:
        return QStringLiteral("8/1");
    }
    return {};
}

namespace {

// The calendar date of an instant in a zone. The fixed patterns are English month names and
// numbers only, so they are written here rather than through a formatter per call.
QDate localDate(const QDateTime &date, const QString &timeZone)
{
    constexpr qint64 millisecondsPerDay = 86'400'000;
    // Shifts the instant by the zone's offset at that very moment, so daylight saving time is
    // taken into account. At an offset of -4 hours, 02:00 UTC on 2 August becomes 22:00 on 1
    // August.
    const qint64 local =
        date.toMSecsSinceEpoch() + qint64(IcuDateTime::utcOffsetSeconds(date, timeZone)) * 1000;
    // Rounds down for times before 1970, where integer division would round towards zero. For -1
    // ms the result is -1, giving 31 December 1969; plain division would give 0 and so 1 January
    // 1970.
    const qint64 days = local >= 0 ? local / millisecondsPerDay
                                   : -((-local + millisecondsPerDay - 1) / millisecondsPerDay);
    return QDate(1970, 1, 1).addDays(days);
}

QString monthName(int month, bool abbreviated)
{
    static const char *const names[] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};
    // The month must be 1 to 12, as it indexes the table without a check.
    const QString name = QString::fromLatin1(names[month - 1]);
    return abbreviated ? name.left(3) : name;
}

QString twoDigits(int value)
{
    // Pads but does not cut: 5 becomes "05", while a longer number stays whole. The caller
    // therefore reduces the year modulo 100 first, so 2026 gives "26".
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

} // namespace

QString format(TitleDateFormat dateFormat, const QDateTime &date, const QString &timeZone,
               const QString &localeId)
{
    // Handled before the day is worked out, since ICU applies the zone itself. The case for it in
    // the switch below just completes the list of enumerators.
    if (dateFormat == TitleDateFormat::osLocale) {
        return IcuDateTime::formatStyle(date, IcuDateTime::Style::Short, IcuDateTime::Style::None,
                                        localeId, timeZone);
    }
    const QDate day = localDate(date, timeZone);
    const QString month = QString::number(day.month());
    const QString dayOfMonth = QString::number(day.day());
    switch (dateFormat) {
    case TitleDateFormat::osLocale:
        break;
    case TitleDateFormat::compactMonthDay:
        return monthName(day.month(), true) + QLatin1Char(' ') + dayOfMonth;
    case TitleDateFormat::longMonthDayYear:
        return monthName(day.month(), false) + QLatin1Char(' ') + dayOfMonth +
               QStringLiteral(", ") +
               QString::number(day.year()).rightJustified(4, QLatin1Char('0'));
    case TitleDateFormat::mddyy:
        return month + QLatin1Char('/') + dayOfMonth + QLatin1Char('/') +
               twoDigits(day.year() % 100);
    case TitleDateFormat::mdd:
        return month + QLatin1Char('/') + dayOfMonth;
    }
    return {};
}
