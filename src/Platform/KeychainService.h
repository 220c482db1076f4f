#pragma once

#include "Platform/AppConstants.h"

#include <QString>

#include <optional>

class SecretStore;
class UserDefaults;

// Short secret texts (the club login record, the member's login), one secret-store item per
// account. Every value read or written is first registered with the diagnostic log's redaction.
class KeychainService
{
public:
    explicit KeychainService(SecretStore &store, QString service = AppConstants::bundleIdentifier);

    // The service name of this run's items: ONDREL_SECRET_SERVICE when set (a demo or test
    // profile keeps its login and club session apart from the member's own), else the
    // program's own name.
    static QString profileService();

    // Nothing when there is no item or the secret store can't be read.
    std::optional<QString> load(const QString &account);
    // Replaces the account's item. False (and a warning in the log) when the store refused it.
    bool save(const QString &value, const QString &account);
    void remove(const QString &account);
    // The account's item or, when there is none, a value an older version kept in the plain user
    // defaults under `legacyKey`, moved into the secret store. The plain copy is removed only once
    // the secret store confirmed the save: until then it is the only one.
    std::optional<QString> loadMigrating(const QString &account, UserDefaults &defaults,
                                         const QString &legacyKey);

private:
    static void noteSecret(const std::optional<QString> &value, const QString &account);

    SecretStore &m_store;
    QString m_service;
};
