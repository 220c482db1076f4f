/*
 * Builds the two calendar errors and words each for the user, with the account's name where one
 * refused.
 */
#include "Services/EventStore/CalendarError.h"

CalendarError CalendarError::accountRejectedCalendar(QString accountName)
{
    return CalendarError(Kind::accountRejectedCalendar, std::move(accountName));
}

CalendarError CalendarError::noPermission()
{
    return CalendarError(Kind::noPermission);
}

QString CalendarError::description() const
{
    switch (m_kind) {
    case Kind::accountRejectedCalendar:
        return m_accountName +
               QStringLiteral(" doesn't allow the app to create calendars, so nothing was moved.");
    // Leaves the switch for the shared return below, so that the function returns a text on every
    // path.
    case Kind::noPermission:
        break;
    }
    return QStringLiteral("Calendar access not granted. Enable it in Settings → Calendar.");
}
