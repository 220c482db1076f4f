/*
 * Sessions are kept or dropped here, and the kept ones are returned as copies. The filtering calls
 * build an Eligibility on the stack, which reads the member's settings once and remembers club
 * name, enabled keys and time zone per location text. A session first gets its priority key, then
 * its local start is held against the weekly schedule where the call asks for that. The key
 * replaces sessionType on the copy, and the later steps, program removal and conflict resolution,
 * read it from there, so keying has to come first.
 */
#include "Services/Sync/SessionFilterService.h"

#include "Models/Club.h"
#include "Platform/IcuDateTime.h"
#include "SessionClassifier/ConflictResolver.h"
#include "SessionClassifier/SessionClassifier.h"
#include "SessionClassifier/SessionFamily.h"
#include "SessionClassifier/SessionTitleFormatter.h"
#include "Stores/BotConfigValues.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <optional>

namespace {

constexpr qint64 secondsPerDay = 86'400;
// 1 January 1970 was a Thursday: weekday 5 counting Sunday as 1.
constexpr int epochWeekday = 5;

// The items are dereferenced unchecked, so the list must hold no null pointers. Disabled items
// leave no trace, and a key listed twice counts once.
QSet<QString> enabledKeys(const SessionFilterService::PriorityList &items)
{
    QSet<QString> keys;
    for (const auto &item : items) {
        if (item->enabled())
            keys.insert(item->key());
    }
    return keys;
}

// Accepts ASCII digits only, so a sign or a space gives nothing. Empty text would give 0 and long
// text could overflow; minutesOfDay passes one or two characters.
std::optional<int> wholeNumber(QStringView digits)
{
    int value = 0;
    for (const QChar digit : digits) {
        if (digit < u'0' || digit > u'9')
            return std::nullopt;
        value = value * 10 + (digit.unicode() - u'0');
    }
    return value;
}

// "H:MM" or "HH:MM", as the weekly schedule stores its times; read for every session filtered,
// so by hand.
std::optional<int> minutesOfDay(QStringView text)
{
    const qsizetype colon = text.indexOf(u':');
    // One or two characters before the colon and exactly two after it: "9:05" has its colon at 1
    // and size 4, and becomes 9 * 60 + 5 = 545, while "9:5" is refused.
    if (colon < 1 || colon > 2 || text.size() != colon + 3)
        return std::nullopt;
    const std::optional<int> hour = wholeNumber(text.first(colon));
    const std::optional<int> minute = wholeNumber(text.sliced(colon + 1));
    if (!hour || !minute || *hour > 23 || *minute > 59)
        return std::nullopt;
    return *hour * 60 + *minute;
}

// C++ division rounds toward zero, which would put moments before 1970 on the wrong day: -3600 /
// 86400 is 0, but the day wanted is -1. The divisor must not be 0.
qint64 floorDivide(qint64 value, qint64 divisor)
{
    const qint64 quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

} // namespace

// What one filtering call works out once per location and keeps for the rest of the call, so
// that thousands of sessions at a dozen clubs cost a dozen club look-ups.
class SessionFilterService::Eligibility
{
public:
    explicit Eligibility(const BotConfigValues &config)
        : m_config(config)
        , m_doubles(rating(config.duprDoubles))
        , m_singles(rating(config.duprSingles))
        , m_homeKeys(enabledKeys(config.priorityItems))
        , m_homeClubName(homeClubName(config))
        , m_homeTimezone(IcuDateTime::isValidZone(config.homeTimezone) ? config.homeTimezone
                                                                       : fallbackTimezone)
    {}

    // The copy with its priority key, or nothing when the session does not suit the member.
    std::optional<Session> keyed(const Session &session)
    {
        const std::optional<QString> key = priorityKey(session);
        if (!key)
            return std::nullopt;
        // The caller's session stays untouched. From here on sessionType holds the key, which
        // bookable and resolveConflicts rely on.
        Session copy = session;
        copy.sessionType = *key;
        return copy;
    }

    bool isWithinSchedule(const Session &session)
    {
        return SessionFilterService::isWithinSchedule(session, m_config.weekdaySchedule,
                                                      location(session.location).timezone);
    }

private:
    struct Location
    {
        QString clubName;
        QSet<QString> enabledKeys;
        QString timezone;
    };

