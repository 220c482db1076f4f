#pragma once

#include "Platform/EventStore/AuthorizationStatus.h"
#include "Platform/EventStore/EntityType.h"

// Whether the member let the program use calendars or reminders, asked per kind of item.
class EventStoreAccess
{
public:
    virtual ~EventStoreAccess() = default;

    virtual AuthorizationStatus status(EntityType type) const = 0;
    // Asks for access and gives the status that follows.
    virtual AuthorizationStatus request(EntityType type) = 0;

    bool hasFullAccess(EntityType type) const
    {
        return status(type) == AuthorizationStatus::fullAccess;
    }
};
