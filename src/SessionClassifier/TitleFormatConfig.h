#pragma once

#include "SessionClassifier/TitleDateFormat.h"
#include "SessionClassifier/TitleSectionConfig.h"
#include "SessionClassifier/TitleSeparator.h"
#include "SessionClassifier/TitleTimeFormat.h"

#include <QJsonObject>
#include <QList>

#include <optional>

// The member's choice of how calendar and reminder titles are built.
struct TitleFormatConfig
{
    // The six sections in their standard order, all visible.
    static QList<TitleSectionConfig> defaultSections();
    static TitleFormatConfig defaultFormat();

    TitleSeparator separator = TitleSeparator::bar;
    QList<TitleSectionConfig> calendarSections = defaultSections();
    // Reminders use calendarSections instead of reminderSections.
    bool reminderMatchesCalendar = true;
    QList<TitleSectionConfig> reminderSections = defaultSections();
    TitleDateFormat dateFormat = TitleDateFormat::compactMonthDay;
    TitleTimeFormat timeFormat = TitleTimeFormat::compact12Hour;

    bool operator==(const TitleFormatConfig &) const = default;

    QJsonObject toJson() const;
    // All six keys are required; a missing key, a wrong JSON type or an unknown raw value fails.
    static std::optional<TitleFormatConfig> fromJson(const QJsonObject &object);
};