    std::optional<QString> priorityKey(const Session &session)
    {
        const Location &place = location(session.location);
        const std::optional<QString> key = SessionClassifier::priorityKey(
            session.name, session.category, place.clubName, m_config.isWoman, m_singles, m_doubles);
        if (key && !SessionClassifier::isEnabled(*key, place.enabledKeys))
            return std::nullopt;
        return key;
    }

    // The reference points into the hash, and a later insert may move its entries, so use it
    // before asking for another location.
    const Location &location(const QString &text)
    {
        const auto found = m_locations.constFind(text);
        if (found != m_locations.cend())
            return *found;
        return *m_locations.insert(text, describe(text));
    }

    // An unknown location may still yield a club name from its own text, but it takes the home
    // keys and the home zone. The home club name is the last resort.
    Location describe(const QString &text) const
    {
        const std::optional<Club> club = Club::matching(text);
        Location place;
        if (club)
            place.clubName = club->name;
        else if (const QString written = SessionTitleFormatter::clubName(text); !written.isEmpty())
            place.clubName = written;
        else
            place.clubName = m_homeClubName;
        place.enabledKeys = club ? clubKeys(club->id) : m_homeKeys;
        place.timezone =
            club && IcuDateTime::isValidZone(club->timezone) ? club->timezone : m_homeTimezone;
        return place;
    }

    // A club has its own keys only if it is among the other clubs, is marked for separate
    // priorities and has a list; failing one of these, the home keys apply.
    QSet<QString> clubKeys(int clubId) const
    {
        const auto &lists = m_config.otherClubPriorityItems;
        if (m_config.otherClubIds.contains(clubId) &&
            m_config.otherClubUseSeparatePriorities.contains(clubId) && lists.contains(clubId))
            return enabledKeys(lists.value(clubId));
        return m_homeKeys;
    }

