#pragma once

#include "Platform/RawValue.h"

#include <QList>
#include <QString>

// What becomes of a reminder once its session is booked. `deleteReminder` is stored as "delete".
enum class BookedReminderAction
{
    markComplete,
    deleteReminder
};

template<>
QList<BookedReminderAction> allCases<BookedReminderAction>();

QString rawValue(BookedReminderAction action);
QString displayName(BookedReminderAction action);
