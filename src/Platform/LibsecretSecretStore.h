#pragma once

#include "Platform/SecretStore.h"

// The desktop's Secret Service (gnome-keyring, KWallet) through libsecret's synchronous calls.
// With no Secret Service a read gives no value and a save fails; nothing falls back to a file.
class LibsecretSecretStore final : public SecretStore
{
public:
    std::optional<QString> read(const QString &service, const QString &account) override;
    bool save(const QString &service, const QString &account, const QString &value) override;
    bool remove(const QString &service, const QString &account) override;

    // The message of the last failed call, for the caller's log; empty after a success.
    const QString &lastError() const { return m_lastError; }

private:
    QString m_lastError;
};
