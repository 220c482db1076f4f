/*
 * Gives each entity type its raw string, and an empty one for a value outside the enum.
 */
#include "Platform/EventStore/EntityType.h"

QString rawValue(EntityType type)
{
    switch (type) {
    case EntityType::event:
        return QStringLiteral("event");
    case EntityType::reminder:
        return QStringLiteral("reminder");
    }
    return {};
}

template<>
QList<EntityType> allCases<EntityType>()
{
    return {EntityType::event, EntityType::reminder};
}
