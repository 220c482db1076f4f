#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// Calendar fields of a date, each optional, as a reminder's due date keeps them.
struct DateComponents
{
    std::optional<int> year;
    std::optional<int> month;
    std::optional<int> day;
    std::optional<int> hour;
    std::optional<int> minute;
    std::optional<int> second;
    std::optional<QString> timeZone;

    bool operator==(const DateComponents &) const = default;

    QJsonObject toJson() const;
    // Absent when a present field has the wrong type.
    static std::optional<DateComponents> fromJson(const QJsonObject &json);
};
