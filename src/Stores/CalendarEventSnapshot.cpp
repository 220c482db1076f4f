/*
 * Converts a calendar event snapshot to a JSON object and back. Both directions share the key
 * constants below, so renaming one makes objects saved under the old key unreadable or loses their
 * optional text. Dates are stored as seconds since a reference date, through the JsonCoding
 * helpers.
 */
#include "Stores/CalendarEventSnapshot.h"

#include "Platform/JsonCoding.h"

namespace {

constexpr auto calendarTitleKey = QLatin1String("calendarTitle");
constexpr auto titleKey = QLatin1String("title");
constexpr auto startDateKey = QLatin1String("startDate");
constexpr auto endDateKey = QLatin1String("endDate");
constexpr auto locationKey = QLatin1String("location");
constexpr auto notesKey = QLatin1String("notes");

} // namespace

QJsonObject CalendarEventSnapshot::toJson() const
{
    QJsonObject json{{calendarTitleKey, calendarTitle},
                     {titleKey, title},
                     {startDateKey, JsonCoding::secondsSinceReferenceDate(startDate)},
                     {endDateKey, JsonCoding::secondsSinceReferenceDate(endDate)}};
    JsonCoding::insertIfPresent(json, locationKey, location);
    JsonCoding::insertIfPresent(json, notesKey, notes);
    return json;
}

std::optional<CalendarEventSnapshot> CalendarEventSnapshot::fromJson(const QJsonObject &json)
{
    CalendarEventSnapshot snapshot;
    // The chain stops at the first field that cannot be read. The snapshot may then be half
    // filled, which is why it is dropped whole below.
    const bool readable = JsonCoding::readString(json, calendarTitleKey, snapshot.calendarTitle) &&
                          JsonCoding::readString(json, titleKey, snapshot.title) &&
                          JsonCoding::readDate(json, startDateKey, snapshot.startDate) &&
                          JsonCoding::readDate(json, endDateKey, snapshot.endDate) &&
                          JsonCoding::readOptionalString(json, locationKey, snapshot.location) &&
                          JsonCoding::readOptionalString(json, notesKey, snapshot.notes);
    if (!readable)
        return std::nullopt;
    return snapshot;
}
