/*
 * Stores, looks up and clears passwords through libsecret, finding each item by its service and
 * account attributes under one schema. Each libsecret call blocks until it is answered; the method
 * then takes ownership of any GError and copies its message into m_lastError, which a call without
 * an error empties. A value refused in save sets that message itself and never reaches libsecret.
 */
#include "Platform/LibsecretSecretStore.h"

#include <libsecret/secret.h>

#include <memory>

namespace {

// SECRET_SCHEMA_NONE makes the schema name part of every match, so renaming it would leave stored
// items unfound. The attribute names must agree with the ones passed in the calls below, and the
// null entry ends the list.
const SecretSchema *ondrelSchema()
{
    static const SecretSchema schema = {"app.ondrel.Ondrel.Secret",
                                        SECRET_SCHEMA_NONE,
                                        {
                                            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        },
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

struct ErrorDeleter
{
    void operator()(GError *error) const { g_error_free(error); }
};
using ErrorHolder = std::unique_ptr<GError, ErrorDeleter>;

struct PasswordDeleter
{
    // secret_password_free also wipes the text before releasing it, which g_free would not do.
    void operator()(gchar *password) const { secret_password_free(password); }
};
using PasswordHolder = std::unique_ptr<gchar, PasswordDeleter>;

QString messageOf(const GError *error)
{
    return error ? QString::fromUtf8(error->message) : QString();
}

} // namespace

std::optional<QString> LibsecretSecretStore::read(const QString &service, const QString &account)
{
    GError *rawError = nullptr;
    const QByteArray serviceText = service.toUtf8();
    const QByteArray accountText = account.toUtf8();
    PasswordHolder password(secret_password_lookup_sync(
        ondrelSchema(), nullptr, &rawError, "service", serviceText.constData(), "account",
        accountText.constData(), nullptr));
    const ErrorHolder error(rawError);
    m_lastError = messageOf(error.get());
    // A missing item gives a null password without an error, so the result is empty and
    // m_lastError is too.
    if (error || !password)
        return std::nullopt;
    return QString::fromUtf8(password.get());
}

bool LibsecretSecretStore::save(const QString &service, const QString &account,
                                const QString &value)
{
    if (const std::optional<QString> refused = refusal(value)) {
        m_lastError = *refused;
        return false;
    }
    GError *rawError = nullptr;
    const QByteArray serviceText = service.toUtf8();
    const QByteArray accountText = account.toUtf8();
    const QByteArray label = (QStringLiteral("Ondrel: ") + account).toUtf8();
    const QByteArray secret = value.toUtf8();
    // Storing under the same service and account replaces the earlier item; the label is for
    // display and takes no part in lookups.
    const gboolean stored = secret_password_store_sync(
        ondrelSchema(), SECRET_COLLECTION_DEFAULT, label.constData(), secret.constData(), nullptr,
        &rawError, "service", serviceText.constData(), "account", accountText.constData(), nullptr);
    const ErrorHolder error(rawError);
    m_lastError = messageOf(error.get());
    return stored && !error;
}

bool LibsecretSecretStore::remove(const QString &service, const QString &account)
{
    GError *rawError = nullptr;
    const QByteArray serviceText = service.toUtf8();
    const QByteArray accountText = account.toUtf8();
    secret_password_clear_sync(ondrelSchema(), nullptr, &rawError, "service",
                               serviceText.constData(), "account", accountText.constData(),
                               nullptr);
    const ErrorHolder error(rawError);
    m_lastError = messageOf(error.get());
    // Judged by the error alone, because libsecret also returns false when nothing matched:
    // removing an item that does not exist succeeds.
    return !error;
}
