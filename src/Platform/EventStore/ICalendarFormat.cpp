/*
 * Turns iCalendar bytes into a StoreEvent or StoreReminder and back, with libical doing the
 * parsing. Reading looks the bytes up in a shared cache, otherwise parses them without the time
 * zone blocks already known to be good, and insists on exactly one event or to-do. Writing parses
 * the original file again, reads it into a "before" value and replaces the properties whose values
 * differ, so that what other programs put in the file survives. prepare() has to run ahead of the
 * libical work, which is why read() and both write() overloads start with it. Caches shared
 * between threads are guarded by a mutex; the others are per thread.
 */
#include "Platform/EventStore/ICalendarFormat.h"

#include "Platform/EventStore/TimeZoneCache.h"
#include <QHash>
#include <QSet>

#include <libical/ical.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace {

// Frees a whole component tree. A component added to a parent belongs to that parent, so a
// Component holds just the root of a tree, and the plain pointers into it are borrowed and die
// with it.
struct ComponentFree
{
    void operator()(icalcomponent *component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

const QString utcZone = QStringLiteral("UTC");

// libical reports an absent value as a null pointer; here it becomes a null QString, which
// isEmpty() also catches.
QString text(const char *value)
{
    return value ? QString::fromUtf8(value) : QString();
}

QByteArray serialized(icalcomponent *component)
{
    // The _r variant hands over a buffer the caller owns, so it is copied and then given back to
    // libical.
    char *buffer = icalcomponent_as_ical_string_r(component);
    QByteArray bytes(buffer);
    icalmemory_free_buffer(buffer);
    return bytes;
}

// A TZID as another program wrote it, maybe with a prefix such as "/example.org/": the first
// tail of it that names a zone.
std::optional<QString> bareZoneId(const QString &tzid)
{
    // Held for the whole lookup, so the cache and the search behind it are used by one thread at a
    // time. A TZID that names no zone is remembered too, as an empty optional.
    static std::mutex guard;
    // Bound: one entry per TZID the calendar files name.
    static QHash<QString, std::optional<QString>> known;
    const std::lock_guard lock(guard);
    if (const auto found = known.constFind(tzid); found != known.constEnd())
        return *found;
    std::optional<QString> result;
    // Cuts one leading segment per turn. "/example.org/Europe/Berlin" is tried whole, then as
    // "example.org/Europe/Berlin", then as "Europe/Berlin", which is a zone. After a trailing
    // slash the candidate is empty and is skipped, and the missing next slash ends the loop.
    qsizetype from = 0;
    while (from >= 0 && !result) {
        const QString candidate = tzid.mid(from);
        if (!candidate.isEmpty() && TimeZoneCache::zone(candidate).isValid())
            result = candidate;
        const qsizetype slash = tzid.indexOf(QLatin1Char('/'), from);
        from = slash < 0 ? -1 : slash + 1;
    }
    known.insert(tzid, result);
    return result;
}

std::optional<QString> tzidOf(icalproperty *property)
{
    icalparameter *parameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    if (!parameter)
        return std::nullopt;
    return text(icalparameter_get_tzid(parameter));
}

// Gives UTC for a time of day and local midnight for a plain date. 09:00 with TZID Europe/Berlin
// in January becomes 08:00 UTC. A floating time, or one whose TZID names no known zone, is taken
// as system local time.
QDateTime toDateTime(const icaltimetype &time, const std::optional<QString> &tzid)
{
    const QDate date(time.year, time.month, time.day);
    // Not converted to UTC, because that could change the day: midnight on 10 May at UTC+2 is
    // 22:00 on 9 May in UTC. newEventTime() takes the date back out of this value for all-day
    // events.
    if (time.is_date)
        return QDateTime(date, QTime(0, 0));
    const QTime clock(time.hour, time.minute, time.second);
    if (icaltime_is_utc(time))
        return QDateTime(date, clock, Qt::UTC);
    if (tzid) {
        if (const std::optional<QString> zone = bareZoneId(*tzid))
            return QDateTime(date, clock, TimeZoneCache::zone(*zone)).toUTC();
    }
    return QDateTime(date, clock).toUTC();
}

// Works in whole seconds, so milliseconds are dropped and a date written and read back may differ
// from the one given.
icaltimetype utcTime(const QDateTime &date)
{
    return icaltime_from_timet_with_zone(date.toSecsSinceEpoch(), 0,
                                         icaltimezone_get_utc_timezone());
}

icaltimetype dateOnly(const QDate &date)
{
    // The null date already carries the is_date flag, which makes libical treat the result as a
    // date without a time.
    icaltimetype time = icaltime_null_date();
    time.year = date.year();
    time.month = date.month();
    time.day = date.day();
    return time;
}

// Looks at the first property of the kind. An absent property gives an empty optional, which
// differs from a present but empty text when setText() compares values.
std::optional<QString> textProperty(icalcomponent *component, icalproperty_kind kind)
{
    icalproperty *property = icalcomponent_get_first_property(component, kind);
    if (!property)
        return std::nullopt;
    switch (kind) {
    case ICAL_SUMMARY_PROPERTY:
        return text(icalproperty_get_summary(property));
    case ICAL_LOCATION_PROPERTY:
        return text(icalproperty_get_location(property));
    case ICAL_DESCRIPTION_PROPERTY:
        return text(icalproperty_get_description(property));
    case ICAL_URL_PROPERTY:
        return text(icalproperty_get_url(property));
    default:
        return std::nullopt;
    }
}

void removeAll(icalcomponent *component, icalproperty_kind kind)
{
    // Starts from the first match again each time, since removing a property disturbs libical's
    // iteration. A removed property no longer belongs to the component and has to be freed here.
    while (icalproperty *property = icalcomponent_get_first_property(component, kind)) {
        icalcomponent_remove_property(component, property);
        icalproperty_free(property);
    }
}

// Leaves at most one property of the kind. The component takes ownership of the new one; a null
// property means plain removal, which newText() uses for empty values.
void replace(icalcomponent *component, icalproperty_kind kind, icalproperty *property)
{
    removeAll(component, kind);
    if (property)
        icalcomponent_add_property(component, property);
}

// An empty value is left out: libical reads an empty text property back as an error.
icalproperty *newText(icalproperty_kind kind, const std::optional<QString> &value)
{
    if (!value || value->isEmpty())
        return nullptr;
    const QByteArray utf8 = value->toUtf8();
    switch (kind) {
    case ICAL_SUMMARY_PROPERTY:
        return icalproperty_new_summary(utf8.constData());
    case ICAL_LOCATION_PROPERTY:
        return icalproperty_new_location(utf8.constData());
    case ICAL_DESCRIPTION_PROPERTY:
        return icalproperty_new_description(utf8.constData());
    case ICAL_URL_PROPERTY:
        return icalproperty_new_url(utf8.constData());
    default:
        return nullptr;
    }
}

// An unchanged text keeps its property as it stands, together with parameters such as LANGUAGE
// that a newly built one would lack.
void setText(icalcomponent *component, icalproperty_kind kind, const std::optional<QString> &value,
             const std::optional<QString> &before)
{
    if (value != before)
        replace(component, kind, newText(kind, value));
}

// libical 3.0 drops an empty text property and leaves an error in its place. On a property this
// program writes, that is an empty value it wrote itself before it left them out, not a part
// another program wrote that it cannot read.
bool isOwnEmptyValue(icalproperty *error, icalcomponent_kind itemKind)
{
    // These are the texts the two write() overloads set on an event and on a reminder. An error
    // about another property is not taken for an own empty value.
    static const QStringList eventNames = {QStringLiteral("SUMMARY"), QStringLiteral("LOCATION"),
                                           QStringLiteral("DESCRIPTION"), QStringLiteral("URL")};
    static const QStringList reminderNames = {QStringLiteral("SUMMARY"),
                                              QStringLiteral("DESCRIPTION")};
    icalparameter *type = icalproperty_get_first_parameter(error, ICAL_XLICERRORTYPE_PARAMETER);
    if (!type || icalparameter_get_xlicerrortype(type) != ICAL_XLICERRORTYPE_VALUEPARSEERROR)
        return false;
    const QString message = text(icalproperty_get_xlicerror(error));
    const QStringList &names = itemKind == ICAL_VEVENT_COMPONENT ? eventNames : reminderNames;
    return std::any_of(names.begin(), names.end(), [&](const QString &name) {
        return message.startsWith(QStringLiteral("No value for ") + name +
                                  QStringLiteral(" property."));
    });
}

// Looks at the item's own properties, not at those of its alarms. The errors are gathered in a
// list first so that dropOwnEmptyValues() can remove them without disturbing the iteration.
QList<icalproperty *> ownEmptyValues(icalcomponent *item)
{
    QList<icalproperty *> errors;
    for (icalproperty *error = icalcomponent_get_first_property(item, ICAL_XLICERROR_PROPERTY);
         error; error = icalcomponent_get_next_property(item, ICAL_XLICERROR_PROPERTY)) {
        if (isOwnEmptyValue(error, icalcomponent_isa(item)))
            errors.append(error);
    }
    return errors;
}

// Errors other than the empty values this program once wrote.
bool holdsForeignErrors(icalcomponent *root, icalcomponent *item)
{
    // libical counts errors through the whole tree, nested components included. With three errors
    // in the file and two own empty values on the item, one is left over and the file counts as
    // having foreign errors.
    return icalcomponent_count_errors(root) > int(ownEmptyValues(item).size());
}

void dropOwnEmptyValues(icalcomponent *item)
{
    for (icalproperty *error : ownEmptyValues(item)) {
        icalcomponent_remove_property(item, error);
        icalproperty_free(error);
    }
}

// An alarm counts as tied to a place if it has a LOCATION property, an X- property with "location"
// in its name in whatever case, or an error that mentions PROXIMITY.
bool isLocationAlarm(icalcomponent *alarm)
{
    if (icalcomponent_get_first_property(alarm, ICAL_LOCATION_PROPERTY))
        return true;
    for (icalproperty *property = icalcomponent_get_first_property(alarm, ICAL_ANY_PROPERTY);
         property; property = icalcomponent_get_next_property(alarm, ICAL_ANY_PROPERTY)) {
        const icalproperty_kind kind = icalproperty_isa(property);
        if (kind == ICAL_X_PROPERTY &&
            text(icalproperty_get_x_name(property))
                .contains(QLatin1String("LOCATION"), Qt::CaseInsensitive))
            return true;
        // libical 3.0 keeps a PROXIMITY property (RFC 9074) only as an error naming it.
        if (kind == ICAL_XLICERROR_PROPERTY &&
            text(icalproperty_get_xlicerror(property)).contains(QLatin1String("PROXIMITY")))
            return true;
    }
    return false;
}

// Besides the trigger, each alarm carries its component as text, so that writeAlarms() can put
// back the parts StoreAlarm has no field for. An alarm without a TRIGGER gets neither an absolute
// date nor an offset.
QList<StoreAlarm> readAlarms(icalcomponent *item)
{
    QList<StoreAlarm> alarms;
    for (icalcomponent *alarm = icalcomponent_get_first_component(item, ICAL_VALARM_COMPONENT);
         alarm; alarm = icalcomponent_get_next_component(item, ICAL_VALARM_COMPONENT)) {
        StoreAlarm value;
        value.component = serialized(alarm);
        value.hasStructuredLocation = isLocationAlarm(alarm);
        if (icalproperty *trigger =
                icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY)) {
            const icaltriggertype type = icalproperty_get_trigger(trigger);
            // A trigger holds either a point in time or a duration, and a null time means the
            // duration applies. "-PT15M" gives an offset of -900 seconds.
            if (!icaltime_is_null_time(type.time))
                value.absoluteDate = toDateTime(type.time, tzidOf(trigger));
            else
                value.relativeOffset = icaldurationtype_as_int(type.duration);
        }
        alarms.append(value);
    }
    return alarms;
}

// An absolute date wins over an offset. With neither set, the trigger is a duration of zero.
icalproperty *newTrigger(const StoreAlarm &alarm)
{
    icaltriggertype trigger;
    trigger.time = icaltime_null_time();
    trigger.duration = icaldurationtype_null_duration();
    if (alarm.absoluteDate)
        trigger.time = utcTime(*alarm.absoluteDate);
    else
        trigger.duration =
            icaldurationtype_from_int(static_cast<int>(alarm.relativeOffset.value_or(0)));
    icalproperty *property = icalproperty_new_trigger(trigger);
    // A TRIGGER is read as a duration unless its VALUE parameter says otherwise, so a point in
    // time has to be marked.
    if (alarm.absoluteDate)
        icalproperty_set_parameter(property, icalparameter_new_value(ICAL_VALUE_DATETIME));
    return property;
}

// Builds the alarm from its kept text where that parses, otherwise from nothing. The caller owns
// the result until it is added to an item.
icalcomponent *newAlarmComponent(const StoreAlarm &alarm, const StoreAlarm &asRead)
{
    icalcomponent *component = alarm.component.isEmpty()
                                   ? nullptr
                                   : icalcomponent_new_from_string(alarm.component.constData());
    if (!component) {
        component = icalcomponent_new(ICAL_VALARM_COMPONENT);
        icalcomponent_add_property(component, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        // iCalendar requires a DISPLAY alarm to have a description, so a fixed one is given.
        icalcomponent_add_property(component, icalproperty_new_description("Reminder"));
        icalcomponent_add_property(component, newTrigger(alarm));
        return component;
    }
    // The trigger is rebuilt only when it differs from what the text said. An untouched one keeps
    // parameters such as RELATED=END, which newTrigger() does not write.
    if (alarm.relativeOffset != asRead.relativeOffset || alarm.absoluteDate != asRead.absoluteDate)
        replace(component, ICAL_TRIGGER_PROPERTY, newTrigger(alarm));
    return component;
}

// Equal lists leave the alarms in the item alone. With a difference all of them are taken out and
// added again in list order, each from its own kept text.
void writeAlarms(icalcomponent *item, const QList<StoreAlarm> &alarms,
                 const QList<StoreAlarm> &before)
{
    if (alarms == before)
        return;
    while (icalcomponent *alarm = icalcomponent_get_first_component(item, ICAL_VALARM_COMPONENT)) {
        icalcomponent_remove_component(item, alarm);
        icalcomponent_free(alarm);
    }
    for (const StoreAlarm &alarm : alarms) {
        // What the alarm's own component said when read, to tell a moved trigger.
        StoreAlarm asRead;
        if (!alarm.component.isEmpty()) {
            Component parsed(icalcomponent_new_from_string(alarm.component.constData()));
            if (parsed) {
                // readAlarms() looks for alarms inside an item, so the parsed alarm gets a
                // temporary event around it. release() passes ownership to that event, which frees
                // both at the end of the block.
                Component holder(icalcomponent_new(ICAL_VEVENT_COMPONENT));
                icalcomponent_add_component(holder.get(), parsed.release());
                const QList<StoreAlarm> read = readAlarms(holder.get());
                if (!read.isEmpty())
                    asRead = read.first();
            }
        }
        icalcomponent_add_component(item, newAlarmComponent(alarm, asRead));
    }
}

// The VTIMEZONE blocks of a file, each from its BEGIN line through the line break after its END
// line. Anything out of the ordinary ends the search, and what follows is parsed as written.
QList<QByteArrayView> zoneBlocks(const QByteArray &bytes)
{
    static constexpr QByteArrayView opening("BEGIN:VTIMEZONE");
    static constexpr QByteArrayView closing("END:VTIMEZONE");
    const QByteArrayView text(bytes);
    // The match has to start the text or follow a line feed, and has to end the text or be
    // followed by a line break. "X-BEGIN:VTIMEZONE" or the same words inside a description
    // therefore do not pass.
    const auto isWholeLine = [&](qsizetype at, qsizetype length) {
        const qsizetype end = at + length;
        return (at == 0 || text.at(at - 1) == '\n') &&
               (end == text.size() || text.at(end) == '\r' || text.at(end) == '\n');
    };
    QList<QByteArrayView> blocks;
    qsizetype from = text.indexOf(opening);
    while (from >= 0) {
        const qsizetype close = text.indexOf(closing, from);
        // An opening line ahead of the closing one means a nested or unclosed block, whose extent
        // cannot be told this way.
        const qsizetype next = text.indexOf(opening, from + opening.size());
        if (!isWholeLine(from, opening.size()) || close < 0 ||
            !isWholeLine(close, closing.size()) || (next >= 0 && next < close))
            break;
        // The line break belongs to the block, so cutting the block out leaves the lines around it
        // intact.
        qsizetype end = close + closing.size();
        if (end < text.size() && text.at(end) == '\r')
            ++end;
        if (end < text.size() && text.at(end) == '\n')
            ++end;
        blocks.append(text.sliced(from, end - from));
        from = next;
    }
    return blocks;
}

// Returns a pointer into `root`, or null with the reason in `problem`, which stays untouched on
// success. Two events in one file are refused even if they share a UID, as a recurring event and
// its changed occurrence do.
icalcomponent *onlyItem(icalcomponent *root, QString &problem)
{
    if (!root || icalcomponent_isa(root) != ICAL_VCALENDAR_COMPONENT) {
        problem = QStringLiteral("it is not an iCalendar file");
        return nullptr;
    }
    const int events = icalcomponent_count_components(root, ICAL_VEVENT_COMPONENT);
    const int todos = icalcomponent_count_components(root, ICAL_VTODO_COMPONENT);
    if (events + todos != 1) {
        problem = QStringLiteral("it holds %1 events and %2 to-dos instead of one item")
                      .arg(events)
                      .arg(todos);
        return nullptr;
    }
    icalcomponent *item = icalcomponent_get_first_component(
        root, events == 1 ? ICAL_VEVENT_COMPONENT : ICAL_VTODO_COMPONENT);
    if (text(icalcomponent_get_uid(item)).isEmpty()) {
        problem = QStringLiteral("its item has no UID");
        return nullptr;
    }
    return item;
}

// Expects an item that onlyItem() or openForWriting() supplied. write() runs it on the original as
// well, so a field read here is also what decides whether a property gets rewritten.
StoreEvent readEvent(icalcomponent *item)
{
    StoreEvent event;
    event.identifier = text(icalcomponent_get_uid(item));
    event.title = textProperty(item, ICAL_SUMMARY_PROPERTY);
    event.location = textProperty(item, ICAL_LOCATION_PROPERTY);
    event.notes = textProperty(item, ICAL_DESCRIPTION_PROPERTY);
    event.url = textProperty(item, ICAL_URL_PROPERTY);
    if (icalproperty *start = icalcomponent_get_first_property(item, ICAL_DTSTART_PROPERTY)) {
        const icaltimetype time = icalproperty_get_dtstart(start);
        event.allDay = time.is_date;
        // Set just for a TZID that leads to a known zone. A start in UTC, a floating start and a
        // plain date have no TZID and leave it unset.
        if (const std::optional<QString> tzid = tzidOf(start))
            event.timeZone = bareZoneId(*tzid);
        event.startDate = toDateTime(time, tzidOf(start));
    }
    if (icalproperty *end = icalcomponent_get_first_property(item, ICAL_DTEND_PROPERTY)) {
        event.endDate = toDateTime(icalproperty_get_dtend(end), tzidOf(end));
    } else if (icalproperty *duration =
                   icalcomponent_get_first_property(item, ICAL_DURATION_PROPERTY)) {
        // A length such as PT1H counts as 3600 seconds from the start, which therefore has to be
        // read first.
        event.endDate =
            event.startDate.addSecs(icaldurationtype_as_int(icalproperty_get_duration(duration)));
    } else {
        // The iCalendar defaults for an event with neither end nor duration: a plain date lasts
        // one day, so 10 May ends at midnight on 11 May, and a timed event ends as it starts.
        event.endDate = event.allDay ? event.startDate.addDays(1) : event.startDate;
    }
    if (icalproperty *transparency = icalcomponent_get_first_property(item, ICAL_TRANSP_PROPERTY);
        transparency && icalproperty_get_transp(transparency) == ICAL_TRANSP_TRANSPARENT)
        event.availability = StoreEvent::Availability::free;
    event.alarms = readAlarms(item);
    return event;
}

// Keeps the due as the wall clock time written in the file instead of converting it. Without an
// hour it is a plain date; with an hour but no zone it is a floating time. newDue() relies on the
// same distinction when writing.
DateComponents dueComponents(icalproperty *due)
{
    const icaltimetype time = icalproperty_get_due(due);
    DateComponents components;
    components.year = time.year;
    components.month = time.month;
    components.day = time.day;
    if (time.is_date)
        return components;
    components.hour = time.hour;
    components.minute = time.minute;
    components.second = time.second;
    if (icaltime_is_utc(time))
        components.timeZone = utcZone;
    else if (const std::optional<QString> tzid = tzidOf(due))
        components.timeZone = bareZoneId(*tzid).value_or(*tzid);
    return components;
}

StoreReminder readReminder(icalcomponent *item)
{
    StoreReminder reminder;
    reminder.identifier = text(icalcomponent_get_uid(item));
    reminder.title = textProperty(item, ICAL_SUMMARY_PROPERTY);
    reminder.notes = textProperty(item, ICAL_DESCRIPTION_PROPERTY);
    if (icalproperty *due = icalcomponent_get_first_property(item, ICAL_DUE_PROPERTY))
        reminder.dueDateComponents = dueComponents(due);
    icalproperty *completed = icalcomponent_get_first_property(item, ICAL_COMPLETED_PROPERTY);
    // COMPLETED is in UTC by the standard, so no TZID is looked up.
    if (completed)
        reminder.completionDate = toDateTime(icalproperty_get_completed(completed), std::nullopt);
    // Either sign is enough. With the status alone, the reminder is completed but has no
    // completion date.
    reminder.completed = completed || icalcomponent_get_status(item) == ICAL_STATUS_COMPLETED;
    reminder.alarms = readAlarms(item);
    return reminder;
}

// Gives back a calendar with an item to edit. `uid` is used for a new item only; an item from the
// original keeps its own.
Component openForWriting(const QByteArray &original, icalcomponent_kind kind, const QString &uid)
{
    if (!original.isEmpty()) {
        Component root(icalparser_parse_string(original.constData()));
        QString problem;
        if (icalcomponent *item = onlyItem(root.get(), problem)) {
            // Left in place, these error properties would be written out with the rest of the
            // item.
            dropOwnEmptyValues(item);
            return root;
        }
    }
    Component root(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(root.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(root.get(), icalproperty_new_prodid("-//Ondrel//Ondrel//EN"));
    icalcomponent *item = icalcomponent_new(kind);
    icalcomponent_set_uid(item, uid.toUtf8().constData());
    icalcomponent_add_property(item,
                               icalproperty_new_created(utcTime(QDateTime::currentDateTimeUtc())));
    icalcomponent_add_component(root.get(), item);
    return root;
}

void stamp(icalcomponent *item)
{
    // One moment serves both properties, so they agree. Both write() overloads call this last, and
    // it applies even if nothing else changed.
    const icaltimetype now = utcTime(QDateTime::currentDateTimeUtc());
    replace(item, ICAL_DTSTAMP_PROPERTY, icalproperty_new_dtstamp(now));
    replace(item, ICAL_LASTMODIFIED_PROPERTY, icalproperty_new_lastmodified(now));
}

// A new start, end or due time is a new revision (RFC 5545); sync tools that compare content
// also see an item put back as it was as changed by it.
void raiseSequence(icalcomponent *item)
{
    icalproperty *sequence = icalcomponent_get_first_property(item, ICAL_SEQUENCE_PROPERTY);
    // The number is read before replace() frees the property it came from. An item without
    // SEQUENCE counts as 0 and so gets 1.
    const int current = sequence ? icalproperty_get_sequence(sequence) : 0;
    replace(item, ICAL_SEQUENCE_PROPERTY, icalproperty_new_sequence(current + 1));
}

// A timed event is written in UTC whatever zone it was read in: 14:00 in Berlin in summer goes out
// as 12:00 UTC. An all-day event goes out as the bare date of the value.
icalproperty *newEventTime(icalproperty_kind kind, const QDateTime &date, bool allDay)
{
    const icaltimetype time = allDay ? dateOnly(date.date()) : utcTime(date);
    icalproperty *property = kind == ICAL_DTSTART_PROPERTY ? icalproperty_new_dtstart(time)
                                                           : icalproperty_new_dtend(time);
    // DTSTART and DTEND are taken as date-times by default, so a plain date has to be marked.
    if (allDay)
        icalproperty_set_parameter(property, icalparameter_new_value(ICAL_VALUE_DATE));
    return property;
}

// The VTIMEZONE block of a zone's rules from the given year on, not its whole history back to
// the 1880s; none for a zone libical does not know. Cutting walks that whole history and writing
// the block costs more than the rest of a reminder, so both are done once per zone and year.
std::optional<QByteArray> zoneBlock(const QString &zoneId, int year)
{
    // Bound: one entry per zone and year of the reminders written.
    thread_local std::map<std::pair<QString, int>, std::optional<QByteArray>> blocks;
    // Inserts an empty entry for a new key, so a zone libical does not know is remembered as well
    // and not looked up again. Being per thread, the map needs no lock.
    const auto [entry, isNew] = blocks.try_emplace({zoneId, year});
    std::optional<QByteArray> &block = entry->second;
    if (!isNew)
        return block;
    icaltimezone *zone = icaltimezone_get_builtin_timezone(zoneId.toUtf8().constData());
    if (!zone)
        return block;
    // Works on a copy, because the component belongs to libical's built-in zone and cutting it
    // would change that zone for later users.
    Component rules(icalcomponent_new_clone(icaltimezone_get_component(zone)));
    icaltimetype from = icaltime_null_time();
    from.year = year;
    from.month = 1;
    from.day = 1;
    from.zone = icaltimezone_get_utc_timezone();
    // The null end time leaves the later rules uncut, so only those before 1 January of `year` are
    // dropped.
    icaltimezone_truncate_vtimezone(rules.get(), from, icaltime_null_time(), 0);
    // The block has to carry the same id that newDue() puts in the TZID parameter of the DUE, or
    // the two would not match.
    replace(rules.get(), ICAL_TZID_PROPERTY, icalproperty_new_tzid(zoneId.toUtf8().constData()));
    block = serialized(rules.get());
    return block;
}

// Compares the TZID exactly. A block under a prefixed name does not count, since the DUE will
// refer to the bare id.
bool describesZone(icalcomponent *root, const QString &zoneId)
{
    for (icalcomponent *existing =
             icalcomponent_get_first_component(root, ICAL_VTIMEZONE_COMPONENT);
         existing; existing = icalcomponent_get_next_component(root, ICAL_VTIMEZONE_COMPONENT)) {
        if (icalproperty *tzid = icalcomponent_get_first_property(existing, ICAL_TZID_PROPERTY);
            tzid && text(icalproperty_get_tzid(tzid)) == zoneId)
            return true;
    }
    return false;
}

// libical writes a zone added to a calendar ahead of all its other components, right after the
// calendar's own properties; the block goes in there as text.
QByteArray withZoneBlock(QByteArray written, const QByteArray &block)
{
    if (block.isEmpty())
        return written;
    // The calendar's own BEGIN line has no line break before it, so the first match is its first
    // inner component. In "BEGIN:VCALENDAR", "VERSION:2.0", "BEGIN:VTODO" the match is at 28, and
    // adding 2 for the line break puts the block at 30, at the start of a line.
    const qsizetype firstComponent = written.indexOf("\r\nBEGIN:");
    return firstComponent < 0 ? written : written.insert(firstComponent + 2, block);
}

// DUE;TZID=<bare IANA id>, UTC, a date or a floating time. A zone the file already describes is
// kept as it is. A new one, returned in `zoneToAdd`, holds the zone's rules from the year before
// the due on: the due moves by days at most, and every reader, this program's first, parses the
// block again at each look.
icalproperty *newDue(icalcomponent *root, const DateComponents &components, QByteArray &zoneToAdd)
{
    // Starts as a plain date. Without an hour it stays one, and minutes, seconds and zone are
    // ignored.
    icaltimetype time = icaltime_null_date();
    time.year = components.year.value_or(1970);
    time.month = components.month.value_or(1);
    time.day = components.day.value_or(1);
    if (!components.hour)
        return icalproperty_new_due(time);
    time.is_date = 0;
    time.hour = *components.hour;
    time.minute = components.minute.value_or(0);
    time.second = components.second.value_or(0);
    if (!components.timeZone)
        return icalproperty_new_due(time);
    const QString zoneId = bareZoneId(*components.timeZone).value_or(*components.timeZone);
    // UTC is written as a time in UTC and needs neither a TZID nor a zone block.
    if (zoneId == utcZone || zoneId == QLatin1String("GMT") || zoneId == QLatin1String("Etc/UTC")) {
        time.zone = icaltimezone_get_utc_timezone();
        return icalproperty_new_due(time);
    }
    // A block here also shows that libical knows the zone. For a due in 2025 it holds the rules
    // from 2024 on. `zoneToAdd` stays empty if the file already describes the zone, so no second
    // block is put in.
    if (const std::optional<QByteArray> block = zoneBlock(zoneId, time.year - 1)) {
        if (!describesZone(root, zoneId))
            zoneToAdd = *block;
        icalproperty *due = icalproperty_new_due(time);
        icalproperty_set_parameter(due, icalparameter_new_tzid(zoneId.toUtf8().constData()));
        return due;
    }
    // For a zone Qt knows but libical does not, the moment is kept by converting it to UTC. If
    // neither knows it, the wall clock time is kept as a floating one.
    const QTimeZone zone = TimeZoneCache::zone(zoneId);
    if (!zone.isValid())
        return icalproperty_new_due(time);
    const QDateTime moment(QDate(time.year, time.month, time.day),
                           QTime(time.hour, time.minute, time.second), zone);
    return icalproperty_new_due(utcTime(moment));
}

// Does nothing unless the completion changed, so a status such as IN-PROCESS set by another
// program stays.
void writeCompletion(icalcomponent *item, const StoreReminder &reminder,
                     const StoreReminder &before)
{
    if (reminder.completed == before.completed && reminder.completionDate == before.completionDate)
        return;
    if (reminder.completed) {
        icalcomponent_set_status(item, ICAL_STATUS_COMPLETED);
        // A reminder marked completed without a date gets the present moment.
        const QDateTime when = reminder.completionDate.value_or(QDateTime::currentDateTimeUtc());
        replace(item, ICAL_COMPLETED_PROPERTY, icalproperty_new_completed(utcTime(when)));
        replace(item, ICAL_PERCENTCOMPLETE_PROPERTY, icalproperty_new_percentcomplete(100));
        return;
    }
    icalcomponent_set_status(item, ICAL_STATUS_NEEDSACTION);
    // Resetting the status is not enough: readReminder() takes a leftover COMPLETED property as
    // proof of completion.
    removeAll(item, ICAL_COMPLETED_PROPERTY);
    removeAll(item, ICAL_PERCENTCOMPLETE_PROPERTY);
}

} // namespace

void ICalendarFormat::prepare()
{
    // The static runs its initializer once, even if several threads arrive together. The empty
    // prefix makes libical use bare zone ids as TZIDs, and it applies to the whole process.
    static const bool prepared = [] {
        icaltimezone_set_tzid_prefix("");
        return true;
    }();
    Q_UNUSED(prepared);
}

namespace {

ICalendarFormat::Reading readAfresh(const QByteArray &bytes)
{
    // The reader knows a zone by its TZID alone and never reads a VTIMEZONE's rules, yet parsing
    // them is most of the work of reading a reminder. A block this thread has already parsed,
    // within a file without a single error, is left out of later parses.
    constexpr qsizetype blocksKept = 64;
    // Bound: blocksKept.
    thread_local QSet<QByteArray> cleanZones;
    // These views refer to `bytes`, not to the shortened copy, so they can still be used after the
    // parse.
    const QList<QByteArrayView> zones = zoneBlocks(bytes);
    QByteArray parsed;
    qsizetype kept = 0;
    for (const QByteArrayView zone : zones) {
        if (!cleanZones.contains(zone.toByteArray()))
            continue;
        // `kept` is the offset just after the last block left out. With a known block at 100 to
        // 400 in a file of 900 bytes, bytes 0 to 99 are copied, `kept` becomes 400, and the tail
        // from 400 is added after the loop. If it is still 0, nothing was cut and the original
        // bytes are parsed.
        parsed += QByteArrayView(bytes).sliced(kept, zone.data() - bytes.constData() - kept);
        kept = zone.data() + zone.size() - bytes.constData();
    }
    if (kept > 0)
        parsed += QByteArrayView(bytes).sliced(kept);

    ICalendarFormat::Reading reading;
    Component root(icalparser_parse_string(kept > 0 ? parsed.constData() : bytes.constData()));
    icalcomponent *item = onlyItem(root.get(), reading.problem);
    if (!item)
        return reading;
    const bool errors = holdsForeignErrors(root.get(), item);
    // Stricter than holdsForeignErrors(): even an own empty value keeps the blocks from being
    // remembered. A block with an error in it thus goes on being parsed, and the error is reported
    // at each reading.
    if (icalcomponent_count_errors(root.get()) == 0) {
        // Blocks already in the set are counted again, so it may be emptied a little early: with
        // 63 in the set and 2 in the file, 65 exceeds 64, and just those 2 remain.
        if (cleanZones.size() + zones.size() > blocksKept)
            cleanZones.clear();
        for (const QByteArrayView zone : zones)
            cleanZones.insert(zone.toByteArray());
    }
    if (icalcomponent_isa(item) == ICAL_VEVENT_COMPONENT) {
        StoreEvent event = readEvent(item);
        event.parsedWithErrors = errors;
        reading.item = event;
    } else {
        StoreReminder reminder = readReminder(item);
        reminder.parsedWithErrors = errors;
        reading.item = reminder;
    }
    return reading;
}

} // namespace

ICalendarFormat::Reading ICalendarFormat::read(const QByteArray &bytes)
{
    prepare();
    // Two stores read the same files, and a store reads back each file it writes: a file's
    // reading is kept by its bytes, for files of the usual size, while the program runs. Shared
    // by the threads that read a large folder.
    constexpr qsizetype readingsKept = 2048;
    constexpr qsizetype largestKept = 16 * 1024;
    static std::mutex guard;
    // Bound: readingsKept files of at most largestKept bytes.
    static QHash<QByteArray, Reading> readings;
    {
        // The lock covers the lookup and is released before parsing, so threads can parse
        // different files side by side. Two threads that miss on the same bytes both parse them,
        // and the later one overwrites an equal reading.
        const std::lock_guard lock(guard);
        if (const auto known = readings.constFind(bytes); known != readings.cend())
            return *known;
    }
    Reading reading = readAfresh(bytes);
    // Failed readings are kept as well, with their problem text. A file whose content changes has
    // other bytes and so misses the cache.
    if (bytes.size() <= largestKept) {
        const std::lock_guard lock(guard);
        // A full cache is emptied as a whole, which needs no record of which entries were used
        // last.
        if (readings.size() >= readingsKept)
            readings.clear();
        readings.insert(bytes, reading);
    }
    return reading;
}

QByteArray ICalendarFormat::write(const StoreEvent &event, const QByteArray &original)
{
    prepare();
    Component root = openForWriting(original, ICAL_VEVENT_COMPONENT, event.identifier);
    icalcomponent *item = icalcomponent_get_first_component(root.get(), ICAL_VEVENT_COMPONENT);
    // For a new event this stays at its defaults, so the texts that are set count as changed and
    // get written.
    StoreEvent before;
    if (!original.isEmpty())
        before = readEvent(item);
    setText(item, ICAL_SUMMARY_PROPERTY, event.title, before.title);
    setText(item, ICAL_LOCATION_PROPERTY, event.location, before.location);
    setText(item, ICAL_DESCRIPTION_PROPERTY, event.notes, before.notes);
    setText(item, ICAL_URL_PROPERTY, event.url, before.url);
    // Start and end are rewritten together if either of them or the all-day flag changed.
    // Otherwise both keep their original form, including a TZID.
    if (original.isEmpty() || event.startDate != before.startDate ||
        event.endDate != before.endDate || event.allDay != before.allDay) {
        replace(item, ICAL_DTSTART_PROPERTY,
                newEventTime(ICAL_DTSTART_PROPERTY, event.startDate, event.allDay));
        // An event may not have both DTEND and DURATION, and the end is written as DTEND.
        removeAll(item, ICAL_DURATION_PROPERTY);
        replace(item, ICAL_DTEND_PROPERTY,
                newEventTime(ICAL_DTEND_PROPERTY, event.endDate, event.allDay));
        // A new event starts without SEQUENCE, which counts as 0.
        if (!original.isEmpty())
            raiseSequence(item);
    }
    if (original.isEmpty() || event.availability != before.availability)
        replace(item, ICAL_TRANSP_PROPERTY,
                icalproperty_new_transp(event.availability == StoreEvent::Availability::free
                                            ? ICAL_TRANSP_TRANSPARENT
                                            : ICAL_TRANSP_OPAQUE));
    writeAlarms(item, event.alarms, before.alarms);
    stamp(item);
    return serialized(root.get());
}

QByteArray ICalendarFormat::write(const StoreReminder &reminder, const QByteArray &original)
{
    prepare();
    Component root = openForWriting(original, ICAL_VTODO_COMPONENT, reminder.identifier);
    icalcomponent *item = icalcomponent_get_first_component(root.get(), ICAL_VTODO_COMPONENT);
    StoreReminder before;
    if (!original.isEmpty())
        before = readReminder(item);
    else
        icalcomponent_set_status(item, ICAL_STATUS_NEEDSACTION);
    setText(item, ICAL_SUMMARY_PROPERTY, reminder.title, before.title);
    setText(item, ICAL_DESCRIPTION_PROPERTY, reminder.notes, before.notes);
    QByteArray zoneToAdd;
    // Compares the parts as they were read, zone included, so the same moment given in another
    // zone counts as a change and gets a new DUE.
    if (reminder.dueDateComponents != before.dueDateComponents) {
        replace(item, ICAL_DUE_PROPERTY,
                reminder.dueDateComponents
                    ? newDue(root.get(), *reminder.dueDateComponents, zoneToAdd)
                    : nullptr);
        // Taking the due away is a change of time too and raises the number.
        if (!original.isEmpty())
            raiseSequence(item);
    }
    writeCompletion(item, reminder, before);
    writeAlarms(item, reminder.alarms, before.alarms);
    stamp(item);
    // The zone goes in after everything else is turned into text, since it exists only as bytes.
    // With `zoneToAdd` empty the text is returned as it is.
    return withZoneBlock(serialized(root.get()), zoneToAdd);
}
