/*
 * Keeps calendars, events and reminders in memory behind the store interface, with access that can
 * be withheld and operations that can be made to fail. Writes check access, then a planned
 * refusal, then the item itself, and go onto a stage; commit applies the stage to the stored
 * items. Reads see only what has been applied, and without access they return nothing where writes
 * throw. Sources and calendars added through addSource and addCalendar skip the stage and the
 * checks.
 */
#include "support/InMemoryEventStore.h"

#include "Platform/EventStore/EventAccounts.h"
#include "Platform/EventStore/EventStoreError.h"
#include "Platform/EventStore/StoreQueries.h"

#include <QUuid>

#include <algorithm>
#include <functional>

namespace {

QString newIdentifier()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString noAccessText(EntityType type)
{
    return type == EntityType::event ? QStringLiteral("Access to calendars was not granted.")
                                     : QStringLiteral("Access to reminders was not granted.");
}

// Orders by rank first and by the order of StoreQueries within one rank. This takes two passes:
// the second sort is stable, so it keeps the first one's order among items of equal rank.
template<typename Item>
void sortInStoreOrder(QList<Item> &items, const std::function<int(const Item &)> &rank)
{
    StoreQueries::sort(items);
    std::stable_sort(items.begin(), items.end(),
                     [&](const Item &left, const Item &right) { return rank(left) < rank(right); });
}

} // namespace

// Binds m_access to the object made just before it, so m_ownAccess has to stay declared ahead of
// m_access.
InMemoryEventStore::InMemoryEventStore()
    : m_ownAccess(std::make_unique<InMemoryEventStoreAccess>())
    , m_access(*m_ownAccess)
{}

InMemoryEventStore::InMemoryEventStore(EventStoreAccess &access)
    : m_access(access)
{}

InMemoryEventStoreAccess &InMemoryEventStore::access()
{
    // Only a store made by the default constructor has its own access object; one built over an
    // outside access must not be asked for it.
    Q_ASSERT(m_ownAccess);
    return *m_ownAccess;
}

StoreSource InMemoryEventStore::addSource(const QString &title, StoreSource::Kind kind)
{
    const StoreSource source{.identifier = newIdentifier(), .title = title, .kind = kind};
    m_sources.append(source);
    return source;
}

// The source id is stored unchecked, so a test can set up a calendar whose account is absent or
// unknown.
StoreCalendar InMemoryEventStore::addCalendar(const QString &title, EntityType type,
                                              const std::optional<QString> &sourceId)
{
    StoreCalendar calendar;
    calendar.identifier = newIdentifier();
    calendar.title = title;
    calendar.entityType = type;
    calendar.sourceId = sourceId;
    m_calendars.append(calendar);
    return calendar;
}

void InMemoryEventStore::setDefaultCalendarForNewEvents(const std::optional<QString> &calendarId)
{
    m_defaultCalendarId = calendarId;
}

// Lets the given number of calls through and then fails the rest until stopRefusing. With
// successes 2 the third call is the first to throw; with 0 the next one does. A second plan for
// the same operation replaces the first.
void InMemoryEventStore::refuse(Operation operation, int successes, const QString &message)
{
    m_refusals[operation] = Refusal{.successes = successes, .message = message};
}

void InMemoryEventStore::stopRefusing(Operation operation)
{
    m_refusals.erase(operation);
}

bool InMemoryEventStore::hasCalendarAccess() const
{
    return m_access.hasFullAccess(EntityType::event);
}

bool InMemoryEventStore::hasReminderAccess() const
{
    return m_access.hasFullAccess(EntityType::reminder);
}

QList<StoreCalendar> InMemoryEventStore::calendars(EntityType type)
{
    if (!m_access.hasFullAccess(type))
        return {};
    QList<StoreCalendar> result;
    // Walking the sources outside gives the calendars grouped by account, in the order the
    // accounts were added. A calendar without a known source is left out here, though calendar()
    // still finds it.
    for (const StoreSource &source : std::as_const(m_sources)) {
        for (const StoreCalendar &calendar : std::as_const(m_calendars)) {
            if (calendar.entityType == type && calendar.sourceId == source.identifier)
                result.append(calendar);
        }
    }
    return result;
}

std::optional<StoreCalendar> InMemoryEventStore::calendar(const QString &identifier)
{
    for (const StoreCalendar &calendar : std::as_const(m_calendars)) {
        // Access is checked against the calendar's own type, so a reminder list stays hidden when
        // only calendar access is granted.
        if (calendar.identifier == identifier && m_access.hasFullAccess(calendar.entityType))
            return calendar;
    }
    return std::nullopt;
}

