#pragma once

#include "Platform/RawValue.h"

#include <QList>
#include <QString>

// What becomes of a reminder whose session clashes with a booked one. `deleteReminder` is stored
// as "delete"; the cases list in the opposite order to BookedReminderAction.
enum class ConflictReminderAction
{
    deleteReminder,
    markComplete
};

template<>
QList<ConflictReminderAction> allCases<ConflictReminderAction>();

QString rawValue(ConflictReminderAction action);
QString displayName(ConflictReminderAction action);
