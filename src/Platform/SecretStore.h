#pragma once

#include <QString>

#include <optional>

// Where secrets live, addressed by service and account.
class SecretStore
{
public:
    virtual ~SecretStore() = default;

    virtual std::optional<QString> read(const QString &service, const QString &account) = 0;
    // False when the store refused it. A value it cannot hold unchanged is always refused (see
    // refusal).
    virtual bool save(const QString &service, const QString &account, const QString &value) = 0;

    // Why the store cannot hold the value unchanged, or nothing when it can. The Secret Service
    // keeps secrets as C strings of UTF-8: a NUL character would cut it short, and a lone
    // surrogate would come back as "?".
    static std::optional<QString> refusal(const QString &value)
    {
        if (value.contains(QChar(u'\0')))
            return QStringLiteral("it holds a NUL character");
        if (!value.isValidUtf16())
            return QStringLiteral(
                "it holds a character the keyring cannot store (a lone surrogate)");
        return std::nullopt;
    }
    static bool canKeep(const QString &value) { return !refusal(value); }
    // True when no item is left under that name, also when there was none.
    virtual bool remove(const QString &service, const QString &account) = 0;
};
