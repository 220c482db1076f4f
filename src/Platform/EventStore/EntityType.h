#pragma once

#include "Platform/RawValue.h"

#include <QString>

// What a calendar holds and what access is asked for. The raw values are stored in the calendar
// metadata and the access grant.
enum class EntityType
{
    event,
    reminder
};

QString rawValue(EntityType type);

template<>
QList<EntityType> allCases<EntityType>();
