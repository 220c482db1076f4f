/*
 * Holds the fixed choices of the reminder options and the wording for each, without reading or
 * changing any setting.
 */
#include "ViewModels/Reminders/ReminderOptionTexts.h"

namespace ReminderOptionTexts {

namespace {

// Both ends are included, so range(0, 15) has 16 numbers; a last below first gives an empty list.
QList<int> range(int first, int last)
{
    QList<int> numbers;
    for (int number = first; number <= last; ++number)
        numbers.append(number);
    return numbers;
}

} // namespace

const QList<int> &lookAheadChoices()
{
    // The list is static because the function returns a reference, which has to stay valid after
    // the call.
    static const QList<int> choices{7, 14, 30, 90};
    return choices;
}

QString lookAheadTitle(int days)
{
    return QString::number(days) + QStringLiteral(" days");
}

bool showsLookAheadWarning(int days)
{
    return days == 90;
}

const QList<int> &offsetChoices()
{
    static const QList<int> choices = range(0, 15);
    return choices;
}

QString offsetTitle(int minutes)
{
    if (minutes == 0)
        return QStringLiteral("0 — at open");
    return QString::number(minutes) + QStringLiteral(" min before");
}

QString timingDescription(int minutes)
{
    // Zero needs its own text, since the example below would come out as "1:60 PM".
    if (minutes == 0)
        return QStringLiteral("Reminder fires exactly when the 190-hour booking window opens.");
    // The example counts back from 2:00 PM, so 5 gives "1:55 PM (5 min before)". It holds for 1 to
    // 60 minutes, which covers the offered choices up to 15.
    return QStringLiteral("Example: booking opens Mon 2:00 PM → reminder Mon 1:") +
           QString::asprintf("%02d", 60 - minutes) + QStringLiteral(" PM (") +
           QString::number(minutes) + QStringLiteral(" min before).");
}

const QList<int> &maxPerDayChoices()
{
    static const QList<int> choices = range(1, 10);
    return choices;
}

QString clearCaption(bool includeCompleted)
{
    return QStringLiteral("Removes all reminders from the Pickleball list") +
           (includeCompleted ? QStringLiteral(", including completed ones")
                             : QStringLiteral(" (active only)")) +
           QStringLiteral(".");
}

QString clearConfirmationMessage(bool includeCompleted)
{
    return QStringLiteral("Removes every reminder in your Pickleball lists") +
           (includeCompleted ? QStringLiteral(", including completed ones")
                             : QStringLiteral(" (completed ones stay)")) +
           QStringLiteral(". The next sync creates them again for upcoming sessions. You can undo "
                          "it from Logs.");
}

} // namespace ReminderOptionTexts
