#pragma once

#include "Stores/CalendarEventSnapshot.h"
#include "Stores/ReminderSnapshot.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <optional>

// What undoing one activity-log entry needs to replay.
struct LogUndoPayload
{
    QList<CalendarEventSnapshot> calendarSnapshots;
    QList<ReminderSnapshot> reminderSnapshots;
    QStringList completedSessionIds;
    QStringList calendarItemIdsToDelete;
    QStringList reminderItemIdsToDelete;
    QList<CalendarEventSnapshot> calendarUpdateSnapshots;
    QList<ReminderSnapshot> reminderUpdateSnapshots;
    // The coded settings an entry's action replaced; opaque here.
    std::optional<QByteArray> settingsData;

    bool operator==(const LogUndoPayload &) const = default;

    // Present settings data, even zero bytes, makes a payload non-empty.
    bool isEmpty() const;

    QJsonObject toJson() const;
    static std::optional<LogUndoPayload> fromJson(const QJsonObject &json);
};
