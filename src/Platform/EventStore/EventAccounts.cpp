/*
 * Makes one pass over the sources, gathers the event calendars of each and turns the source into
 * an account. The calendars decide whether a source that isn't local counts at all, and for kind
 * other they also supply the e-mail.
 */
#include "Platform/EventStore/EventAccounts.h"

namespace {

CalendarAccount accountFor(const StoreSource &source, const QList<StoreCalendar> &eventCalendars)
{
    CalendarAccount account;
    account.id = source.identifier;
    account.title = source.title;
    switch (source.kind) {
    case StoreSource::Kind::local:
        account.kind = CalendarAccount::Kind::local;
        return account;
    case StoreSource::Kind::iCloud:
        account.kind = CalendarAccount::Kind::iCloud;
        return account;
    case StoreSource::Kind::other:
        account.kind = CalendarAccount::Kind::other;
        for (const StoreCalendar &calendar : eventCalendars) {
            if (calendar.title.contains(QLatin1Char('@'))) {
                // The title is taken whole, and the first match ends the search; without a match
                // the e-mail stays absent.
                account.email = calendar.title;
                break;
            }
        }
        return account;
    }
    return account;
}

} // namespace

QList<CalendarAccount> EventAccounts::from(const QList<StoreSource> &sources,
                                           const QList<StoreCalendar> &calendars)
{
    QList<CalendarAccount> accounts;
    for (const StoreSource &source : sources) {
        QList<StoreCalendar> eventCalendars;
        for (const StoreCalendar &calendar : calendars) {
            // A reminder calendar is passed over here, so a server source that holds only
            // reminders ends up with an empty list and is skipped below.
            if (calendar.entityType == EntityType::event && calendar.sourceId == source.identifier)
                eventCalendars.append(calendar);
        }
        if (source.kind != StoreSource::Kind::local && eventCalendars.isEmpty())
            continue;
        accounts.append(accountFor(source, eventCalendars));
    }
    return accounts;
}
