#pragma once

#include "Platform/EventStore/EntityType.h"

#include <QString>

#include <optional>

// A calendar or a reminder list. The identifier is empty until the calendar is saved.
struct StoreCalendar
{
    QString identifier;
    QString title;
    QString color; // "#RRGGBB", or empty for the reader's default
    EntityType entityType = EntityType::event;
    std::optional<QString> sourceId;

    bool operator==(const StoreCalendar &) const = default;
};
