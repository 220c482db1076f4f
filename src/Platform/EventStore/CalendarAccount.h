#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One account of the calendar store: the folder that holds calendars, local or kept in step with
// a server.
struct CalendarAccount
{
    enum class Kind
    {
        iCloud,
        local,
        other
    };

    QString id;
    QString title;
    Kind kind = Kind::other;
    // The account's e-mail address where a calendar title reveals it.
    std::optional<QString> email;

    bool operator==(const CalendarAccount &) const = default;

    QString displayName() const;

    // The account that holds, or receives, the program's calendars: the preferred one when it
    // still exists, else the first iCloud account, else the account holding most of the existing
    // program calendars, else the default calendar's account, else the first local account, else
    // the first account.
    static std::optional<QString>
    resolveTargetId(const std::optional<QString> &preferredId,
                    const QList<CalendarAccount> &accounts,
                    const QStringList &existingCalendarAccountIds,
                    const std::optional<QString> &defaultCalendarAccountId);
};
