/*
 * Keeps secrets in a hash under service and account joined. While the store is unavailable, reads
 * give nothing and changes report failure, leaving the items as they were.
 */
#include "support/InMemorySecretStore.h"

std::optional<QString> InMemorySecretStore::read(const QString &service, const QString &account)
{
    const auto found = m_items.constFind(keyFor(service, account));
    if (!m_available || found == m_items.constEnd())
        return std::nullopt;
    return *found;
}

bool InMemorySecretStore::save(const QString &service, const QString &account, const QString &value)
{
    if (!m_available || !canKeep(value))
        return false;
    m_items.insert(keyFor(service, account), value);
    return true;
}

bool InMemorySecretStore::remove(const QString &service, const QString &account)
{
    if (!m_available)
        return false;
    // Removing an item that isn't there also succeeds.
    m_items.remove(keyFor(service, account));
    return true;
}

QString InMemorySecretStore::keyFor(const QString &service, const QString &account)
{
    // The separator keeps pairs apart: without it, "ab" with "c" and "a" with "bc" would share one
    // key.
    return service + QChar(0x1f) + account;
}
