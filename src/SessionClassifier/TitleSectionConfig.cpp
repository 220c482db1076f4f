/*
 * Turns one section of a title layout into a JSON object and back, rejecting an object that does
 * not match completely.
 */
#include "SessionClassifier/TitleSectionConfig.h"

#include <QJsonValue>

QJsonObject TitleSectionConfig::toJson() const
{
    return {{QStringLiteral("section"), rawValue(section)}, {QStringLiteral("visible"), visible}};
}

std::optional<TitleSectionConfig> TitleSectionConfig::fromJson(const QJsonObject &object)
{
    const QJsonValue sectionValue = object.value(QStringLiteral("section"));
    const QJsonValue visibleValue = object.value(QStringLiteral("visible"));
    // A missing key yields an undefined value, which fails these type checks just as a wrong type
    // does.
    if (!sectionValue.isString() || !visibleValue.isBool())
        return std::nullopt;
    const auto parsedSection = fromRawValue<TitleSection>(sectionValue.toString());
    if (!parsedSection)
        return std::nullopt;
    return TitleSectionConfig{*parsedSection, visibleValue.toBool()};
}