void InMemoryEventStore::saveCalendar(StoreCalendar &calendar, bool commit)
{
    checkAccess(calendar.entityType);
    checkRefusal(Operation::saveCalendar);
    if (!calendar.sourceId || !accountId(calendar))
        throw EventStoreError(QStringLiteral("The calendar has no account."));
    // Written into the caller's object, so the caller knows the identifier even while the calendar
    // is only staged. Events can be saved into it only after a commit, because calendar() does not
    // look at the stage.
    if (calendar.identifier.isEmpty())
        calendar.identifier = newIdentifier();
    stage(calendar, commit);
}

void InMemoryEventStore::removeCalendar(const StoreCalendar &calendar, bool commit)
{
    checkAccess(calendar.entityType);
    checkRefusal(Operation::removeCalendar);
    // Looks at applied items of both kinds. Removals that are only staged leave their items in
    // place, so they have to be committed before the calendar can go.
    const bool holdsItems =
        std::any_of(
            m_events.begin(), m_events.end(),
            [&](const auto &entry) { return entry.second.calendarId == calendar.identifier; }) ||
        std::any_of(m_reminders.begin(), m_reminders.end(), [&](const auto &entry) {
            return entry.second.calendarId == calendar.identifier;
        });
    if (holdsItems)
        throw EventStoreError(calendar.title + QStringLiteral(" still holds items."));
    stage(RemoveCalendar{calendar.identifier}, commit);
}

std::optional<StoreCalendar> InMemoryEventStore::defaultCalendarForNewEvents()
{
    // Looked up on each call, so a default that has since been removed, or that access hides,
    // gives no calendar instead of a stale one.
    return m_defaultCalendarId ? calendar(*m_defaultCalendarId) : std::nullopt;
}

QList<CalendarAccount> InMemoryEventStore::eventAccounts()
{
    if (!hasCalendarAccess())
        return {};
    return EventAccounts::from(m_sources, calendars(EntityType::event));
}

std::optional<QString> InMemoryEventStore::accountId(const StoreCalendar &calendar)
{
    if (!calendar.sourceId)
        return std::nullopt;
    // An id counts as an account only while a source carries it, which is what lets saveCalendar
    // reject a calendar pointing nowhere.
    const bool known =
        std::any_of(m_sources.begin(), m_sources.end(), [&](const StoreSource &source) {
            return source.identifier == *calendar.sourceId;
        });
    return known ? calendar.sourceId : std::nullopt;
}

StoreCalendar InMemoryEventStore::makeCalendar(const std::optional<QString> &accountId)
{
    StoreCalendar calendar;
    // Without an account the first local source is used. If there is none, or the given account is
    // unknown, the calendar comes back without a source and saveCalendar refuses it.
    if (!accountId) {
        const auto local =
            std::find_if(m_sources.begin(), m_sources.end(),
                         [](const StoreSource &s) { return s.kind == StoreSource::Kind::local; });
        if (local != m_sources.end())
            calendar.sourceId = local->identifier;
        return calendar;
    }
    for (const StoreSource &source : std::as_const(m_sources)) {
        if (source.identifier == *accountId)
            calendar.sourceId = source.identifier;
    }
    return calendar;
}

QList<StoreSource> InMemoryEventStore::sources()
{
    return m_sources;
}

EventPredicate
InMemoryEventStore::predicateForEvents(const QDateTime &start, const QDateTime &end,
                                       const std::optional<QList<StoreCalendar>> &calendars) const
{
    EventPredicate predicate;
    predicate.start = start;
    predicate.end = end;
    // An absent list sets no calendar filter, while an empty list is still passed on as one.
    if (calendars)
        predicate.calendarIds = StoreQueries::calendarIds(calendars);
    return predicate;
}

QList<StoreEvent> InMemoryEventStore::events(const EventPredicate &predicate)
{
    if (!hasCalendarAccess())
        return {};
    QList<StoreEvent> result;
    for (const auto &[identifier, event] : m_events) {
        if (StoreQueries::matches(predicate, event))
            result.append(event);
    }
    sortInStoreOrder<StoreEvent>(
        result, [this](const StoreEvent &event) { return calendarRank(event.calendarId); });
    return result;
}

std::optional<StoreCalendarItem> InMemoryEventStore::calendarItem(const QString &identifier)
{
    // A hit in the map is not enough: without access to its kind the item is treated as not found.
    if (const auto event = m_events.find(identifier);
        event != m_events.end() && hasCalendarAccess())
        return event->second;
    if (const auto reminder = m_reminders.find(identifier);
        reminder != m_reminders.end() && hasReminderAccess())
        return reminder->second;
    return std::nullopt;
}

