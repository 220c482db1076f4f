#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Strict reads of the JSON forms the settings file and the plain user defaults use. A value of
// another form reads as nothing, so the caller's fallback applies.
class SettingsJson
{
public:
    SettingsJson() = delete;

    static std::optional<bool> boolean(const QJsonValue &value);
    // A number with an integral value that fits an int.
    static std::optional<int> integer(const QJsonValue &value);
    static std::optional<QString> text(const QJsonValue &value);
    static std::optional<QList<int>> integerList(const QJsonValue &value);
    static std::optional<QStringList> textList(const QJsonValue &value);

    // Seconds since 1970, fraction allowed. Values beyond the years 1 to 9999 read as nothing, so
    // no later date computation can overflow.
    static std::optional<QDateTime> date(const QJsonValue &value);
    static double seconds(const QDateTime &date);
};
