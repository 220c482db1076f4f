#include "SessionClassifier/TitleDateFormat.h"

#include "Platform/IcuDateTime.h"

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

QString format(TitleDateFormat dateFormat, const QDateTime &date, const QString &timeZone,
               const QString &localeId)
{
    const auto fixed = [&](const QString &pattern) {
        return IcuDateTime::format(date, pattern, IcuDateTime::posixLocale, timeZone);
    };
    switch (dateFormat) {
    case TitleDateFormat::osLocale:
        return IcuDateTime::formatStyle(date, IcuDateTime::Style::Short, IcuDateTime::Style::None,
                                        localeId, timeZone);
    case TitleDateFormat::compactMonthDay:
        return fixed(QStringLiteral("MMM d"));
    case TitleDateFormat::longMonthDayYear:
        return fixed(QStringLiteral("MMMM d, yyyy"));
    case TitleDateFormat::mddyy:
        return fixed(QStringLiteral("M/d/yy"));
    case TitleDateFormat::mdd:
        return fixed(QStringLiteral("M/d"));
    }
    return {};
}
