#pragma once

#include "Platform/EventStore/CalendarAccount.h"
#include "Platform/EventStore/StoreCalendar.h"
#include "Platform/EventStore/StoreSource.h"

#include <QList>

// How the store's sources become calendar accounts; shared by every store.
namespace EventAccounts {

// Sources in the store's order, calendars of every kind in the store's order. The local source
// always gives an account; another counts only while it holds an event calendar, and takes its
// e-mail from the first of those whose title holds "@".
QList<CalendarAccount> from(const QList<StoreSource> &sources,
                            const QList<StoreCalendar> &calendars);

} // namespace EventAccounts
