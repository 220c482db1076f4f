#pragma once

#include "Platform/EventStore/EventStoreAccess.h"

#include <map>

// Access with statuses set by hand, for tests. A request turns a status that is not determined into
// the one set with setRequestOutcome (full access unless told otherwise).
class InMemoryEventStoreAccess final : public EventStoreAccess
{
public:
    explicit InMemoryEventStoreAccess(
        AuthorizationStatus initial = AuthorizationStatus::fullAccess);

    AuthorizationStatus status(EntityType type) const override;
    AuthorizationStatus request(EntityType type) override;

    void setStatus(EntityType type, AuthorizationStatus status) { m_statuses[type] = status; }
    void setRequestOutcome(AuthorizationStatus outcome) { m_requestOutcome = outcome; }
    int requestCount() const { return m_requestCount; }

private:
    std::map<EntityType, AuthorizationStatus> m_statuses;
    AuthorizationStatus m_requestOutcome = AuthorizationStatus::fullAccess;
    int m_requestCount = 0;
};