StoreEvent InMemoryEventStore::makeEvent() const
{
    return StoreEvent();
}

void InMemoryEventStore::save(StoreEvent &event, Span span)
{
    save(event, span, true);
}

void InMemoryEventStore::remove(const StoreEvent &event, Span span)
{
    remove(event, span, true);
}

// The span is ignored, so every value of it saves just this one event.
void InMemoryEventStore::save(StoreEvent &event, Span, bool commit)
{
    checkAccess(EntityType::event);
    checkRefusal(Operation::saveItem);
    // An empty identifier marks a new event. One that is set must still be held, which makes
    // saving a removed event an error instead of bringing it back.
    if (!event.identifier.isEmpty() && !holds(event.identifier))
        throw EventStoreError(QStringLiteral("This event is no longer in the calendar."));
    // The calendar must be applied, visible and of the event type, so a reminder list is refused
    // here.
    if (!event.calendarId || !calendar(*event.calendarId) ||
        calendar(*event.calendarId)->entityType != EntityType::event)
        throw EventStoreError(QStringLiteral("The event has no calendar."));
    if (event.identifier.isEmpty())
        event.identifier = newIdentifier();
    // Stages a copy, so later edits to the caller's event have no effect until it is saved again.
    stage(event, commit);
}

void InMemoryEventStore::remove(const StoreEvent &event, Span, bool commit)
{
    checkAccess(EntityType::event);
    checkRefusal(Operation::removeItem);
    if (!holds(event.identifier))
        throw EventStoreError(QStringLiteral("This event is no longer in the calendar."));
    stage(RemoveItem{event.identifier}, commit);
}

ReminderPredicate InMemoryEventStore::predicateForReminders(
    const std::optional<QList<StoreCalendar>> &calendars) const
{
    ReminderPredicate predicate;
    if (calendars)
        predicate.calendarIds = StoreQueries::calendarIds(calendars);
    return predicate;
}

ReminderPredicate InMemoryEventStore::predicateForIncompleteReminders(
    const std::optional<QDateTime> &start, const std::optional<QDateTime> &end,
    const std::optional<QList<StoreCalendar>> &calendars) const
{
    ReminderPredicate predicate = predicateForReminders(calendars);
    predicate.kind = ReminderPredicate::Kind::incomplete;
    predicate.start = start;
    predicate.end = end;
    return predicate;
}

ReminderPredicate InMemoryEventStore::predicateForCompletedReminders(
    const std::optional<QDateTime> &start, const std::optional<QDateTime> &end,
    const std::optional<QList<StoreCalendar>> &calendars) const
{
    // Reuses the incomplete predicate for the bounds and the calendars, then has to overwrite the
    // kind that call has set.
    ReminderPredicate predicate = predicateForIncompleteReminders(start, end, calendars);
    predicate.kind = ReminderPredicate::Kind::completed;
    return predicate;
}

QCoro::Task<QList<StoreReminder>> InMemoryEventStore::fetchReminders(ReminderPredicate predicate)
{
    // Nothing here suspends and a QCoro task starts at once, so the result is ready when the call
    // returns.
    co_return reminders(predicate);
}

QList<StoreReminder> InMemoryEventStore::reminders(const ReminderPredicate &predicate)
{
    if (!hasReminderAccess())
        return {};
    QList<StoreReminder> result;
    for (const auto &[identifier, reminder] : m_reminders) {
        if (StoreQueries::matches(predicate, reminder))
            result.append(reminder);
    }
    sortInStoreOrder<StoreReminder>(result, [this](const StoreReminder &reminder) {
        return calendarRank(reminder.calendarId);
    });
    return result;
}

StoreReminder InMemoryEventStore::makeReminder() const
{
    return StoreReminder();
}

StoreCalendar InMemoryEventStore::makeReminderList()
{
    // Takes the first local source like any new calendar; only the type needs changing, and
    // nothing is stored until saveCalendar.
    StoreCalendar list = makeCalendar(std::nullopt);
    list.entityType = EntityType::reminder;
    return list;
}

void InMemoryEventStore::save(StoreReminder &reminder, bool commit)
{
    checkAccess(EntityType::reminder);
    checkRefusal(Operation::saveItem);
    if (!reminder.identifier.isEmpty() && !holds(reminder.identifier))
        throw EventStoreError(QStringLiteral("This reminder is no longer in its list."));
    if (!reminder.calendarId || !calendar(*reminder.calendarId) ||
        calendar(*reminder.calendarId)->entityType != EntityType::reminder)
        throw EventStoreError(QStringLiteral("The reminder has no list."));
    if (reminder.identifier.isEmpty())
        reminder.identifier = newIdentifier();
    stage(reminder, commit);
}

