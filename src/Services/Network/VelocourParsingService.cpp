#include "Services/Network/VelocourParsingService.h"

#include "Models/Club.h"
#include "Platform/IcuDateTime.h"
#include "Services/Network/Characters.h"
#include "Services/Network/JsonFields.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr qint64 defaultDurationMs = 3'600'000;
constexpr qint64 bookingLeadSeconds = 684'000;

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
    if (text.size() < 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        return std::nullopt;
    const LocalTime time{digits(text.first(4)), digits(text.sliced(5, 2)),
                         digits(text.sliced(8, 2))};
    if (time.year < 1971 || time.year > 9999 || time.month < 1 || time.month > 12 || time.day < 1 ||
        time.day > QDate(time.year, time.month, 1).daysInMonth())
        return std::nullopt;
    return time;
}

// "2025-01-10 6:00 AM", the schedule's day and start time.
std::optional<LocalTime> plainScheduleTime(QStringView text)
{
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
    time->hour = hour % 12 + (morning ? 0 : 12);
    time->minute = minute;
    return time;
}

// "2025-01-10T06:00:00", a reservation's local start or end.
std::optional<LocalTime> plainReservationTime(QStringView text)
{
    auto time = plainDate(text);
    if (!time || text.size() != 19 || text.at(10) != QLatin1Char('T') ||
        text.at(13) != QLatin1Char(':') || text.at(16) != QLatin1Char(':'))
        return std::nullopt;
    time->hour = digits(text.sliced(11, 2));
    time->minute = digits(text.sliced(14, 2));
    time->second = digits(text.sliced(17, 2));
    if (time->hour < 0 || time->hour > 23 || time->minute < 0 || time->minute > 59 ||
        time->second < 0 || time->second > 59)
        return std::nullopt;
    return time;
}

constexpr qint64 dayMs = 86'400'000;

qint64 daysSinceEpoch(const LocalTime &time)
{
    return QDate(time.year, time.month, time.day).toJulianDay() - QDate(1970, 1, 1).toJulianDay();
}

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

    std::optional<QDateTime> parse(const QString &text, const QString &pattern, const QString &zone,
                                   std::optional<LocalTime> (*plain)(QStringView))
    {
        if (const auto time = plain(text)) {
            const qint64 days = daysSinceEpoch(*time);
            if (const std::optional<qint64> offset = steadyOffset(days, zone)) {
                const qint64 wallClock = ((days * 24 + time->hour) * 60 + time->minute) * 60'000 +
                                         qint64(time->second) * 1000;
                return QDateTime::fromMSecsSinceEpoch(wallClock - *offset, Qt::UTC);
            }
        }
        const QString key = zone + QChar(0x1f) + text;
        if (const auto found = m_instants.constFind(key); found != m_instants.constEnd())
            return *found;
        const auto instant = IcuDateTime::parse(text, pattern, IcuDateTime::posixLocale, zone);
        m_instants.insert(key, instant);
        return instant;
    }

    QString bookingOpensAt(const QDateTime &start)
    {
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
        if (const auto found = m_texts.constFind(html); found != m_texts.constEnd())
            return *found;
        const auto text = VelocourParsingService::plainText(html);
        m_texts.insert(html, text);
        return text;
    }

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
        QHash<qint64, std::optional<qint64>> &byDay = m_offsets[zone];
        if (const auto found = byDay.constFind(days); found != byDay.constEnd())
            return *found;
        // Neighbouring dates sample mostly the same instants: each is asked of the zone once.
        QHash<qint64, qint64> &byInstant = m_instantOffsets[zone];
        const std::optional<qint64> offset = steadyOffsetAround(days, [&byInstant,
                                                                       &zone](qint64 milliseconds) {
            if (const auto found = byInstant.constFind(milliseconds); found != byInstant.constEnd())
                return *found;
            return *byInstant.insert(milliseconds, offsetMsAt(milliseconds, zone));
        });
        byDay.insert(days, offset);
        return offset;
    }

    QString m_default;
    QHash<QString, QHash<qint64, std::optional<qint64>>> m_offsets;
    QHash<QString, QHash<qint64, qint64>> m_instantOffsets;
    QHash<QString, QString> m_zones;
    QHash<QString, bool> m_validZones;
    QHash<QString, std::optional<QDateTime>> m_instants;
    QHash<qint64, QString> m_openings;
    QHash<QString, std::optional<QString>> m_texts;
};

