#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// Keyed coding helpers shared by the stored types: the date coding of the activity log and the
// caches (seconds since 1 January 2001), upper-case UUIDs, and strict typed reads in which a
// present value of another type is an error.
class JsonCoding
{
public:
    static double secondsSinceReferenceDate(const QDateTime &date);
    // Absent unless the value is a finite number within the range of dates.
    static std::optional<QDateTime> decodeDate(const QJsonValue &value);
    static QString uuidText(const QUuid &uuid);

    // Required fields: false when missing or of another type.
    static bool readString(const QJsonObject &json, QLatin1String key, QString &out);
    static bool readBool(const QJsonObject &json, QLatin1String key, bool &out);
    static bool readDate(const QJsonObject &json, QLatin1String key, QDateTime &out);
    static bool readUuid(const QJsonObject &json, QLatin1String key, QUuid &out);
    static bool readStringList(const QJsonObject &json, QLatin1String key, QStringList &out);
    static bool readDateList(const QJsonObject &json, QLatin1String key, QList<QDateTime> &out);

    // Optional fields: missing or null reads as absent; another type is still an error.
    static bool readOptionalString(const QJsonObject &json, QLatin1String key,
                                   std::optional<QString> &out);
    static bool readOptionalInt(const QJsonObject &json, QLatin1String key,
                                std::optional<int> &out);
    static bool readOptionalBool(const QJsonObject &json, QLatin1String key,
                                 std::optional<bool> &out);
    static bool readOptionalUuid(const QJsonObject &json, QLatin1String key,
                                 std::optional<QUuid> &out);
    static bool readOptionalStringList(const QJsonObject &json, QLatin1String key,
                                       std::optional<QStringList> &out);
    static bool readOptionalData(const QJsonObject &json, QLatin1String key,
                                 std::optional<QByteArray> &out);
    static bool readOptionalObject(const QJsonObject &json, QLatin1String key,
                                   std::optional<QJsonObject> &out);

    static QJsonArray dateArray(const QList<QDateTime> &dates);

    template<typename T>
    static void insertIfPresent(QJsonObject &json, QLatin1String key, const std::optional<T> &value)
    {
        if (value)
            json.insert(key, *value);
    }

private:
    static bool isAbsent(const QJsonValue &value) { return value.isUndefined() || value.isNull(); }
};
