/*
 * Gives each action a stored text and a separate label for display, and lists both actions in a
 * fixed order.
 */
#include "SessionClassifier/BookedReminderAction.h"

template<>
QList<BookedReminderAction> allCases<BookedReminderAction>()
{
    return {BookedReminderAction::markComplete, BookedReminderAction::deleteReminder};
}

QString rawValue(BookedReminderAction action)
{
    switch (action) {
    case BookedReminderAction::markComplete:
        return QStringLiteral("complete");
    case BookedReminderAction::deleteReminder:
        return QStringLiteral("delete");
    }
    // Reached only by a value that matches no enumerator, such as one cast from an integer; the
    // result is then a null string.
    return {};
}

QString displayName(BookedReminderAction action)
{
    switch (action) {
    case BookedReminderAction::markComplete:
        return QStringLiteral("Mark as complete");
    case BookedReminderAction::deleteReminder:
        return QStringLiteral("Delete");
    }
    return {};
}
