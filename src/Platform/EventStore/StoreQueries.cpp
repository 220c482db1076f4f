#include "Platform/EventStore/StoreQueries.h"

#include <algorithm>
#include <limits>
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
    return inCalendars(predicate.calendarIds, event.calendarId) && overlaps(predicate, event);
}

bool StoreQueries::overlaps(const EventPredicate &predicate, const StoreEvent &event)
{
    if (event.endDate <= event.startDate)
        return event.startDate >= predicate.start && event.startDate < predicate.end;
    return event.startDate < predicate.end && event.endDate > predicate.start;
}

bool StoreQueries::matches(const ReminderPredicate &predicate, const StoreReminder &reminder)
{
    return inCalendars(predicate.calendarIds, reminder.calendarId) &&
           matchesState(predicate, reminder);
}

bool StoreQueries::matchesState(const ReminderPredicate &predicate, const StoreReminder &reminder)
{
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

void StoreQueries::sort(QList<StoreEvent> &events)
{
    std::sort(events.begin(), events.end(), [](const StoreEvent &left, const StoreEvent &right) {
        const qint64 leftStart = left.startDate.toMSecsSinceEpoch();
        const qint64 rightStart = right.startDate.toMSecsSinceEpoch();
        return std::tie(leftStart, left.identifier) < std::tie(rightStart, right.identifier);
    });
}

void StoreQueries::sort(QList<StoreReminder> &reminders)
{
    // The due moment is worked out once per reminder, not once per comparison.
    constexpr qint64 noDueDate = std::numeric_limits<qint64>::max();
    std::vector<std::pair<qint64, qsizetype>> keys;
    keys.reserve(reminders.size());
    for (qsizetype index = 0; index < reminders.size(); ++index) {
        const std::optional<QDateTime> due = reminders.at(index).dueDate();
        keys.emplace_back(due ? due->toMSecsSinceEpoch() : noDueDate, index);
    }
    std::sort(keys.begin(), keys.end(), [&](const auto &left, const auto &right) {
        return std::tie(left.first, reminders.at(left.second).identifier) <
               std::tie(right.first, reminders.at(right.second).identifier);
    });
    QList<StoreReminder> sorted;
    sorted.reserve(reminders.size());
    for (const auto &[due, index] : keys)
        sorted.append(reminders.at(index));
    reminders = std::move(sorted);
}
