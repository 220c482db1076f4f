/*
 * Supplies the order, stored names and sample labels of the title time formats; the formatting of
 * real times is not done here.
 */
#include "SessionClassifier/TitleTimeFormat.h"

template<>
QList<TitleTimeFormat> allCases<TitleTimeFormat>()
{
    return {TitleTimeFormat::compact12Hour, TitleTimeFormat::hour24Range,
            TitleTimeFormat::full12Hour, TitleTimeFormat::mixed12Hour};
}

QString rawValue(TitleTimeFormat timeFormat)
{
    switch (timeFormat) {
    case TitleTimeFormat::compact12Hour:
        return QStringLiteral("compact12Hour");
    case TitleTimeFormat::hour24Range:
        return QStringLiteral("hour24Range");
    case TitleTimeFormat::full12Hour:
        return QStringLiteral("full12Hour");
    case TitleTimeFormat::mixed12Hour:
        return QStringLiteral("mixed12Hour");
    }
    return {};
}

QString displayName(TitleTimeFormat timeFormat)
{
    // The labels all write the same range, 8:00 to 9:30 in the morning, so they can be compared:
    // compact12Hour drops the first AM and the ":00", mixed12Hour drops only the ":00".
    switch (timeFormat) {
    case TitleTimeFormat::compact12Hour:
        return QStringLiteral("8–9:30AM");
    case TitleTimeFormat::hour24Range:
        return QStringLiteral("08:00–09:30");
    case TitleTimeFormat::full12Hour:
        return QStringLiteral("8:00AM–9:30AM");
    case TitleTimeFormat::mixed12Hour:
        return QStringLiteral("8AM–9:30AM");
    }
    return {};
}
