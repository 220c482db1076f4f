/*
 * Reads single JSON values into optional C++ values without converting between forms: the string
 * "5" is not an integer here, and the number 1 is not a boolean. The list readers apply the same
 * strictness to each item, and date and seconds are a pair that translates between JSON seconds
 * and QDateTime.
 */
#include "Stores/SettingsJson.h"

#include "Platform/JsonNumber.h"

#include <QJsonArray>

#include <cmath>

namespace {

constexpr double earliestSeconds = -62'135'596'800.0; // 0001-01-01T00:00:00Z
constexpr double latestSeconds = 253'402'300'799.0;   // 9999-12-31T23:59:59Z

} // namespace

std::optional<bool> SettingsJson::boolean(const QJsonValue &value)
{
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

std::optional<int> SettingsJson::integer(const QJsonValue &value)
{
    return JsonNumber::whole<int>(value);
}

std::optional<QString> SettingsJson::text(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// One unfit item rejects the whole list: [1, "2"] reads as nothing, not as [1]. An empty array is
// valid and gives an empty list.
std::optional<QList<int>> SettingsJson::integerList(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<int> result;
    for (const QJsonValue &item : value.toArray()) {
        const auto number = integer(item);
        if (!number)
            return std::nullopt;
        result.append(*number);
    }
    return result;
}

std::optional<QStringList> SettingsJson::textList(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList result;
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isString())
            return std::nullopt;
        result.append(item.toString());
    }
    return result;
}

std::optional<QDateTime> SettingsJson::date(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Has to come before the conversion: within these limits the milliseconds stay near 2.5e14 at
    // most, well inside 64 bits, while llround has no defined result for a number too large for
    // it.
    if (!std::isfinite(number) || number < earliestSeconds || number > latestSeconds)
        return std::nullopt;
    // Rounds to the nearest millisecond: 1.0007 becomes 1000.7 and then 1001 ms.
    return QDateTime::fromMSecsSinceEpoch(std::llround(number * 1000.0), Qt::UTC);
}

double SettingsJson::seconds(const QDateTime &date)
{
    return static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0;
}
