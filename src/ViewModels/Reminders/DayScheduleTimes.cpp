/*
 * Converts between the stored texts of the day schedule and the values its pickers use, reading
 * leniently and writing one fixed form.
 */
#include "ViewModels/Reminders/DayScheduleTimes.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

namespace DayScheduleTimes {

QTime time(const QString &text, const QTime &now)
{
    QList<int> numbers;
    for (const QString &piece : text.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        bool isNumber = false;
        const int number = piece.toInt(&isNumber, 10);
        if (isNumber)
            numbers.append(number);
    }
    // Pieces that are no whole number were skipped above, so "9" gives 9:00 and "8:30:15" gives
    // 8:30.
    const int hour = numbers.isEmpty() ? 7 : numbers[0];
    const int minute = numbers.size() < 2 ? 0 : numbers[1];
    // A text such as "25:00" parses but makes no valid QTime, so `now` is used.
    const QTime made(hour, minute);
    return made.isValid() ? made : now;
}

QString text(const QTime &time)
{
    return QString::asprintf("%02d:%02d", time.hour(), time.minute());
}

DayScheduleEntry entry(const QMap<QString, DayScheduleEntry> &schedule, const QString &day)
{
    const auto found = schedule.constFind(day);
    if (found != schedule.cend())
        return found.value();
    return DayScheduleEntry::defaultWeekdaySchedule().value(day);
}

QString pickerFormat(const QString &shortFormat)
{
    // The separator before the seconds goes with them: "h:mm:ss AP" becomes "h:mm AP".
    static const QRegularExpression seconds(QStringLiteral("[^Hhm]*s+"));
    return QString(shortFormat).remove(seconds);
}

QString dayTitle(const QString &day)
{
    if (day.isEmpty())
        return day;
    return day.left(1).toUpper() + day.mid(1);
}

} // namespace DayScheduleTimes
