/*
 * Splits log text into entries and reads the time and level of each. A line that opens with a
 * timestamp starts a new entry, an indented line joins the dated entry before it, and other lines
 * stand alone without date or level. Timestamps go to a fixed-position reader first and to the
 * pattern parser only when that one declines.
 */
#include "Platform/DebugLogEntry.h"

#include "Platform/IcuDateTime.h"

#include <QDate>

#include <array>

namespace {

const std::array<DebugLogEntry::Level, 4> allLevels = {
    DebugLogEntry::Level::debug, DebugLogEntry::Level::info, DebugLogEntry::Level::warning,
    DebugLogEntry::Level::error};

constexpr qsizetype timestampWidth = DebugLogEntry::timestampWidth;

// Gives -1 at the first character that is not an ASCII digit, which the caller's range checks then
// refuse. The caller must make sure the text reaches to `at + count`.
int digitsAt(QStringView text, qsizetype at, qsizetype count)
{
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < u'0' || u > u'9')
            return -1;
        value = value * 10 + (u - u'0');
    }
    return value;
}

// The usual timestamp, "2024-05-01 13:45:12.345 +0200", read by hand: retention reads every
// line of every file. Anything less plain (other digits, odd ranges, early years) is left to the
// strict pattern parser, so both always agree.
std::optional<QDateTime> plainTimestamp(QStringView text)
{
    // The size is tested first, since the fixed positions after it are read without further
    // checks.
    if (text.size() != timestampWidth || text.at(4) != QLatin1Char('-') ||
        text.at(7) != QLatin1Char('-') || text.at(10) != QLatin1Char(' ') ||
        text.at(13) != QLatin1Char(':') || text.at(16) != QLatin1Char(':') ||
        text.at(19) != QLatin1Char('.') || text.at(23) != QLatin1Char(' ') ||
        (text.at(24) != QLatin1Char('+') && text.at(24) != QLatin1Char('-')))
        return std::nullopt;
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    const int hour = digitsAt(text, 11, 2);
    const int minute = digitsAt(text, 14, 2);
    const int second = digitsAt(text, 17, 2);
    const int millisecond = digitsAt(text, 20, 3);
    const int offsetHours = digitsAt(text, 25, 2);
    const int offsetMinutes = digitsAt(text, 27, 2);
    if (year < 1971 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59 || millisecond < 0 || offsetHours < 0 ||
        offsetHours > 14 || offsetMinutes < 0 || offsetMinutes > 59)
        return std::nullopt;
    // The first of the month is valid for any month let through above, so it can tell the month's
    // length: February 2024 gives 29, and day 30 is refused.
    const QDate date(year, month, 1);
    if (day > date.daysInMonth())
        return std::nullopt;
    const qint64 days = date.toJulianDay() + day - 1 - QDate(1970, 1, 1).toJulianDay();
    // The offset is subtracted to reach UTC: "+0200" gives 7200 seconds, so 13:45:12 becomes
    // 11:45:12.
    const qint64 offset = (qint64(offsetHours) * 60 + offsetMinutes) * 60 *
                          (text.at(24) == QLatin1Char('-') ? -1 : 1);
    const qint64 seconds = ((days * 24 + hour) * 60 + minute) * 60 + second - offset;
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + millisecond, Qt::UTC);
}

} // namespace

// The parser looks for these same words in brackets, so lines already written lose their level if
// a word changes.
QString DebugLogEntry::rawValue(Level level)
{
    switch (level) {
    case Level::debug:
        return QStringLiteral("DEBUG");
    case Level::info:
        return QStringLiteral("INFO");
    case Level::warning:
        return QStringLiteral("WARN");
    case Level::error:
        return QStringLiteral("ERROR");
    }
    return {};
}

// The line must hold at least `timestampWidth` characters, because `first` does not shorten its
// range; `parse` checks this before calling.
std::optional<QDateTime> DebugLogEntry::readTimestamp(const QString &line)
{
    if (const auto plain = plainTimestamp(QStringView(line).first(timestampWidth)))
        return plain;
    return IcuDateTime::parse(line.left(timestampWidth), timestampPattern,
                              IcuDateTime::posixLocale);
}

QList<DebugLogEntry> DebugLogEntry::parse(const QString &text)
{
    QList<DebugLogEntry> result;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        std::optional<QDateTime> date;
        // The first-character test spares headers and indented lines both timestamp readers.
        if (line.size() > timestampWidth + 1 && line.front().isNumber())
            date = readTimestamp(line);
        if (date) {
            const QStringView rest = QStringView(line).sliced(timestampWidth);
            std::optional<Level> level;
            // The level must follow the timestamp directly, as in " [WARN]"; otherwise the entry
            // keeps its date but has no level.
            for (const Level candidate : allLevels) {
                if (rest.startsWith(
                        QString(QStringLiteral(" [") + rawValue(candidate) + QLatin1Char(']')))) {
                    level = candidate;
                    break;
                }
            }
            result.append(DebugLogEntry{line, date, level});
        } else if (line.startsWith(QStringLiteral("    ")) && !result.isEmpty() &&
                   result.last().date) {
            // The indent and line break stay in the text. After an undated line nothing is joined,
            // so an indented line there becomes an entry of its own.
            result.last().text += QLatin1Char('\n') + line;
        } else {
            result.append(DebugLogEntry{line, std::nullopt, std::nullopt});
        }
    }
    return result;
}
