/*
 * Supplies the default title settings and converts settings to and from JSON. Reading is all or
 * nothing: each value is checked for its JSON type and converted, and a single failure rejects the
 * whole object instead of filling in a default. Both directions spell out the same keys, so a
 * renamed key must change in both.
 */
#include "SessionClassifier/TitleFormatConfig.h"

#include <QJsonArray>
#include <QJsonValue>

namespace {

QJsonArray sectionsToJson(const QList<TitleSectionConfig> &sections)
{
    QJsonArray array;
    for (const TitleSectionConfig &section : sections)
        array.append(section.toJson());
    return array;
}

std::optional<QList<TitleSectionConfig>> sectionsFromJson(const QJsonValue &value)
{
    // An empty array passes and yields an empty list, which differs from the nullopt returned for
    // a value that is no array. Order is kept, and repeated sections are not filtered out here.
    if (!value.isArray())
        return std::nullopt;
    QList<TitleSectionConfig> sections;
    for (const QJsonValue element : value.toArray()) {
        if (!element.isObject())
            return std::nullopt;
        const auto section = TitleSectionConfig::fromJson(element.toObject());
        if (!section)
            return std::nullopt;
        sections.append(*section);
    }
    return sections;
}

template<typename Enum>
std::optional<Enum> enumFromJson(const QJsonValue &value)
{
    // A missing key arrives as an undefined value and stops here too; toString would turn it into
    // an empty string.
    if (!value.isString())
        return std::nullopt;
    return fromRawValue<Enum>(value.toString());
}

} // namespace

QList<TitleSectionConfig> TitleFormatConfig::defaultSections()
{
    QList<TitleSectionConfig> sections;
    for (const TitleSection section : allCases<TitleSection>())
        sections.append({section, true});
    return sections;
}

TitleFormatConfig TitleFormatConfig::defaultFormat()
{
    // The defaults come from the member initialisers in the struct.
    return {};
}

QJsonObject TitleFormatConfig::toJson() const
{
    // The reminder list is written even while reminders follow the calendar, so a separate choice
    // survives saving and loading.
    return {{QStringLiteral("separator"), rawValue(separator)},
            {QStringLiteral("calendarSections"), sectionsToJson(calendarSections)},
            {QStringLiteral("reminderMatchesCalendar"), reminderMatchesCalendar},
            {QStringLiteral("reminderSections"), sectionsToJson(reminderSections)},
            {QStringLiteral("dateFormat"), rawValue(dateFormat)},
            {QStringLiteral("timeFormat"), rawValue(timeFormat)}};
}

std::optional<TitleFormatConfig> TitleFormatConfig::fromJson(const QJsonObject &object)
{
    const auto separator = enumFromJson<TitleSeparator>(object.value(QStringLiteral("separator")));
    const auto calendarSections =
        sectionsFromJson(object.value(QStringLiteral("calendarSections")));
    // Kept as a QJsonValue so that isBool can tell a missing key from a stored false; toBool alone
    // gives false for both.
    const QJsonValue matches = object.value(QStringLiteral("reminderMatchesCalendar"));
    const auto reminderSections =
        sectionsFromJson(object.value(QStringLiteral("reminderSections")));
    const auto dateFormat =
        enumFromJson<TitleDateFormat>(object.value(QStringLiteral("dateFormat")));
    const auto timeFormat =
        enumFromJson<TitleTimeFormat>(object.value(QStringLiteral("timeFormat")));
    if (!separator || !calendarSections || !matches.isBool() || !reminderSections || !dateFormat ||
        !timeFormat) {
        return std::nullopt;
    }
    // The values are matched by position, so they must follow the member order of the struct.
    // Swapping the two section lists would still compile.
    return TitleFormatConfig{*separator,        *calendarSections, matches.toBool(),
                             *reminderSections, *dateFormat,       *timeFormat};
}
