#include "Platform/StoreQueries.h"

#include <numeric>
#include <tuple>
#include <vector>

namespace {

bool inCalendars(const std::optional<QStringList> &calendarIds,
                 const std::optional<QString> &calendarId)
{
    return !calendarIds || (calendarId && calendarIds->contains(*calendarId));
}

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
    return isBefore(left.dueDate(), left.identifier, right.dueDate(), right.identifier);
}

bool StoreQueries::isBefore(const std::optional<QDateTime> &leftDue, const QString &leftIdentifier,
                            const std::optional<QDateTime> &rightDue,
                            const QString &rightIdentifier)
{
    if (leftDue.has_value() != rightDue.has_value())
        return leftDue.has_value();
    if (leftDue && *leftDue != *rightDue)
        return *leftDue < *rightDue;
    return leftIdentifier < rightIdentifier;
}

QList<StoreReminder> StoreQueries::sortedReminders(QList<StoreReminder> reminders)
{
    std::vector<std::optional<QDateTime>> dues;
    dues.reserve(reminders.size());
    for (const StoreReminder &reminder : std::as_const(reminders))
        dues.push_back(reminder.dueDate());
    std::vector<qsizetype> order(reminders.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::sort(order.begin(), order.end(), [&](qsizetype left, qsizetype right) {
        return isBefore(dues[left], reminders.at(left).identifier, dues[right],
                        reminders.at(right).identifier);
    });
    QList<StoreReminder> sorted;
    sorted.reserve(reminders.size());
    for (const qsizetype index : order)
        sorted.append(std::move(reminders[index]));
    return sorted;
}
