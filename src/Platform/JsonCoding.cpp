/*
 * Converts between JSON values and Qt types, with dates held as seconds counted from the start of
 * 2001 in UTC. The required readers look up a key, check the JSON type and write `out` only once
 * the whole value has been accepted. The optional readers clear `out` first, accept an undefined
 * or null value and put anything else through a strict check, so the return value alone separates
 * an absent field from a bad one. Dates are read through decodeDate, and dateArray writes the form
 * that readDateList takes back.
 */
#include "Platform/JsonCoding.h"

#include "Platform/JsonNumber.h"

#include <cmath>

namespace {

// 2001-01-01T00:00:00Z in seconds since 1970.
constexpr qint64 referenceDateOffset = 978'307'200;

} // namespace

// Milliseconds survive as the fraction, and dates before 2001 come out negative: 978307200500 ms
// since 1970 becomes 978307200.5 - 978307200 = 0.5.
double JsonCoding::secondsSinceReferenceDate(const QDateTime &date)
{
    return static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0 -
           static_cast<double>(referenceDateOffset);
}

std::optional<QDateTime> JsonCoding::decodeDate(const QJsonValue &value)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    // Rounding instead of truncating keeps a product that falls just under a whole millisecond
    // from losing one. For 0.5 this gives 500, and the result is 978307200500 ms since 1970.
    const double milliseconds = std::round(value.toDouble() * 1000.0);
    // The bound keeps the cast and the addition below well inside qint64, and also catches a
    // finite input whose product overflowed to infinity.
    if (std::abs(milliseconds) > 8.0e15)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(
        static_cast<qint64>(milliseconds) + referenceDateOffset * 1000, Qt::UTC);
}

QString JsonCoding::uuidText(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

bool JsonCoding::readString(const QJsonObject &json, QLatin1String key, QString &out)
{
    const QJsonValue value = json.value(key);
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

bool JsonCoding::readBool(const QJsonObject &json, QLatin1String key, bool &out)
{
    const QJsonValue value = json.value(key);
    if (!value.isBool())
        return false;
    out = value.toBool();
    return true;
}

bool JsonCoding::readDate(const QJsonObject &json, QLatin1String key, QDateTime &out)
{
    const auto date = decodeDate(json.value(key));
    if (!date)
        return false;
    out = *date;
    return true;
}

bool JsonCoding::readUuid(const QJsonObject &json, QLatin1String key, QUuid &out)
{
    const QJsonValue value = json.value(key);
    // toString() gives an empty text for a non-string, which parses to the null UUID. A null UUID
    // written out in full is refused as well.
    const QUuid uuid = QUuid::fromString(value.toString());
    if (!value.isString() || uuid.isNull())
        return false;
    out = uuid;
    return true;
}

bool JsonCoding::readStringList(const QJsonObject &json, QLatin1String key, QStringList &out)
{
    const QJsonValue value = json.value(key);
    if (!value.isArray())
        return false;
    // Collected apart from `out`, so a non-string item halfway leaves the caller's list as it was.
    // An empty array succeeds with an empty list.
    QStringList result;
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isString())
            return false;
        result.append(item.toString());
    }
    out = result;
    return true;
}

bool JsonCoding::readDateList(const QJsonObject &json, QLatin1String key, QList<QDateTime> &out)
{
    const QJsonValue value = json.value(key);
    if (!value.isArray())
        return false;
    QList<QDateTime> result;
    for (const QJsonValue &item : value.toArray()) {
        // One undecodable item fails the whole list instead of being dropped from it.
        const auto date = decodeDate(item);
        if (!date)
            return false;
        result.append(*date);
    }
    out = result;
    return true;
}

bool JsonCoding::readOptionalString(const QJsonObject &json, QLatin1String key,
                                    std::optional<QString> &out)
{
    out.reset();
    if (isAbsent(json.value(key)))
        return true;
    QString text;
    if (!readString(json, key, text))
        return false;
    out = text;
    return true;
}

bool JsonCoding::readOptionalInt(const QJsonObject &json, QLatin1String key,
                                 std::optional<int> &out)
{
    out.reset();
    const QJsonValue value = json.value(key);
    if (isAbsent(value))
        return true;
    // A whole number within int is required: 3.0 reads as 3, while 3.5 and 2147483648 are errors,
    // not absent values.
    const auto number = JsonNumber::whole<int>(value);
    if (!number)
        return false;
    out = *number;
    return true;
}

bool JsonCoding::readOptionalBool(const QJsonObject &json, QLatin1String key,
                                  std::optional<bool> &out)
{
    out.reset();
    if (isAbsent(json.value(key)))
        return true;
    bool flag = false;
    if (!readBool(json, key, flag))
        return false;
    out = flag;
    return true;
}

bool JsonCoding::readOptionalUuid(const QJsonObject &json, QLatin1String key,
                                  std::optional<QUuid> &out)
{
    out.reset();
    if (isAbsent(json.value(key)))
        return true;
    QUuid uuid;
    if (!readUuid(json, key, uuid))
        return false;
    out = uuid;
    return true;
}

bool JsonCoding::readOptionalStringList(const QJsonObject &json, QLatin1String key,
                                        std::optional<QStringList> &out)
{
    out.reset();
    if (isAbsent(json.value(key)))
        return true;
    QStringList list;
    if (!readStringList(json, key, list))
        return false;
    out = list;
    return true;
}

bool JsonCoding::readOptionalData(const QJsonObject &json, QLatin1String key,
                                  std::optional<QByteArray> &out)
{
    out.reset();
    const QJsonValue value = json.value(key);
    if (isAbsent(value))
        return true;
    if (!value.isString())
        return false;
    // Without the abort flag, characters outside the Base64 alphabet would be skipped and damaged
    // text would pass as other bytes. An empty string decodes to data that is present but empty.
    const auto decoded = QByteArray::fromBase64Encoding(value.toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    out = *decoded;
    return true;
}

bool JsonCoding::readOptionalObject(const QJsonObject &json, QLatin1String key,
                                    std::optional<QJsonObject> &out)
{
    out.reset();
    const QJsonValue value = json.value(key);
    if (isAbsent(value))
        return true;
    if (!value.isObject())
        return false;
    out = value.toObject();
    return true;
}

QJsonArray JsonCoding::dateArray(const QList<QDateTime> &dates)
{
    QJsonArray array;
    for (const QDateTime &date : dates)
        array.append(secondsSinceReferenceDate(date));
    return array;
}
