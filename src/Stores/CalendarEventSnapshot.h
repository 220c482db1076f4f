#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// A calendar event as it was, kept so an undo can put it back.
struct CalendarEventSnapshot
{
    QString calendarTitle;
    QString title;
    QDateTime startDate;
    QDateTime endDate;
    std::optional<QString> location;
    std::optional<QString> notes;

    bool operator==(const CalendarEventSnapshot &) const = default;

    QJsonObject toJson() const;
    static std::optional<CalendarEventSnapshot> fromJson(const QJsonObject &json);
};
