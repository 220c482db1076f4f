#pragma once

#include "Platform/LibsecretSecretStore.h"
#include "support/InMemorySecretStore.h"

#include <QString>

#include <memory>

// Tests that run against both back ends: the in-memory store, or the desktop's real Secret
// Service, which is absent (nullptr) when this session bus has none.
inline std::unique_ptr<SecretStore> makeSecretStore(bool realSecretService, const QString &service)
{
    if (!realSecretService)
        return std::make_unique<InMemorySecretStore>();
    auto store = std::make_unique<LibsecretSecretStore>();
    if (!store->save(service, QStringLiteral("probe"), QStringLiteral("probe-value")))
        return nullptr;
    store->remove(service, QStringLiteral("probe"));
    return store;
}

// scripts/test sets this: there, a missing Secret Service is a failure, not a skip.
inline bool secretServiceRequired()
{
    return qEnvironmentVariableIsSet("ONDREL_REQUIRE_SECRET_SERVICE");
}
