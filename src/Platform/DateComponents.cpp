/*
 * Turns a set of optional calendar fields into a JSON object and back, with one key per field
 * shared by both directions. Writing goes field by field and leaves out a time zone that is not
 * set. Reading fills a fresh value and hands it over only when every field could be read, so a
 * caller never sees a half-read date.
 */
#include "Platform/DateComponents.h"

#include "Platform/JsonCoding.h"

namespace {

constexpr auto yearKey = QLatin1String("year");
constexpr auto monthKey = QLatin1String("month");
constexpr auto dayKey = QLatin1String("day");
constexpr auto hourKey = QLatin1String("hour");
constexpr auto minuteKey = QLatin1String("minute");
constexpr auto secondKey = QLatin1String("second");
constexpr auto timeZoneKey = QLatin1String("timeZone");

} // namespace

QJsonObject DateComponents::toJson() const
{
    QJsonObject json;
    JsonCoding::insertIfPresent(json, yearKey, year);
    JsonCoding::insertIfPresent(json, monthKey, month);
    JsonCoding::insertIfPresent(json, dayKey, day);
    JsonCoding::insertIfPresent(json, hourKey, hour);
    JsonCoding::insertIfPresent(json, minuteKey, minute);
    JsonCoding::insertIfPresent(json, secondKey, second);
    if (timeZone)
        json.insert(timeZoneKey, *timeZone);
    return json;
}

std::optional<DateComponents> DateComponents::fromJson(const QJsonObject &json)
{
    DateComponents components;
    // The chain stops at the first field that cannot be read; whatever was filled in before it is
    // dropped with the local value.
    const bool readable = JsonCoding::readOptionalInt(json, yearKey, components.year) &&
                          JsonCoding::readOptionalInt(json, monthKey, components.month) &&
                          JsonCoding::readOptionalInt(json, dayKey, components.day) &&
                          JsonCoding::readOptionalInt(json, hourKey, components.hour) &&
                          JsonCoding::readOptionalInt(json, minuteKey, components.minute) &&
                          JsonCoding::readOptionalInt(json, secondKey, components.second) &&
                          JsonCoding::readOptionalString(json, timeZoneKey, components.timeZone);
    if (!readable)
        return std::nullopt;
    return components;
}
