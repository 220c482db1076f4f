/*
 * Carries the reason a calendar operation stopped, plus the account's name where it matters, up to
 * the code that shows it. Errors are made through the two static functions, as the constructor is
 * private.
 */
#pragma once

#include "Platform/LocalizedError.h"

#include <QString>

// Why a calendar operation stopped before changing anything.
class CalendarError : public LocalizedError
{
public:
    enum class Kind
    {
        accountRejectedCalendar,
        noPermission
    };

    // `accountName` is the account's display name.
    static CalendarError accountRejectedCalendar(QString accountName);
    static CalendarError noPermission();

    Kind kind() const { return m_kind; }
    // Empty for `noPermission`, which concerns no single account.
    const QString &accountName() const { return m_accountName; }

    QString description() const override;

    bool operator==(const CalendarError &other) const
    {
        return m_kind == other.m_kind && m_accountName == other.m_accountName;
    }

private:
    explicit CalendarError(Kind kind, QString accountName = {})
        : m_kind(kind)
        , m_accountName(std::move(accountName))
    {}

    Kind m_kind;
    QString m_accountName;
};
