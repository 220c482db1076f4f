/*
 * Gives each action a stored text and a separate label for display, and lists both actions with
 * deletion first.
 */
#include "SessionClassifier/ConflictReminderAction.h"

template<>
QList<ConflictReminderAction> allCases<ConflictReminderAction>()
{
    return {ConflictReminderAction::deleteReminder, ConflictReminderAction::markComplete};
}

QString rawValue(ConflictReminderAction action)
{
    switch (action) {
    case ConflictReminderAction::deleteReminder:
        return QStringLiteral("delete");
    case ConflictReminderAction::markComplete:
        return QStringLiteral("complete");
    }
    // Reached only by a value that matches no enumerator; the null string returned equals neither
    // stored text.
    return {};
}

QString displayName(ConflictReminderAction action)
{
    switch (action) {
    case ConflictReminderAction::deleteReminder:
        return QStringLiteral("Delete");
    case ConflictReminderAction::markComplete:
        return QStringLiteral("Mark as complete");
    }
    return {};
}
