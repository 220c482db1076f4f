#pragma once

#include "Platform/DateComponents.h"
#include "Platform/EventStore/StoreAlarm.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// A reminder as a value, identified by its uid like an event.
struct StoreReminder
{
    QString identifier;
    std::optional<QString> calendarId;
    std::optional<QString> title;
    std::optional<QString> notes;
    std::optional<DateComponents> dueDateComponents;
    QList<StoreAlarm> alarms;
    bool completed = false;
    std::optional<QDateTime> completionDate;
    // Parts of its file could not be read; the store refuses to rewrite it.
    bool parsedWithErrors = false;

    // The due moment, when the components name a valid one (no zone reads as UTC).
    std::optional<QDateTime> dueDate() const;

    bool operator==(const StoreReminder &) const = default;
};
