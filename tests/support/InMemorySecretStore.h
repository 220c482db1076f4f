/*
 * Holds secrets in a hash for the life of the object, with one flag that gates reading, saving and
 * removing alike. Making the store available again brings the earlier items back.
 */
#pragma once

#include "Platform/SecretStore.h"

#include <QHash>

class InMemorySecretStore final : public SecretStore
{
public:
    std::optional<QString> read(const QString &service, const QString &account) override;
    bool save(const QString &service, const QString &account, const QString &value) override;
    bool remove(const QString &service, const QString &account) override;

    // Lets tests act out a locked or missing Secret Service.
    void setAvailable(bool available) { m_available = available; }

private:
    static QString keyFor(const QString &service, const QString &account);

    QHash<QString, QString> m_items;
    bool m_available = true;
};
