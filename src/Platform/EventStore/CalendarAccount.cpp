/*
 * Builds the label of an account and picks the account that the program's calendars belong to. The
 * pick is a chain of rules in resolveTargetId where the first one to yield an id wins; the helpers
 * answer "no match" with an empty optional, so a failed rule simply falls through to the next.
 * Everything is worked out from the arguments, without stored state.
 */
#include "Platform/EventStore/CalendarAccount.h"

#include <QHash>

#include <algorithm>

namespace {

bool isListed(const std::optional<QString> &id, const QList<CalendarAccount> &accounts)
{
    // The test of id comes first because the lambda dereferences it; an absent id counts as not
    // listed.
    return id && std::any_of(accounts.cbegin(), accounts.cend(),
                             [&id](const CalendarAccount &account) { return account.id == *id; });
}

std::optional<QString> firstOfKind(const QList<CalendarAccount> &accounts,
                                   CalendarAccount::Kind kind)
{
    const auto found =
        std::find_if(accounts.cbegin(), accounts.cend(),
                     [kind](const CalendarAccount &account) { return account.kind == kind; });
    if (found == accounts.cend())
        return std::nullopt;
    return found->id;
}

// Ties go to the account listed first.
std::optional<QString> mostUsed(const QList<CalendarAccount> &accounts,
                                const QStringList &calendarAccountIds)
{
    QHash<QString, int> counts;
    for (const QString &id : calendarAccountIds)
        ++counts[id];
    std::optional<QString> best;
    int bestCount = 0;
    for (const CalendarAccount &account : accounts) {
        const int count = counts.value(account.id);
        // Starting from 0 with a strict comparison, an account without calendars never wins, and
        // ids of unlisted accounts are counted but never looked up. Ids a, b, b with accounts a
        // and b give b.
        if (count > bestCount) {
            best = account.id;
            bestCount = count;
        }
    }
    return best;
}

} // namespace

QString CalendarAccount::displayName() const
{
    switch (kind) {
    case Kind::iCloud:
        return QStringLiteral("iCloud");
    case Kind::local:
        return QStringLiteral("On This Computer");
    case Kind::other:
        break;
    }
    // An e-mail that differs from the title only in case would say the same thing twice, so the
    // title then stands alone.
    if (email && email->compare(title, Qt::CaseInsensitive) != 0)
        return title + QStringLiteral(" (") + *email + QStringLiteral(")");
    return title;
}

std::optional<QString>
CalendarAccount::resolveTargetId(const std::optional<QString> &preferredId,
                                 const QList<CalendarAccount> &accounts,
                                 const QStringList &existingCalendarAccountIds,
                                 const std::optional<QString> &defaultCalendarAccountId)
{
    if (isListed(preferredId, accounts))
        return preferredId;
    if (const auto iCloud = firstOfKind(accounts, Kind::iCloud))
        return iCloud;
    if (const auto used = mostUsed(accounts, existingCalendarAccountIds))
        return used;
    if (isListed(defaultCalendarAccountId, accounts))
        return defaultCalendarAccountId;
    if (const auto local = firstOfKind(accounts, Kind::local))
        return local;
    if (accounts.isEmpty())
        return std::nullopt;
    // Reached only when every account is of kind other and neither usage nor the default calendar
    // pointed to one.
    return accounts.first().id;
}
