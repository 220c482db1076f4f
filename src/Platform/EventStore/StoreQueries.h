#pragma once

#include "Platform/EventStore/EventPredicate.h"
#include "Platform/EventStore/ReminderPredicate.h"
#include "Platform/EventStore/StoreCalendar.h"
#include "Platform/EventStore/StoreEvent.h"
#include "Platform/EventStore/StoreReminder.h"

#include <QList>

#include <optional>

// The matching rules and the fixed order that every event store gives its results in.
namespace StoreQueries {

QStringList calendarIds(const std::optional<QList<StoreCalendar>> &calendars);

// Overlap with [start, end); an event of no length matches when it lies inside.
bool matches(const EventPredicate &predicate, const StoreEvent &event);
bool matches(const ReminderPredicate &predicate, const StoreReminder &reminder);
// The same without looking at the calendar.
bool overlaps(const EventPredicate &predicate, const StoreEvent &event);
bool matchesState(const ReminderPredicate &predicate, const StoreReminder &reminder);

// Within one calendar: by start, then uid.
void sort(QList<StoreEvent> &events);
// Within one list: by due moment (none last), then uid.
void sort(QList<StoreReminder> &reminders);

} // namespace StoreQueries
