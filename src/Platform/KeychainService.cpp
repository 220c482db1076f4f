/*
 * Reads and writes secret texts in a SecretStore under one service name, and tells the diagnostic
 * log which values to mask. load and save both pass the value through noteSecret, which picks the
 * mask by account name. loadMigrating builds on these two, so a value taken over from the user
 * defaults is treated the same way.
 */
#include "Platform/KeychainService.h"

#include "Platform/DebugLogService.h"
#include "Platform/FileTaggedLog.h"
#include "Platform/SecretStore.h"
#include "Platform/UserDefaults.h"

namespace {

const QString redacted = QStringLiteral("<redacted>");
const QString memberIdMask = QStringLiteral("<memberId>");

// An account not listed here gets no replacement, so noteSecret registers nothing for it; a new
// account whose value must be masked in the log has to be added.
std::optional<QString> replacementFor(const QString &account)
{
    if (account == QStringLiteral("cred_velocourPassword") ||
        account == QStringLiteral("vc_token") || account == QStringLiteral("vc_ssoId"))
        return redacted;
    if (account == QStringLiteral("vc_memberId") || account == QStringLiteral("vc_partyId"))
        return memberIdMask;
    return std::nullopt;
}

} // namespace

KeychainService::KeychainService(SecretStore &store, QString service)
    : m_store(store)
    , m_service(std::move(service))
{}

QString KeychainService::profileService()
{
    // A variable holding only spaces counts as unset.
    const QString fromEnvironment = qEnvironmentVariable("ONDREL_SECRET_SERVICE").trimmed();
    return fromEnvironment.isEmpty() ? AppConstants::bundleIdentifier : fromEnvironment;
}

std::optional<QString> KeychainService::load(const QString &account)
{
    const std::optional<QString> value = m_store.read(m_service, account);
    noteSecret(value, account);
    return value;
}

bool KeychainService::save(const QString &value, const QString &account)
{
    // Registered before the store is tried, so the log already knows the value when a warning
    // below is written.
    noteSecret(value, account);
    if (const std::optional<QString> refused = SecretStore::refusal(value)) {
        logWarning(QStringLiteral("Couldn't save the secret-store item ") + account +
                   QStringLiteral(": ") + *refused);
        return false;
    }
    if (m_store.save(m_service, account, value))
        return true;
    logWarning(QStringLiteral("Couldn't save the secret-store item ") + account);
    return false;
}

void KeychainService::remove(const QString &account)
{
    m_store.remove(m_service, account);
}

std::optional<QString> KeychainService::loadMigrating(const QString &account,
                                                      UserDefaults &defaults,
                                                      const QString &legacyKey)
{
    if (std::optional<QString> stored = load(account))
        return stored;
    const std::optional<QString> legacy = defaults.string(legacyKey);
    if (!legacy || legacy->isEmpty())
        return std::nullopt;
    // If the save fails, the plain copy stays and the next call tries again; the caller gets the
    // value either way.
    if (save(*legacy, account))
        defaults.remove(legacyKey);
    return legacy;
}

void KeychainService::noteSecret(const std::optional<QString> &value, const QString &account)
{
    if (!value || value->isEmpty())
        return;
    if (const std::optional<QString> replacement = replacementFor(account))
        DebugLogService::shared().registerSecret(*value, *replacement, account);
}
