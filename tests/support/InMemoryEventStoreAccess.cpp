/*
 * Keeps one status per entity type in a map. A request is counted whatever the status, but changes
 * only one that is not determined, so a grant or denial already set survives it.
 */
#include "support/InMemoryEventStoreAccess.h"

InMemoryEventStoreAccess::InMemoryEventStoreAccess(AuthorizationStatus initial)
{
    for (const EntityType type : allCases<EntityType>())
        m_statuses[type] = initial;
}

AuthorizationStatus InMemoryEventStoreAccess::status(EntityType type) const
{
    const auto found = m_statuses.find(type);
    return found == m_statuses.end() ? AuthorizationStatus::notDetermined : found->second;
}

AuthorizationStatus InMemoryEventStoreAccess::request(EntityType type)
{
    ++m_requestCount;
    if (status(type) == AuthorizationStatus::notDetermined)
        m_statuses[type] = m_requestOutcome;
    return status(type);
}
