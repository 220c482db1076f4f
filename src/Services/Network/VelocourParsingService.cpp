/*
 * Turns the JSON of schedule and reservation pages into Session values, along with counts of the
 * entries found and the entries understood. A schedule is tried with simdjson first and handed to
 * Qt's reader when that declines; both feed the same templates, so the rules for a session exist
 * once. Each parse creates one PageMemo, which turns local times into instants and remembers
 * zones, offsets and texts for the rest of that page. An entry that cannot be read is skipped
 * without failing the page, and shows up only as a gap between the two counts.
 */
#include "Services/Network/VelocourParsingService.h"

#include "Models/Club.h"
#include "Platform/IcuDateTime.h"
#include "Platform/JsonNumber.h"
#include "Services/Network/Characters.h"
#include "Services/Network/JsonFields.h"
#include "Services/Network/JsonValues.h"
#include "Services/Network/ServiceText.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

namespace {

// One hour, used when an entry gives no end that can be read.
constexpr qint64 defaultDurationMs = 3'600'000;
// Session ids name files and calendar items; no club writes one this long.
constexpr qsizetype idLimit = 256;
// Of a description's HTML, more than its plain text can keep is not read.
constexpr qsizetype descriptionHtmlLimit = 16 * ServiceText::longLimit;
// 7 days and 22 hours, taken off as elapsed time: across a change of offset the opening falls at
// another wall-clock hour than the start would suggest.
constexpr qint64 bookingLeadSeconds = 684'000;

// The plain text of a description, bounded; HTML cut short ends its text with an ellipsis.
std::optional<QString> description(const QString &html)
{
    const bool cutShort = html.size() > descriptionHtmlLimit;
    // The controls go before the tags and entities are handled, since one standing inside "&amp;"
    // would keep it from being recognised.
    const auto text = VelocourParsingService::plainText(ServiceText::withoutDirectionControls(
        cutShort ? QStringView(html).first(descriptionHtmlLimit) : QStringView(html)));
    // Nothing but tags and blanks gives no description, even when the HTML was cut short.
    if (!text)
        return std::nullopt;
    // The ellipsis is added before the limit is applied, so there is never a second one: a text
    // already too long loses this one in the cut and gets that of cleaned().
    return ServiceText::cleaned(cutShort ? QString(*text + QChar(0x2026)) : *text,
                                ServiceText::longLimit);
}

// Refuses an over-long id instead of cutting it, because two cut ids could become equal. The
// callers then treat the entry as not read.
std::optional<QString> serviceId(std::optional<QString> id)
{
    if (id && id->size() > idLimit)
        return std::nullopt;
    return id;
}

// The fields of a local date and time as a page writes them.
struct LocalTime
{
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Reads ASCII digits only and gives -1 for anything else, which the callers' range checks turn
// away. An empty text gives 0, and overflow is not checked, so pass a few digits at most; the
// callers pass four or fewer.
int digits(QStringView text)
{
    int value = 0;
    for (const QChar c : text) {
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// "2025-01-10" at the start of the text, in the usual years.
std::optional<LocalTime> plainDate(QStringView text)
{
    // The length is tested first, as at() needs an index within the text. What follows the tenth
    // unit is not looked at; the two readers below check it themselves.
    if (text.size() < 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        return std::nullopt;
    const LocalTime time{digits(text.first(4)), digits(text.sliced(5, 2)),
                         digits(text.sliced(8, 2))};
    // The month is checked before the day because daysInMonth() needs a valid month. 2025-02-29 is
    // refused here, as that February has 28 days. A refusal only means that the strict parser gets
    // the text.
    if (time.year < 1971 || time.year > 9999 || time.month < 1 || time.month > 12 || time.day < 1 ||
        time.day > QDate(time.year, time.month, 1).daysInMonth())
        return std::nullopt;
    return time;
}

// "2025-01-10 6:00 AM", the schedule's day and start time.
std::optional<LocalTime> plainScheduleTime(QStringView text)
{
    // Fixed positions stand in for a pattern. The colon is at 12 for "6:00" and at 13 for "10:00",
    // and exactly five units must follow it: two of minutes, a blank, and AM or PM. So "2025-01-10
    // 6:00 AM" is 12 + 6 = 18 units long.
    auto time = plainDate(text);
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (!time || text.size() < 16 || text.at(10) != QLatin1Char(' ') ||
        (colon != 12 && colon != 13) || text.size() != colon + 6 ||
        text.at(colon + 3) != QLatin1Char(' '))
        return std::nullopt;
    const int hour = digits(text.sliced(11, colon - 11));
    const int minute = digits(text.sliced(colon + 1, 2));
    const QStringView period = text.sliced(colon + 4);
    const bool morning = period == QLatin1String("AM");
    if (hour < 1 || hour > 12 || minute < 0 || minute > 59 ||
        (!morning && period != QLatin1String("PM")))
        return std::nullopt;
    // Twelve counts as zero before the half day is added: 12 AM gives 0, 12 PM gives 12, 6 PM
    // gives 18.
    time->hour = hour % 12 + (morning ? 0 : 12);
    time->minute = minute;
    return time;
}

// "2025-01-10T06:00:00", a reservation's local start or end.
std::optional<LocalTime> plainReservationTime(QStringView text)
{
    auto time = plainDate(text);
    // Exactly 19 units; the caller cuts off any fraction or zone suffix beforehand.
    if (!time || text.size() != 19 || text.at(10) != QLatin1Char('T') ||
        text.at(13) != QLatin1Char(':') || text.at(16) != QLatin1Char(':'))
        return std::nullopt;
    time->hour = digits(text.sliced(11, 2));
    time->minute = digits(text.sliced(14, 2));
    time->second = digits(text.sliced(17, 2));
    // The checks below zero catch the -1 that digits() gives for a non-digit.
    if (time->hour < 0 || time->hour > 23 || time->minute < 0 || time->minute > 59 ||
        time->second < 0 || time->second > 59)
        return std::nullopt;
    return time;
}

constexpr qint64 dayMs = 86'400'000;

// Whole calendar days with no zone involved: 1970-01-02 gives 1, 2025-01-10 gives 20098.
qint64 daysSinceEpoch(const LocalTime &time)
{
    return QDate(time.year, time.month, time.day).toJulianDay() - QDate(1970, 1, 1).toJulianDay();
}

// The zone's offset from UTC at an instant, in milliseconds, positive east of Greenwich.
qint64 offsetMsAt(qint64 milliseconds, const QString &zone)
{
    return qint64(IcuDateTime::utcOffsetSeconds(
               QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC), zone)) *
           1000;
}

// The zone's offset over a local date and three days either side, or none when it changes there.
// Sampled a day apart: no zone changes its offset twice within a day. A local time on such a date
// lies a day or more from any change, where the wall clock names exactly one instant.
template<typename OffsetAt>
std::optional<qint64> steadyOffsetAround(qint64 days, OffsetAt offsetAt)
{
    // The instant of local noon needs the offset, which needs an instant, so local noon is first
    // taken as if it were UTC. Step 0 of the loop then confirms that guess at the real noon. For
    // New York on 2025-01-10 the guess gives -5 h, noon is 17:00 UTC, and the samples of 7 to 13
    // January agree. For 2025-03-10 the sample of 7 March still has -5 h against -4 h, so there is
    // no steady offset.
    const qint64 noonWallClock = days * dayMs + dayMs / 2;
    const qint64 offset = offsetAt(noonWallClock);
    const qint64 noon = noonWallClock - offset;
    for (int step = -3; step <= 3; ++step) {
        if (offsetAt(noon + step * dayMs) != offset)
            return std::nullopt;
    }
    return offset;
}

// Club look-ups walk the whole club table and ICU date parsing is slow, while a page names few
// locations and dates; so each parse remembers the zone of every location and the offset of every
// date. Plain local times are read by hand; the rest, near a change of offset or written
// otherwise, go to the strict parser, whose answers are remembered too.
class PageMemo
{
public:
    explicit PageMemo(QString defaultZone)
        : m_default(std::move(defaultZone))
    {}

    // Gives the instant of a local time in `zone`, or none when the strict parser refuses it.
    // `plain` and `pattern` must describe the same format, or the two paths would disagree about a
    // text.
    std::optional<QDateTime> parse(const QString &text, const QString &pattern, const QString &zone,
                                   std::optional<LocalTime> (*plain)(QStringView))
    {
        // A text that `plain` can read still goes on to the strict parser when the offset changes
        // near its date, since a local time may then be skipped or occur twice.
        if (const auto time = plain(text)) {
            const qint64 days = daysSinceEpoch(*time);
            if (const std::optional<qint64> offset = steadyOffset(days, zone)) {
                // The local time counted as if it were UTC; taking off the offset gives the
                // instant. 6:00 in New York in January, at -5 h, becomes 11:00 UTC.
                const qint64 wallClock = ((days * 24 + time->hour) * 60 + time->minute) * 60'000 +
                                         qint64(time->second) * 1000;
                return QDateTime::fromMSecsSinceEpoch(wallClock - *offset, Qt::UTC);
            }
        }
        // The separator keeps zone and text from running together into the key of another pair.
        // The pattern is not part of the key, so one memo must serve one pattern only, as each
        // parse here does.
        const QString key = zone + QChar(0x1f) + text;
        if (const auto found = m_instants.constFind(key); found != m_instants.constEnd())
            return *found;
        const auto instant = IcuDateTime::parse(text, pattern, IcuDateTime::posixLocale, zone);
        m_instants.insert(key, instant);
        return instant;
    }

    QString bookingOpensAt(const QDateTime &start)
    {
        // The instant alone is the key: sessions that start at the same moment in different zones
        // share the text.
        const qint64 key = start.toMSecsSinceEpoch();
        if (const auto found = m_openings.constFind(key); found != m_openings.constEnd())
            return *found;
        const QString text = IcuDateTime::iso8601(start.addSecs(-bookingLeadSeconds));
        m_openings.insert(key, text);
        return text;
    }

    // Clubs give many sessions the same description.
    std::optional<QString> plainText(const QString &html)
    {
        // The key is the raw HTML. Descriptions that came out empty are remembered as well, so
        // `found` may hold no text.
        if (const auto found = m_texts.constFind(html); found != m_texts.constEnd())
            return *found;
        const auto text = description(html);
        m_texts.insert(html, text);
        return text;
    }

    // The zone of the club matching the location, or the page's default when no club matches or
    // the club's zone is not valid. The default itself is taken as given.
    QString zoneFor(const QString &location)
    {
        if (const auto found = m_zones.constFind(location); found != m_zones.constEnd())
            return *found;
        const std::optional<Club> club = Club::matching(location);
        const QString zone = club && isValidZone(club->timezone) ? club->timezone : m_default;
        m_zones.insert(location, zone);
        return zone;
    }

private:
    // Every court of a club is a location of its own; the club's zone is checked once.
    bool isValidZone(const QString &zone)
    {
        if (const auto found = m_validZones.constFind(zone); found != m_validZones.constEnd())
            return *found;
        return *m_validZones.insert(zone, IcuDateTime::isValidZone(zone));
    }

    // A page's sessions fall on few dates, each read once per zone.
    std::optional<qint64> steadyOffset(qint64 days, const QString &zone)
    {
        // This reference and the next point into the outer hashes and would dangle if those grew.
        // During the call only the inner hashes gain entries.
        QHash<qint64, std::optional<qint64>> &byDay = m_offsets[zone];
        if (const auto found = byDay.constFind(days); found != byDay.constEnd())
            return *found;
        // Neighbouring dates sample mostly the same instants: each is asked of the zone once.
        QHash<qint64, qint64> &byInstant = m_instantOffsets[zone];
        // 10 January samples the noons of 7 to 13 January and 11 January those of 8 to 14, so with
        // a steady offset the second date asks the zone only for its first guess and one new noon.
        const std::optional<qint64> offset = steadyOffsetAround(days, [&byInstant,
                                                                       &zone](qint64 milliseconds) {
            if (const auto found = byInstant.constFind(milliseconds); found != byInstant.constEnd())
                return *found;
            return *byInstant.insert(milliseconds, offsetMsAt(milliseconds, zone));
        });
        // A date without a steady offset is stored too, so the samples are not compared again for
        // each session of that day.
        byDay.insert(days, offset);
        return offset;
    }

    QString m_default;
    // By zone, then by days since 1970; an entry without a value marks a date near a change of
    // offset.
    QHash<QString, QHash<qint64, std::optional<qint64>>> m_offsets;
    // By zone, then by instant in milliseconds: the single samples behind m_offsets.
    QHash<QString, QHash<qint64, qint64>> m_instantOffsets;
    QHash<QString, QString> m_zones;
    QHash<QString, bool> m_validZones;
    // Answers of the strict parser only; an entry without a value is a text it refused.
    QHash<QString, std::optional<QDateTime>> m_instants;
    QHash<qint64, QString> m_openings;
    QHash<QString, std::optional<QString>> m_texts;
};

// The top of the document as an object; a list or a bare value gives none.
std::optional<QJsonObject> rootObject(const QByteArray &data)
{
    const QJsonValue root = JsonFields::read(data);
    if (!root.isObject())
        return std::nullopt;
    return root.toObject();
}

// The readers below take the values of Qt's reader and of simdjson alike; see JsonValues.

template<typename Value>
std::optional<QString> textOf(const Value &value)
{
    // Nothing is converted: a number where a text is expected counts as no text.
    if (!JsonValues::isString(value))
        return std::nullopt;
    return JsonValues::string(value);
}

// A missing key and a value that is not a string give the same answer, none.
template<typename Object>
std::optional<QString> memberText(const Object &object, std::string_view key)
{
    const auto value = JsonValues::member(object, key);
    return value ? textOf(*value) : std::nullopt;
}

template<typename Value>
std::optional<bool> booleanOf(const Value &value)
{
    // Only a JSON boolean counts, so a quoted "true" or a 1 gives none.
    if (!JsonValues::isBool(value))
        return std::nullopt;
    return JsonValues::boolean(value);
}

// As JsonFields::integer reads it.
template<typename Value>
std::optional<qint64> integerOf(const Value &value)
{
    if (!JsonValues::isNumber(value))
        return std::nullopt;
    return JsonNumber::whole<qint64>(JsonValues::number(value));
}

// Accepts milliseconds written as a string, a whole number or a number with a fraction. A string
// that is no whole number ends the search with none; the numeric readings are not tried on it.
template<typename Value>
std::optional<qint64> endTimestamp(const Value &value)
{
    if (JsonValues::isString(value))
        return JsonFields::wholeNumber(JsonValues::string(value));
    if (const auto whole = integerOf(value))
        return whole;
    if (JsonValues::isNumber(value)) {
        // Cuts towards zero: 1736510400000.7 becomes 1736510400000. The bounds below lie just
        // inside 2^63, about 9.223e18, beyond which the cast would be undefined.
        const double truncated = std::trunc(JsonValues::number(value));
        // Outside the range of milliseconds that a signed 64-bit count holds: no end given.
        if (truncated >= -9.2e18 && truncated <= 9.2e18)
            return static_cast<qint64>(truncated);
    }
    return std::nullopt;
}

// Checked against the range of int before narrowing, so 3000000000 gives none instead of wrapping
// to another number.
template<typename Value>
std::optional<int> smallInteger(const Value &value)
{
    const auto whole = integerOf(value);
    if (!whole || *whole < std::numeric_limits<int>::min() ||
        *whole > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*whole);
}

// A missing key yields an undefined value, which is no number and so gives none.
std::optional<int> smallInteger(const QJsonObject &object, const QString &key)
{
    return smallInteger(object.value(key));
}

// What JsonFields::objectList asks of a list: every element an object.
template<typename Array>
bool holdsOnlyObjects(const Array &array)
{
    // An empty list passes. One element of another type fails the whole list, not just itself.
    for (const auto &element : array) {
        if (!JsonValues::isObject(element))
            return false;
    }
    return true;
}

// Calls `visit` with every object of the list under `key`; nothing when it is no list of objects.
template<typename Object, typename Visit>
void forEachObjectAt(const Object &object, std::string_view key, Visit &&visit)
{
    // The list is checked completely before the first call, so `visit` never sees part of a
    // refused list, and each element can be dereferenced as an object below.
    const auto value = JsonValues::member(object, key);
    const auto list = value ? JsonValues::array(*value) : std::nullopt;
    if (!list || !holdsOnlyObjects(*list))
        return;
    for (const auto &element : *list)
        visit(*JsonValues::object(element));
}

// The name, with the replaced instructor added when one is given: "A (sub for B)". Without a name
// there is no text at all.
template<typename Object>
std::optional<QString> instructorTextOf(const Object &instructor)
{
    const auto name = memberText(instructor, "name");
    if (!name || name->isEmpty())
        return std::nullopt;
    // "subFor" is consulted only when "substituteFor" is missing or not a string. An empty
    // "substituteFor" still wins, and the name then stands alone.
    const auto substituteFor = JsonValues::member(instructor, "substituteFor");
    const auto substitute = substituteFor && JsonValues::isString(*substituteFor)
                                ? std::optional<QString>(JsonValues::string(*substituteFor))
                                : memberText(instructor, "subFor");
    if (substitute && !substitute->isEmpty())
        return *name + QStringLiteral(" (sub for ") + *substitute + QStringLiteral(")");
    return name;
}

// A new field needs an entry here, one in the table of activityKey(), a member of ActivityFields
// and a case in take().
enum class ActivityKey
{
    id,
    name,
    isCanceled,
    location,
    clubId,
    endTimestamp,
    cta,
    spotsRemaining,
    availableSpots,
    waitlistCount,
    waitlistedCount,
    category,
    isPaidClass,
    description,
    instructors,
    other
};

// A key missing from the table becomes `other`, which take() ignores, so additions by the service
// do no harm to the reading.
template<typename Key>
ActivityKey activityKey(const Key &key)
{
    static constexpr std::pair<std::string_view, ActivityKey> keys[] = {
        {"id", ActivityKey::id},
        {"name", ActivityKey::name},
        {"isCanceled", ActivityKey::isCanceled},
        {"location", ActivityKey::location},
        {"clubId", ActivityKey::clubId},
        {"endTimestamp", ActivityKey::endTimestamp},
        {"cta", ActivityKey::cta},
        {"spotsRemaining", ActivityKey::spotsRemaining},
        {"availableSpots", ActivityKey::availableSpots},
        {"waitlistCount", ActivityKey::waitlistCount},
        {"waitlistedCount", ActivityKey::waitlistedCount},
        {"category", ActivityKey::category},
        {"isPaidClass", ActivityKey::isPaidClass},
        {"description", ActivityKey::description},
        {"instructors", ActivityKey::instructors},
    };
    for (const auto &[name, value] : keys) {
        if (JsonValues::sameKey(key, name))
            return value;
    }
    return ActivityKey::other;
}

// What an activity says about its session. A page holds hundreds of activities and every look-up
// by key is a search of the object, so the keys are walked once, each handed to its field. Of
// repeated keys the last one counts, as Qt's reader keeps only that one.
template<typename Value>
struct ActivityFields
{
    // A field without a value means that the key was missing or its value had the wrong type; the
    // two are not told apart.
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<bool> isCanceled;
    std::optional<QString> location;
    std::optional<QString> clubId;
    // Kept undecoded, as it may be a string or a number. With simdjson this value, like
    // `instructors`, refers to the parser's document and must not outlive the parser.
    std::optional<Value> endTimestamp;
    std::optional<QString> cta;
    std::optional<int> spotsRemaining;
    std::optional<int> availableSpots;
    std::optional<int> waitlistCount;
    std::optional<int> waitlistedCount;
    std::optional<QString> category;
    std::optional<bool> isPaidClass;
    std::optional<QString> description;
    std::optional<Value> instructors;

    template<typename Object>
    static ActivityFields read(const Object &activity)
    {
        ActivityFields fields;
        JsonValues::forEachMember(activity, [&fields](const auto &key, const Value &value) {
            fields.take(activityKey(key), value);
        });
        return fields;
    }

    void take(ActivityKey key, const Value &value)
    {
        // Each case assigns even when the reading fails, so a repeated key with a wrong type
        // clears the earlier value: {"id": "a", "id": 5} leaves no id.
        switch (key) {
        case ActivityKey::id:
            id = textOf(value);
            break;
        case ActivityKey::name:
            name = textOf(value);
            break;
        case ActivityKey::isCanceled:
            isCanceled = booleanOf(value);
            break;
        case ActivityKey::location:
            location = textOf(value);
            break;
        case ActivityKey::clubId:
            clubId = textOf(value);
            break;
        case ActivityKey::endTimestamp:
            endTimestamp = value;
            break;
        case ActivityKey::cta:
            cta = textOf(value);
            break;
        case ActivityKey::spotsRemaining:
            spotsRemaining = smallInteger(value);
            break;
        case ActivityKey::availableSpots:
            availableSpots = smallInteger(value);
            break;
        case ActivityKey::waitlistCount:
            waitlistCount = smallInteger(value);
            break;
        case ActivityKey::waitlistedCount:
            waitlistedCount = smallInteger(value);
            break;
        case ActivityKey::category:
            category = textOf(value);
            break;
        case ActivityKey::isPaidClass:
            isPaidClass = booleanOf(value);
            break;
        case ActivityKey::description:
            description = textOf(value);
            break;
        case ActivityKey::instructors:
            instructors = value;
            break;
        case ActivityKey::other:
            break;
        }
    }
};

// The value type of a reader whose objects are `Object`.
template<typename Object>
using ValueOf = typename decltype(JsonValues::member(std::declval<const Object &>(),
                                                     std::string_view()))::value_type;

// What became of one activity: a session, a cancelled activity (read, and left out), or neither
// (it could not be read).
struct ActivityReading
{
    std::optional<Session> session;
    bool canceled = false;

    // True for a cancelled activity too, so leaving it out is not mistaken for a failure to read
    // it.
    bool wasRead() const { return session || canceled; }
};

// `startText` is the day and the start time as one text ("2025-01-10 6:00 AM").
template<typename Object>
ActivityReading scheduleSession(const Object &activity, const QString &day,
                                const QString &startText, PageMemo &zones)
{
    using Value = ValueOf<Object>;
    ActivityFields<Value> fields = ActivityFields<Value>::read(activity);
    // Only an explicit true cancels; a missing value does not. This comes before the checks of id
    // and name, so a cancelled activity lacking either still counts as read.
    if (fields.isCanceled == true)
        return ActivityReading{std::nullopt, true};
    fields.id = serviceId(std::move(fields.id));
    if (!fields.id || !fields.name)
        return ActivityReading{};

    // Cleaned before the zone look-up, so the club is matched on the very text the session will
    // carry.
    QString location = ServiceText::cleaned(fields.location.value_or(QString()));
    const auto start = zones.parse(startText, QStringLiteral("yyyy-MM-dd h:mm a"),
                                   zones.zoneFor(location), plainScheduleTime);
    // Without a start there is no session: the end, the booking time and the order in time all
    // hang on it.
    if (!start)
        return ActivityReading{};

    Session session;
    session.id = std::move(*fields.id);
    session.clubId = ServiceText::cleaned(fields.clubId.value_or(QString()));
    session.name = ServiceText::cleaned(*fields.name);
    session.sessionType = QStringLiteral("unknown");
    session.location = std::move(location);
    session.day = day;
    session.startTimestamp = start->toMSecsSinceEpoch();
    // A missing or unreadable end becomes the start plus one hour: 1736506800000 gives
    // 1736510400000.
    session.endTimestamp = (fields.endTimestamp ? endTimestamp(*fields.endTimestamp) : std::nullopt)
                               .value_or(session.startTimestamp + defaultDurationMs);
    session.bookingOpensAt = zones.bookingOpensAt(*start);
    // "Register" stands in for a missing text only; an empty one from the service stays empty.
    session.cta = ServiceText::cleanedIfAny(fields.cta).value_or(QStringLiteral("Register"));
    session.booked = false;
    // The test is for presence, not for a value above zero: a spotsRemaining of 0 is kept and
    // availableSpots is not consulted. The waitlist counts follow the same rule.
    session.spotsRemaining = fields.spotsRemaining ? fields.spotsRemaining : fields.availableSpots;
    session.waitlistCount = fields.waitlistCount ? fields.waitlistCount : fields.waitlistedCount;
    session.category = ServiceText::cleanedIfAny(fields.category);
    session.isPaid = fields.isPaidClass;
    if (fields.description)
        session.details = zones.plainText(*fields.description);
    const auto instructors =
        fields.instructors ? JsonValues::array(*fields.instructors) : std::nullopt;
    // A list holding anything but objects leaves the session's instructors untouched. Otherwise
    // they are set, even to an empty list, and an instructor without a name is passed over while
    // the others stay.
    if (instructors && holdsOnlyObjects(*instructors)) {
        QStringList names;
        for (const auto &instructor : *instructors) {
            const auto text =
                ServiceText::cleanedIfAny(instructorTextOf(*JsonValues::object(instructor)));
            if (text && !text->isEmpty())
                names.append(*text);
        }
        session.instructors = names;
    }
    return ActivityReading{std::move(session), false};
}

// Every list of activities is counted, whatever it holds and whether or not its day and time can
// be read, as scheduleActivityCount counts them.
template<typename Object>
VelocourParsingService::SchedulePage schedulePage(const Object &root,
                                                  const QString &defaultTimezone)
{
    VelocourParsingService::SchedulePage page;
    qsizetype count = 0;
    qsizetype read = 0;
    PageMemo zones(defaultTimezone);
    forEachObjectAt(root, "results", [&](const Object &day) {
        // A day without a readable date is still walked, because its activities have to be
        // counted.
        const auto date = memberText(day, "day");
        forEachObjectAt(day, "dayParts", [&](const Object &part) {
            forEachObjectAt(part, "startTimes", [&](const Object &startTime) {
                const auto activities = JsonValues::member(startTime, "activities");
                const auto list = activities ? JsonValues::array(*activities) : std::nullopt;
                if (!list)
                    return;
                // Added before any check that can give up on the list. Five activities of which
                // one is no object add 5 here and nothing to `read`.
                count += JsonValues::size(*list);
                const auto time = memberText(startTime, "time");
                if (!date || !time || !holdsOnlyObjects(*list))
                    return;
                const QString startText = *date + QLatin1Char(' ') + *time;
                for (const auto &activity : *list) {
                    ActivityReading reading =
                        scheduleSession(*JsonValues::object(activity), *date, startText, zones);
                    // Cancelled activities raise `read` but append no session, so readCount may be
                    // larger than the number of sessions.
                    if (reading.wasRead())
                        ++read;
                    if (reading.session)
                        page.sessions.append(std::move(*reading.session));
                }
            });
        });
    });
    // The counts are gathered in the wider type and capped, so that narrowing cannot turn them
    // negative.
    page.activityCount =
        static_cast<int>(std::min<qsizetype>(count, std::numeric_limits<int>::max()));
    page.readCount = static_cast<int>(std::min<qsizetype>(read, std::numeric_limits<int>::max()));
    return page;
}

// A reservation of another kind is read and left out; one of no kind at all was not read.
struct ReservationReading
{
    std::optional<Session> session;
    bool otherKind = false;

    bool wasRead() const { return session || otherKind; }
};

ReservationReading reservationSession(const QJsonObject &reservation, PageMemo &zones)
{
    // A missing type also differs from the wanted one and takes this branch; has_value() then
    // separates another kind, which was read, from no kind, which was not.
    const auto type = JsonFields::text(reservation, QStringLiteral("reservationType"));
    if (type != QStringLiteral("Pickleball"))
        return ReservationReading{std::nullopt, type.has_value()};
    const auto eventId = serviceId(JsonFields::text(reservation, QStringLiteral("eventId")));
    const auto startText = JsonFields::text(reservation, QStringLiteral("start"));
    if (!eventId || !startText)
        return ReservationReading{};

    QString location = ServiceText::cleaned(
        JsonFields::text(reservation, QStringLiteral("location")).value_or(QString()));
    // Such a location is dropped before the zone look-up, so the zone is the one found for an
    // empty location.
    if (location.toLower().contains(QStringLiteral("waitlist")))
        location.clear();
    const QString zone = zones.zoneFor(location);
    const QString pattern = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss");
    // The first 19 characters are the date and time to the second. A fraction or zone suffix after
    // them is ignored, and the time is taken as local to `zone`.
    const auto start =
        zones.parse(Characters::prefix(*startText, 19), pattern, zone, plainReservationTime);
    if (!start)
        return ReservationReading{};

    Session session;
    session.id = *eventId;
    session.clubId = ServiceText::cleaned(
        JsonFields::text(reservation, QStringLiteral("clubId")).value_or(QString()));
    session.name =
        ServiceText::cleanedIfAny(JsonFields::text(reservation, QStringLiteral("eventName")))
            .value_or(Session::unnamedReservationName);
    session.sessionType = QStringLiteral("unknown");
    session.location = location;
    // Taken from the text, not from the instant, so it stays the local date: 20:00 on 10 January
    // in New York is already 11 January in UTC.
    session.day = Characters::prefix(*startText, 10);
    session.startTimestamp = start->toMSecsSinceEpoch();
    // The default end is set first and replaced only when an end is present and can be parsed.
    session.endTimestamp = session.startTimestamp + defaultDurationMs;
    if (const auto endText = JsonFields::text(reservation, QStringLiteral("end"))) {
        if (const auto end =
                zones.parse(Characters::prefix(*endText, 19), pattern, zone, plainReservationTime))
            session.endTimestamp = end->toMSecsSinceEpoch();
    }
    session.bookingOpensAt = zones.bookingOpensAt(*start);
    session.cta = QStringLiteral("Booked");
    session.booked = true;
    if (const auto registration = JsonFields::object(reservation, QStringLiteral("registration"))) {
        const auto members =
            JsonFields::objectList(*registration, QStringLiteral("registeredMembers"));
        // The position is that of the first registered member; later ones are not looked at.
        // first() needs a list that is not empty.
        if (members && !members->isEmpty())
            session.waitlistPosition =
                smallInteger(members->first(), QStringLiteral("spotWaitlist"));
        session.reservationTotalWaitlisted =
            smallInteger(*registration, QStringLiteral("totalWaitlisted"));
        session.reservationRemainingSpots =
            smallInteger(*registration, QStringLiteral("remainingSpots"));
    }
    return ReservationReading{std::move(session), false};
}

// Every tag ("<", one or more characters other than ">", ">") becomes a blank; a page holds
// hundreds of descriptions, and this is several times faster than the regular expression.
QString withoutTags(const QString &html)
{
    QString result;
    // Enough for any input, since a tag of three or more units shrinks to one blank.
    result.reserve(html.size());
    qsizetype position = 0;
    while (position < html.size()) {
        const qsizetype open = html.indexOf(QLatin1Char('<'), position);
        if (open < 0)
            break;
        // A "<" that is never closed is ordinary text, so "5 < 6" comes through whole.
        const qsizetype close = html.indexOf(QLatin1Char('>'), open + 1);
        if (close < 0)
            break;
        // "<>" is no tag. The text up to and including "<" is copied and the search goes on from
        // ">", which is copied later as plain text: "a<>b" stays "a<>b".
        if (close == open + 1) {
            result += QStringView(html).mid(position, close - position);
            position = close;
            continue;
        }
        // The blank keeps words apart that only a tag separated: "one<br>two" becomes "one two".
        result += QStringView(html).mid(position, open - position);
        result += QLatin1Char(' ');
        position = close + 1;
    }
    result += QStringView(html).mid(position);
    return result;
}

// Counts the elements whatever their type; a missing key or another kind of value counts as 0.
qsizetype entryCount(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isArray() ? value.toArray().size() : 0;
}

// A list with one element that is no object is passed over whole, as forEachObjectAt does it, so
// both ways of counting agree.
QList<QJsonObject> objectsOrNone(const QJsonObject &object, const QString &key)
{
    return JsonFields::objectList(object, key).value_or(QList<QJsonObject>());
}

int activityCount(const QList<QJsonObject> &days)
{
    qsizetype count = 0;
    for (const QJsonObject &day : days) {
        for (const QJsonObject &part : objectsOrNone(day, QStringLiteral("dayParts"))) {
            for (const QJsonObject &startTime : objectsOrNone(part, QStringLiteral("startTimes")))
                count += entryCount(startTime, QStringLiteral("activities"));
        }
    }
    return static_cast<int>(std::min<qsizetype>(count, std::numeric_limits<int>::max()));
}

} // namespace

// Only a refusal by the fast reader leads to Qt's; a page it read and found empty is a final
// answer.
VelocourParsingService::SchedulePage
VelocourParsingService::parseSchedulePage(const QByteArray &data, const QString &defaultTimezone)
{
    if (auto page = parseSchedulePageFast(data, defaultTimezone))
        return std::move(*page);
    return parseSchedulePageWithQt(data, defaultTimezone);
}

std::optional<VelocourParsingService::SchedulePage>
VelocourParsingService::parseSchedulePageFast(const QByteArray &data,
                                              const QString &defaultTimezone)
{
    // The parser owns the document that `root` and everything below it refer to, so it has to live
    // until the sessions are built.
    simdjson::dom::parser parser;
    // simdjson reads some bytes past the end of its input, so the data is copied into a string
    // with that padding.
    const simdjson::padded_string text(data.constData(), static_cast<size_t>(data.size()));
    simdjson::dom::element root;
    if (parser.parse(text).get(root) != simdjson::SUCCESS)
        return std::nullopt;
    // Qt's reader refuses a bare value at the top and tiny numbers; it decides those.
    const auto object = JsonValues::object(root);
    if (!object || JsonValues::holdsFractionReadAsZero(root))
        return std::nullopt;
    return schedulePage(*object, defaultTimezone);
}

VelocourParsingService::SchedulePage
VelocourParsingService::parseSchedulePageWithQt(const QByteArray &data,
                                                const QString &defaultTimezone)
{
    const auto root = rootObject(data);
    // Data whose top is no object gives a default-constructed page, not an error.
    return root ? schedulePage(*root, defaultTimezone) : SchedulePage();
}

QList<Session> VelocourParsingService::parseSchedule(const QByteArray &data,
                                                     const QString &defaultTimezone)
{
    return parseSchedulePage(data, defaultTimezone).sessions;
}

QList<Session> VelocourParsingService::parseReservations(const QByteArray &data,
                                                         const QString &defaultGymTimezone)
{
    return parseReservationList(data, defaultGymTimezone).sessions;
}

VelocourParsingService::ReservationList
VelocourParsingService::parseReservationList(const QByteArray &data,
                                             const QString &defaultGymTimezone)
{
    ReservationList list;
    const auto root = rootObject(data);
    const auto reservations =
        root ? JsonFields::objectList(*root, QStringLiteral("results")) : std::nullopt;
    // Both a missing "results" and one holding something other than objects end here, before
    // entryCount is set.
    if (!reservations)
        return list;

    // One memo for the whole list, so reservations at the same place or on the same date share
    // their look-ups.
    PageMemo zones(defaultGymTimezone);
    list.entryCount = static_cast<int>(reservations->size());
    for (const QJsonObject &reservation : *reservations) {
        ReservationReading reading = reservationSession(reservation, zones);
        if (reading.wasRead())
            ++list.readCount;
        if (reading.session)
            list.sessions.append(std::move(*reading.session));
    }
    return list;
}

// Counts with Qt's reader and builds no sessions, so it needs no time zone. Unreadable data and a
// page without activities both give 0.
int VelocourParsingService::scheduleActivityCount(const QByteArray &data)
{
    const auto root = rootObject(data);
    const auto days =
        root ? JsonFields::objectList(*root, QStringLiteral("results")) : std::nullopt;
    return days ? activityCount(*days) : 0;
}

std::optional<QString> VelocourParsingService::instructorText(const QJsonObject &instructor)
{
    return instructorTextOf(instructor);
}

std::optional<QString> VelocourParsingService::plainText(const std::optional<QString> &html)
{
    if (!html)
        return std::nullopt;
    QString text = withoutTags(*html);
    // "&amp;" goes first, so an entity encoded twice is resolved as well: "&amp;quot;" becomes
    // "&quot;" and then a plain quotation mark. Entities not listed here stay as written.
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    text.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    text.replace(QStringLiteral("&rsquo;"), QStringLiteral("'"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    // Trims the ends and folds each run of white space, including the blanks left by tags, into
    // one: "<p>one<br> two</p>" ends as "one two".
    text = text.simplified();
    // Empty text is reported as none, so callers need not tell an empty description from a missing
    // one.
    if (text.isEmpty())
        return std::nullopt;
    return text;
}
