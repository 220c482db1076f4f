#pragma once

#include <QString>

#include <optional>

// Where secrets live, addressed by service and account.
class SecretStore
{
public:
    virtual ~SecretStore() = default;

    virtual std::optional<QString> read(const QString &service, const QString &account) = 0;
    // False when the store refused it. A value holding a NUL character is always refused: the
    // Secret Service keeps secrets as C strings and would store it cut short.
    virtual bool save(const QString &service, const QString &account, const QString &value) = 0;

    static bool canKeep(const QString &value) { return !value.contains(QChar(u'\0')); }
    // True when no item is left under that name, also when there was none.
    virtual bool remove(const QString &service, const QString &account) = 0;
};