std::optional<QJsonObject> rootObject(const QByteArray &data)
{
    const QJsonValue root = JsonFields::read(data);
    if (!root.isObject())
        return std::nullopt;
    return root.toObject();
}

std::optional<qint64> endTimestamp(const QJsonValue &value)
{
    if (value.isString())
        return JsonFields::wholeNumber(value.toString());
    if (const auto whole = JsonFields::integer(value))
        return whole;
    if (value.isDouble()) {
        const double truncated = std::trunc(value.toDouble());
        // Outside the range of milliseconds that a signed 64-bit count holds: no end given.
        if (truncated >= -9.2e18 && truncated <= 9.2e18)
            return static_cast<qint64>(truncated);
    }
    return std::nullopt;
}

std::optional<int> smallInteger(const QJsonValue &value)
{
    const auto whole = JsonFields::integer(value);
    if (!whole || *whole < std::numeric_limits<int>::min() ||
        *whole > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*whole);
}

std::optional<int> smallInteger(const QJsonObject &object, const QString &key)
{
    return smallInteger(object.value(key));
}

std::optional<QString> textOf(QJsonValueConstRef value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<bool> booleanOf(QJsonValueConstRef value)
{
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

// What an activity says about its session. A page holds hundreds of activities and every look-up
// by key is a search of the object, so the keys are walked once, each handed to its field. The
// parser keeps only the last of repeated keys, so the walk sees what a look-up would.
struct ActivityFields
{
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<bool> isCanceled;
    std::optional<QString> location;
    std::optional<QString> clubId;
    QJsonValue endTimestamp;
    std::optional<QString> cta;
    std::optional<int> spotsRemaining;
    std::optional<int> availableSpots;
    std::optional<int> waitlistCount;
    std::optional<int> waitlistedCount;
    std::optional<QString> category;
    std::optional<bool> isPaidClass;
    std::optional<QString> description;
    std::optional<QList<QJsonObject>> instructors;

    enum class Key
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

    static Key keyOf(const QString &key)
    {
        static constexpr std::pair<QLatin1StringView, Key> keys[] = {
            {QLatin1StringView("id"), Key::id},
            {QLatin1StringView("name"), Key::name},
            {QLatin1StringView("isCanceled"), Key::isCanceled},
            {QLatin1StringView("location"), Key::location},
            {QLatin1StringView("clubId"), Key::clubId},
            {QLatin1StringView("endTimestamp"), Key::endTimestamp},
            {QLatin1StringView("cta"), Key::cta},
            {QLatin1StringView("spotsRemaining"), Key::spotsRemaining},
            {QLatin1StringView("availableSpots"), Key::availableSpots},
            {QLatin1StringView("waitlistCount"), Key::waitlistCount},
            {QLatin1StringView("waitlistedCount"), Key::waitlistedCount},
            {QLatin1StringView("category"), Key::category},
            {QLatin1StringView("isPaidClass"), Key::isPaidClass},
            {QLatin1StringView("description"), Key::description},
            {QLatin1StringView("instructors"), Key::instructors},
        };
        for (const auto &[name, value] : keys) {
            if (key == name)
                return value;
        }
        return Key::other;
    }

    static ActivityFields read(const QJsonObject &activity)
    {
        ActivityFields fields;
        for (auto entry = activity.constBegin(), end = activity.constEnd(); entry != end; ++entry)
            fields.take(keyOf(entry.key()), entry.value());
        return fields;
    }

    void take(Key key, QJsonValueConstRef value)
    {
        switch (key) {
        case Key::id:
            id = textOf(value);
            break;
        case Key::name:
            name = textOf(value);
            break;
        case Key::isCanceled:
            isCanceled = booleanOf(value);
            break;
        case Key::location:
            location = textOf(value);
            break;
        case Key::clubId:
            clubId = textOf(value);
            break;
        case Key::endTimestamp:
            endTimestamp = value;
            break;
        case Key::cta:
            cta = textOf(value);
            break;
        case Key::spotsRemaining:
            spotsRemaining = smallInteger(value);
            break;
        case Key::availableSpots:
            availableSpots = smallInteger(value);
            break;
        case Key::waitlistCount:
            waitlistCount = smallInteger(value);
            break;
        case Key::waitlistedCount:
            waitlistedCount = smallInteger(value);
            break;
        case Key::category:
            category = textOf(value);
            break;
        case Key::isPaidClass:
            isPaidClass = booleanOf(value);
            break;
        case Key::description:
            description = textOf(value);
            break;
        case Key::instructors:
            instructors = JsonFields::objectList(value);
            break;
        case Key::other:
            break;
        }
    }
};

// `startText` is the day and the start time as one text ("2025-01-10 6:00 AM").
std::optional<Session> scheduleSession(const QJsonObject &activity, const QString &day,
                                       const QString &startText, PageMemo &zones)
{
    ActivityFields fields = ActivityFields::read(activity);
    if (!fields.id || !fields.name || fields.isCanceled == true)
        return std::nullopt;

    QString location = fields.location.value_or(QString());
    const auto start = zones.parse(startText, QStringLiteral("yyyy-MM-dd h:mm a"),
                                   zones.zoneFor(location), plainScheduleTime);
    if (!start)
        return std::nullopt;

    Session session;
    session.id = std::move(*fields.id);
    session.clubId = std::move(fields.clubId).value_or(QString());
    session.name = std::move(*fields.name);
    session.sessionType = QStringLiteral("unknown");
    session.location = std::move(location);
    session.day = day;
    session.startTimestamp = start->toMSecsSinceEpoch();
    session.endTimestamp =
        endTimestamp(fields.endTimestamp).value_or(session.startTimestamp + defaultDurationMs);
    session.bookingOpensAt = zones.bookingOpensAt(*start);
    session.cta = std::move(fields.cta).value_or(QStringLiteral("Register"));
    session.booked = false;
    session.spotsRemaining = fields.spotsRemaining ? fields.spotsRemaining : fields.availableSpots;
    session.waitlistCount = fields.waitlistCount ? fields.waitlistCount : fields.waitlistedCount;
    session.category = std::move(fields.category);
    session.isPaid = fields.isPaidClass;
    if (fields.description)
        session.details = zones.plainText(*fields.description);
    if (fields.instructors) {
        QStringList names;
        for (const QJsonObject &instructor : *fields.instructors) {
            if (auto text = VelocourParsingService::instructorText(instructor))
                names.append(std::move(*text));
        }
        session.instructors = names;
    }
    return session;
}

std::optional<Session> reservationSession(const QJsonObject &reservation, PageMemo &zones)
{
    if (JsonFields::text(reservation, QStringLiteral("reservationType")) !=
        QStringLiteral("Pickleball"))
        return std::nullopt;
    const auto eventId = JsonFields::text(reservation, QStringLiteral("eventId"));
    const auto startText = JsonFields::text(reservation, QStringLiteral("start"));
    if (!eventId || !startText)
        return std::nullopt;

    QString location =
        JsonFields::text(reservation, QStringLiteral("location")).value_or(QString());
    if (location.toLower().contains(QStringLiteral("waitlist")))
        location.clear();
    const QString zone = zones.zoneFor(location);
    const QString pattern = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss");
    const auto start =
        zones.parse(Characters::prefix(*startText, 19), pattern, zone, plainReservationTime);
    if (!start)
        return std::nullopt;

    Session session;
    session.id = *eventId;
    session.clubId = JsonFields::text(reservation, QStringLiteral("clubId")).value_or(QString());
    session.name = JsonFields::text(reservation, QStringLiteral("eventName"))
                       .value_or(QStringLiteral("Pickleball Open Play"));
    session.sessionType = QStringLiteral("unknown");
    session.location = location;
    session.day = Characters::prefix(*startText, 10);
    session.startTimestamp = start->toMSecsSinceEpoch();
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
        if (members && !members->isEmpty())
            session.waitlistPosition =
                smallInteger(members->first(), QStringLiteral("spotWaitlist"));
        session.reservationTotalWaitlisted =
            smallInteger(*registration, QStringLiteral("totalWaitlisted"));
        session.reservationRemainingSpots =
            smallInteger(*registration, QStringLiteral("remainingSpots"));
    }
    return session;
}

// Every tag ("<", one or more characters other than ">", ">") becomes a blank; a page holds
// hundreds of descriptions, and this is several times faster than the regular expression.
QString withoutTags(const QString &html)
{
    QString result;
    result.reserve(html.size());
    qsizetype position = 0;
    while (position < html.size()) {
        const qsizetype open = html.indexOf(QLatin1Char('<'), position);
        if (open < 0)
            break;
        const qsizetype close = html.indexOf(QLatin1Char('>'), open + 1);
        if (close < 0)
            break;
        if (close == open + 1) {
            result += QStringView(html).mid(position, close - position);
            position = close;
            continue;
        }
        result += QStringView(html).mid(position, open - position);
        result += QLatin1Char(' ');
        position = close + 1;
    }
    result += QStringView(html).mid(position);
    return result;
}

qsizetype entryCount(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isArray() ? value.toArray().size() : 0;
}

// What JsonFields::objectList asks of a list, without copying it into one.
bool holdsOnlyObjects(const QJsonArray &array)
{
    return std::all_of(array.begin(), array.end(),
                       [](QJsonValueConstRef element) { return element.isObject(); });
}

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

VelocourParsingService::SchedulePage
VelocourParsingService::parseSchedulePage(const QByteArray &data, const QString &defaultTimezone)
{
    SchedulePage page;
    const auto root = rootObject(data);
    const auto days =
        root ? JsonFields::objectList(*root, QStringLiteral("results")) : std::nullopt;
    if (!days)
        return page;

    // Counted in the same walk as activityCount counts: every list of activities, whatever it
    // holds and whether or not its day and time can be read.
    qsizetype count = 0;
    PageMemo zones(defaultTimezone);
    for (const QJsonObject &day : *days) {
        const auto date = JsonFields::text(day, QStringLiteral("day"));
        for (const QJsonObject &part : objectsOrNone(day, QStringLiteral("dayParts"))) {
            for (const QJsonObject &startTime : objectsOrNone(part, QStringLiteral("startTimes"))) {
                const QJsonValue activities = startTime.value(QStringLiteral("activities"));
                if (!activities.isArray())
                    continue;
                const QJsonArray list = activities.toArray();
                count += list.size();
                const auto time = JsonFields::text(startTime, QStringLiteral("time"));
                if (!date || !time || !holdsOnlyObjects(list))
                    continue;
                const QString startText = *date + QLatin1Char(' ') + *time;
                for (const QJsonValueConstRef activity : list) {
                    if (auto session =
                            scheduleSession(activity.toObject(), *date, startText, zones))
                        page.sessions.append(std::move(*session));
                }
            }
        }
    }
    page.activityCount =
        static_cast<int>(std::min<qsizetype>(count, std::numeric_limits<int>::max()));
    return page;
}

QList<Session> VelocourParsingService::parseSchedule(const QByteArray &data,
                                                     const QString &defaultTimezone)
{
    return parseSchedulePage(data, defaultTimezone).sessions;
}

QList<Session> VelocourParsingService::parseReservations(const QByteArray &data,
                                                         const QString &defaultGymTimezone)
{
    QList<Session> sessions;
    const auto root = rootObject(data);
    const auto reservations =
        root ? JsonFields::objectList(*root, QStringLiteral("results")) : std::nullopt;
    if (!reservations)
        return sessions;

    PageMemo zones(defaultGymTimezone);
    for (const QJsonObject &reservation : *reservations) {
        if (auto session = reservationSession(reservation, zones))
            sessions.append(std::move(*session));
    }
    return sessions;
}

int VelocourParsingService::scheduleActivityCount(const QByteArray &data)
{
    const auto root = rootObject(data);
    const auto days =
        root ? JsonFields::objectList(*root, QStringLiteral("results")) : std::nullopt;
    return days ? activityCount(*days) : 0;
}

std::optional<QString> VelocourParsingService::instructorText(const QJsonObject &instructor)
{
    const auto name = JsonFields::text(instructor, QStringLiteral("name"));
    if (!name || name->isEmpty())
        return std::nullopt;
    const QJsonValue substituteFor = instructor.value(QStringLiteral("substituteFor"));
    const auto substitute = substituteFor.isString()
                                ? std::optional<QString>(substituteFor.toString())
                                : JsonFields::text(instructor, QStringLiteral("subFor"));
    if (substitute && !substitute->isEmpty())
        return *name + QStringLiteral(" (sub for ") + *substitute + QStringLiteral(")");
    return name;
}

std::optional<QString> VelocourParsingService::plainText(const std::optional<QString> &html)
{
    if (!html)
        return std::nullopt;
    QString text = withoutTags(*html);
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    text.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    text.replace(QStringLiteral("&rsquo;"), QStringLiteral("'"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    text = text.simplified();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}
