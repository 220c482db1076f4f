#pragma once

#include "SessionClassifier/TitleSection.h"

#include <QJsonObject>

#include <optional>

// One section of a title layout and whether it shows.
struct TitleSectionConfig
{
    TitleSection section = TitleSection::nameRating;
    bool visible = true;

    bool operator==(const TitleSectionConfig &) const = default;

    QJsonObject toJson() const;
    // Both keys are required and must hold a known section and a Boolean.
    static std::optional<TitleSectionConfig> fromJson(const QJsonObject &object);
};
