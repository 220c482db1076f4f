/*
 * Answers in memory which events and reminders a query selects and in which order they come. Both
 * matchers test the calendar first and then the dates, using ranges that include the start and
 * exclude the end. The orderings fall back on the identifier, so items with equal dates keep a
 * fixed order.
 */
#include "Platform/StoreQueries.h"

#include <tuple>

namespace {

// No list means every calendar, while an empty list matches none. An item without a calendar
// passes only when there is no list.
bool inCalendars(const std::optional<QStringList> &calendarIds,
                 const std::optional<QString> &calendarId)
{
    return !calendarIds || (calendarId && calendarIds->contains(*calendarId));
}

// Either bound may be missing. An undated item passes only when both are.
bool inRange(const std::optional<QDateTime> &date, const std::optional<QDateTime> &start,
             const std::optional<QDateTime> &end)
{
    if (!start && !end)
        return true;
    if (!date)
        return false;
    return (!start || *date >= *start) && (!end || *date < *end);
}

} // namespace

// No calendars and an empty list give the same empty result.
QStringList StoreQueries::calendarIds(const std::optional<QList<StoreCalendar>> &calendars)
{
    QStringList ids;
    for (const StoreCalendar &calendar : calendars.value_or(QList<StoreCalendar>()))
        ids.append(calendar.identifier);
    return ids;
}

bool StoreQueries::matches(const EventPredicate &predicate, const StoreEvent &event)
{
    if (!inCalendars(predicate.calendarIds, event.calendarId))
        return false;
    // For a query from 10:00 to 11:00, an event from 10:00 to 10:00 matches here, though the
    // overlap test below would drop it. One from 9:00 to 10:00 does not match; one from 10:30 to
    // 11:30 does.
    if (event.endDate <= event.startDate)
        return event.startDate >= predicate.start && event.startDate < predicate.end;
    return event.startDate < predicate.end && event.endDate > predicate.start;
}

bool StoreQueries::matches(const ReminderPredicate &predicate, const StoreReminder &reminder)
{
    if (!inCalendars(predicate.calendarIds, reminder.calendarId))
        return false;
    switch (predicate.kind) {
    case ReminderPredicate::Kind::all:
        // The date bounds are ignored for this kind.
        return true;
    case ReminderPredicate::Kind::incomplete:
        return !reminder.completed && inRange(reminder.dueDate(), predicate.start, predicate.end);
    case ReminderPredicate::Kind::completed:
        return reminder.completed &&
               inRange(reminder.completionDate, predicate.start, predicate.end);
    }
    return false;
}

bool StoreQueries::isBefore(const StoreEvent &left, const StoreEvent &right)
{
    return std::tie(left.startDate, left.identifier) < std::tie(right.startDate, right.identifier);
}

bool StoreQueries::isBefore(const StoreReminder &left, const StoreReminder &right)
{
    const std::optional<QDateTime> leftDue = left.dueDate();
    const std::optional<QDateTime> rightDue = right.dueDate();
    // Reminders with a due date come before those without.
    if (leftDue.has_value() != rightDue.has_value())
        return leftDue.has_value();
    if (leftDue && *leftDue != *rightDue)
        return *leftDue < *rightDue;
    return left.identifier < right.identifier;
}