    // Held by reference: the configuration must outlive this object, which it does as long as the
    // object stays local to one filtering call.
    const BotConfigValues &m_config;
    const double m_doubles;
    const double m_singles;
    const QSet<QString> m_homeKeys;
    const QString m_homeClubName;
    const QString m_homeTimezone;
    QHash<QString, Location> m_locations;
};

QList<Session> SessionFilterService::filterSessions(const QList<Session> &sessions,
                                                    const BotConfigValues &config,
                                                    const QDateTime &now)
{
    Eligibility eligibility(config);
    const qint64 nowMilliseconds = now.toMSecsSinceEpoch();
    QList<Session> kept;
    for (const Session &session : sessions) {
        if (session.startTimestamp <= nowMilliseconds)
            continue;
        std::optional<Session> copy = eligibility.keyed(session);
        if (copy && eligibility.isWithinSchedule(*copy))
            kept.append(std::move(*copy));
    }
    if (!config.autoResolveConflicts)
        return kept;

    // Booked sessions go round the resolver, so it cannot drop them; the open ones compete only
    // among themselves.
    QList<Session> booked;
    QList<Session> open;
    for (Session &session : kept)
        (session.booked ? booked : open).append(std::move(session));
    QList<Session> result = booked + resolveConflicts(open, config.priorityItems);
    // Joining the two lists broke the time order. The stable sort leaves a booked session ahead of
    // an open one with the same start.
    std::stable_sort(result.begin(), result.end(), [](const Session &left, const Session &right) {
        return left.startTimestamp < right.startTimestamp;
    });
    return result;
}

QList<Session> SessionFilterService::filterSessionsIgnoringSchedule(const QList<Session> &sessions,
                                                                    const BotConfigValues &config,
                                                                    const QDateTime &now)
{
    Eligibility eligibility(config);
    const qint64 nowMilliseconds = now.toMSecsSinceEpoch();
    QList<Session> kept;
    for (const Session &session : sessions) {
        if (session.startTimestamp <= nowMilliseconds)
            continue;
        if (std::optional<Session> copy = eligibility.keyed(session))
            kept.append(std::move(*copy));
    }
    return kept;
}

QList<Session> SessionFilterService::missedPool(const QList<Session> &sessions,
                                                const BotConfigValues &config)
{
    Eligibility eligibility(config);
    const bool respectSchedule = config.bookMissedRespectSchedule;
    QList<Session> kept;
    for (const Session &session : sessions) {
        std::optional<Session> copy = eligibility.keyed(session);
        if (copy && (!respectSchedule || eligibility.isWithinSchedule(*copy)))
            kept.append(std::move(*copy));
    }
    // Runs on the keyed copies, since the program test reads sessionType.
    return bookable(kept);
}

QList<Session> SessionFilterService::bookable(const QList<Session> &sessions)
{
    QList<Session> kept;
    for (const Session &session : sessions) {
        if (!SessionFamily::isProgram(session.sessionType))
            kept.append(session);
    }
    return kept;
}

bool SessionFilterService::isWithinSchedule(const Session &session, const Schedule &schedule,
                                            const QString &zoneId)
{
    const QDateTime start = session.startDate();
    // The offset is the one in force at the session's start, so daylight saving is accounted for.
    // Example: 1000 s after the epoch at -18000 s gives -17000, which is day -1 and 19:16 local
    // time.
    const qint64 localSeconds =
        start.toSecsSinceEpoch() + IcuDateTime::utcOffsetSeconds(start, zoneId);
    const qint64 day = floorDivide(localSeconds, secondsPerDay);
    // The remainder can be negative before 1970, hence the added 7. Day 0 gives 4 + 1 = 5,
    // Thursday; day -5 gives -1, then 6, then 7, Saturday. The index below therefore needs
    // weekdayOrder to begin with Sunday.
    const int weekday = static_cast<int>((day + epochWeekday - 1) % 7 + 7) % 7 + 1;
    const auto entry = schedule.constFind(DayScheduleEntry::weekdayOrder().at(weekday - 1));
    if (entry == schedule.cend() || !entry->enabled)
        return false;
    const std::optional<int> from = minutesOfDay(entry->startTime);
    const std::optional<int> to = minutesOfDay(entry->endTime);
    // An enabled day whose times cannot be read lets the whole day through.
    if (!from || !to)
        return true;
    const int minutes = static_cast<int>((localSeconds - day * secondsPerDay) / 60);
    // Both ends are included and seconds are dropped, so with an end of 21:00 a start at 21:00:59
    // still fits. The session's own end is not looked at.
    return *from <= minutes && minutes <= *to;
}

QList<Session> SessionFilterService::resolveConflicts(const QList<Session> &sessions,
                                                      const PriorityList &priorityItems)
{
    QStringList order;
    for (const auto &item : priorityItems) {
        if (item->enabled())
            order.append(item->key());
    }
    QList<ScheduledSession> scheduled;
    scheduled.reserve(sessions.size());
    for (const Session &session : sessions) {
        scheduled.append({session.sessionType,
                          QDateTime::fromSecsSinceEpoch(session.startTimestamp / 1000, Qt::UTC),
                          QDateTime::fromSecsSinceEpoch(session.endTimestamp / 1000, Qt::UTC)});
    }
    // The resolver returns plain type and time entries, so each is traced back to a session by
    // start and type. The flags keep two identical entries from yielding the same session twice.
    QList<bool> used(sessions.size(), false);
    QList<Session> result;
    for (const ScheduledSession &kept : ConflictResolver::resolve(scheduled, order)) {
        for (qsizetype index = 0; index < sessions.size(); ++index) {
            if (!used[index] && scheduled[index].startDate == kept.startDate &&
                scheduled[index].type == kept.type) {
                used[index] = true;
                result.append(sessions[index]);
                break;
            }
        }
    }
    return result;
}

// The location must match a known club's in full, apart from case; otherwise the location text
// itself serves as the name.
QString SessionFilterService::homeClubName(const BotConfigValues &config)
{
    const QString &location = config.homeLocation;
    for (const Club &club : Club::known()) {
        if (club.location.compare(location, Qt::CaseInsensitive) == 0)
            return club.name;
    }
    return location;
}

double SessionFilterService::rating(const QString &text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    return ok ? value : 0;
}
