#pragma once

#include "Platform/DateComponents.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// A reminder as it was, kept so an undo can put it back.
struct ReminderSnapshot
{
    QString title;
    std::optional<QString> notes;
    std::optional<DateComponents> dueDateComponents;
    QList<QDateTime> alarmDates;
    QString listTitle;

    bool operator==(const ReminderSnapshot &) const = default;

    QJsonObject toJson() const;
    static std::optional<ReminderSnapshot> fromJson(const QJsonObject &json);
};