void InMemoryEventStore::remove(const StoreReminder &reminder, bool commit)
{
    checkAccess(EntityType::reminder);
    checkRefusal(Operation::removeItem);
    if (!holds(reminder.identifier))
        throw EventStoreError(QStringLiteral("This reminder is no longer in its list."));
    stage(RemoveItem{reminder.identifier}, commit);
}

// Applies the whole stage or none of it. A refusal drops every staged change, including those from
// earlier calls, and rethrows with the stored items and both counters untouched.
void InMemoryEventStore::commit()
{
    try {
        checkRefusal(Operation::commit);
    } catch (const EventStoreError &) {
        m_stage.clear();
        throw;
    }
    // Counts commits that carry changes, not single changes: three staged saves add 1 here, and an
    // empty commit adds nothing, while m_commitCount goes up for both.
    if (!m_stage.empty())
        ++m_changeCount;
    for (const Change &change : m_stage)
        apply(change);
    m_stage.clear();
    ++m_commitCount;
}

void InMemoryEventStore::reset()
{
    m_stage.clear();
}

void InMemoryEventStore::checkAccess(EntityType type) const
{
    if (!m_access.hasFullAccess(type))
        throw EventStoreError(noAccessText(type));
}

// Uses up one allowed success on each call. The callers run it before they validate the item, so a
// save that then fails for want of a calendar has still used one.
void InMemoryEventStore::checkRefusal(Operation operation)
{
    const auto found = m_refusals.find(operation);
    if (found == m_refusals.end())
        return;
    if (found->second.successes > 0) {
        --found->second.successes;
        return;
    }
    throw EventStoreError(found->second.message);
}

// Tells whether an item will exist once the stage is applied, by replaying the staged changes in
// order over the stored items. A new event that is staged turns the answer from false to true, and
// a staged removal after it turns it back to false.
bool InMemoryEventStore::holds(const QString &identifier) const
{
    bool held = m_events.contains(identifier) || m_reminders.contains(identifier);
    for (const Change &change : m_stage) {
        if (const auto *removal = std::get_if<RemoveItem>(&change))
            held = held && removal->identifier != identifier;
        else if (const auto *event = std::get_if<StoreEvent>(&change))
            held = held || event->identifier == identifier;
        else if (const auto *reminder = std::get_if<StoreReminder>(&change))
            held = held || reminder->identifier == identifier;
    }
    return held;
}

// Gives the position of a calendar in account order. With two calendars in the first account and
// one in the second the ranks are 0, 1 and 2, and an item with no known calendar gets 3, which
// sorts it last. Event calendars and reminder lists share the one count.
int InMemoryEventStore::calendarRank(const std::optional<QString> &calendarId) const
{
    int rank = 0;
    for (const StoreSource &source : m_sources) {
        for (const StoreCalendar &calendar : m_calendars) {
            if (calendar.sourceId != source.identifier)
                continue;
            if (calendar.identifier == calendarId)
                return rank;
            ++rank;
        }
    }
    return rank;
}

// With commitNow the commit takes everything staged so far, not just this change, and its refusal
// reaches the caller.
void InMemoryEventStore::stage(Change change, bool commitNow)
{
    m_stage.push_back(std::move(change));
    if (commitNow)
        commit();
}

void InMemoryEventStore::apply(const Change &change)
{
    if (const auto *event = std::get_if<StoreEvent>(&change)) {
        m_events[event->identifier] = *event;
    } else if (const auto *reminder = std::get_if<StoreReminder>(&change)) {
        m_reminders[reminder->identifier] = *reminder;
    } else if (const auto *calendar = std::get_if<StoreCalendar>(&change)) {
        // Replaced in place, so a renamed calendar keeps its position and with it the rank its
        // items sort by.
        const auto existing =
            std::find_if(m_calendars.begin(), m_calendars.end(), [&](const StoreCalendar &stored) {
                return stored.identifier == calendar->identifier;
            });
        if (existing != m_calendars.end())
            *existing = *calendar;
        else
            m_calendars.append(*calendar);
    } else if (const auto *removal = std::get_if<RemoveItem>(&change)) {
        // The change holds only an identifier, not the kind of item, so both maps are tried;
        // erasing a missing key does nothing.
        m_events.erase(removal->identifier);
        m_reminders.erase(removal->identifier);
    } else if (const auto *calendarRemoval = std::get_if<RemoveCalendar>(&change)) {
        m_calendars.removeIf([&](const StoreCalendar &stored) {
            return stored.identifier == calendarRemoval->identifier;
        });
    }
}
