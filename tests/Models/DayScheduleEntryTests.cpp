/*
 * Checks how one day's schedule entry goes to JSON and back, and what the built-in week holds. The
 * first test writes an entry out, reads it again, then reads objects with a missing or wrongly
 * typed value, expecting no entry from them. The second uses the weekday order as the list of keys
 * to look up in the default map.
 */
#include "Models/DayScheduleEntry.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

QJsonObject objectFrom(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

TEST(DayScheduleEntry, JsonRoundTripAndRequiredKeys)
{
    const DayScheduleEntry entry{false, QStringLiteral("06:30"), QStringLiteral("09:00"), 1};
    EXPECT_EQ(DayScheduleEntry::fromJson(entry.toJson()), entry);
    EXPECT_EQ(
        entry.toJson(),
        objectFrom(R"({"enabled":false,"startTime":"06:30","endTime":"09:00","maxPerDay":1})"));

    EXPECT_FALSE(DayScheduleEntry::fromJson(
        objectFrom(R"({"enabled":true,"startTime":"06:30","endTime":"09:00"})")));
    EXPECT_FALSE(DayScheduleEntry::fromJson(
        objectFrom(R"({"enabled":"yes","startTime":"06:30","endTime":"09:00","maxPerDay":1})")));
    // The count must be a whole number: 1.5 is refused, not cut down to 1.
    EXPECT_FALSE(DayScheduleEntry::fromJson(
        objectFrom(R"({"enabled":true,"startTime":"06:30","endTime":"09:00","maxPerDay":1.5})")));
}

TEST(DayScheduleEntry, DefaultScheduleCoversEveryWeekday)
{
    EXPECT_EQ(
        DayScheduleEntry::weekdayOrder(),
        QStringList({QStringLiteral("sunday"), QStringLiteral("monday"), QStringLiteral("tuesday"),
                     QStringLiteral("wednesday"), QStringLiteral("thursday"),
                     QStringLiteral("friday"), QStringLiteral("saturday")}));
    const auto &schedule = DayScheduleEntry::defaultWeekdaySchedule();
    // The loop below looks up only the seven known names, so this size check is what catches an
    // extra key.
    ASSERT_EQ(schedule.size(), 7);
    const DayScheduleEntry evening{true, QStringLiteral("17:00"), QStringLiteral("23:30"), 2};
    const DayScheduleEntry daytime{true, QStringLiteral("08:00"), QStringLiteral("20:00"), 2};
    for (const QString &day : DayScheduleEntry::weekdayOrder()) {
        const bool weekend = day == QStringLiteral("saturday") || day == QStringLiteral("sunday");
        EXPECT_EQ(schedule.value(day), weekend ? daytime : evening) << day.toStdString();
    }
}

} // namespace
