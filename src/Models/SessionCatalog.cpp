/*
 * Groups a club's upcoming sessions by priority key and makes the short texts shown about them.
 * The constructor does all the classifying, dropping sessions that have started or that fit no
 * key. The lookups by key then read those stored lists, so a changed rating or a later time needs
 * a new catalog. chips() and sessions() meet through the label: one lists the labels, the other
 * finds records by building the same label again. The text functions work on the sessions passed
 * to them and take the zone and the current time as arguments where they need them.
 */
#include "Models/SessionCatalog.h"

#include "Models/Club.h"
#include "Platform/IcuDateTime.h"
#include "SessionClassifier/SessionClassifier.h"
#include "SessionClassifier/SessionFamily.h"
#include "SessionClassifier/SessionTitleFormatter.h"
#include "SessionClassifier/SessionType.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {

constexpr double secondsPerDay = 86'400;

// Strictly less, so a stable sort leaves sessions that start together in their given order.
bool startsBefore(const Session &left, const Session &right)
{
    return left.startTimestamp < right.startTimestamp;
}

// Prefers the name of the club the location matches, then a name taken from the location text, and
// uses the fallback only when that is empty.
QString classificationClubName(const Session &session, const QString &fallback)
{
    if (const std::optional<Club> club = Club::matching(session.location))
        return club->name;
    const QString fromLocation = SessionTitleFormatter::clubName(session.location);
    return fromLocation.isEmpty() ? fallback : fromLocation;
}

// Labels in order of first appearance, each with its count.
template<typename Label>
QList<std::pair<Label, int>> countInOrder(const QList<Label> &labels)
{
    // The hash holds each label's place in the list, so one pass counts them all and keeps their
    // order: b, a, b gives (b, 2), (a, 1).
    QList<std::pair<Label, int>> counted;
    QHash<Label, qsizetype> index;
    for (const Label &label : labels) {
        const auto found = index.constFind(label);
        if (found == index.constEnd()) {
            index.insert(label, counted.size());
            counted.append({label, 1});
        } else {
            ++counted[*found].second;
        }
    }
    return counted;
}

QString clock(int hour, int minute)
{
    // Hours 0 and 12 both read 12, and a full hour drops its minutes: 0:05 gives 12:05 and 18:00
    // gives 6.
    const int dialHour = hour % 12 == 0 ? 12 : hour % 12;
    QString text = QString::number(dialHour);
    if (minute != 0)
        text += QStringLiteral(":") + QString::asprintf("%02d", minute);
    return text;
}

QString halfOfDay(int hour)
{
    return hour >= 12 ? QStringLiteral("PM") : QStringLiteral("AM");
}

QString dayText(const QDateTime &instant, const QString &zoneId)
{
    return IcuDateTime::format(instant, QStringLiteral("EEE MMM d"), IcuDateTime::posixLocale,
                               zoneId);
}

bool containsInUserLocale(const QString &text, const QString &part)
{
    const QLocale locale;
    return locale.toLower(text).contains(locale.toLower(part));
}

} // namespace

SessionCatalog::SessionCatalog(int id, const QString &clubName, QString zoneId,
                               const QList<Session> &sessions, bool isWoman, double singlesRating,
                               double doublesRating, const QDateTime &now)
    : clubId(id)
    , timezone(std::move(zoneId))
{
    const qint64 nowMSecs = now.toMSecsSinceEpoch();
    // A schedule repeats a few titles many times; each distinct one is classified once.
    QHash<QString, std::optional<QString>> keyByTitle;
    // Positions rather than records are grouped and sorted: a session is copied once, into place.
    QHash<QString, std::vector<qsizetype>> positionsByKey;
    for (qsizetype position = 0; position < sessions.size(); ++position) {
        const Session &session = sessions.at(position);
        // A session that starts exactly now is already left out.
        if (session.startTimestamp <= nowMSecs)
            continue;
        // Holds everything that varies between sessions in the classifier call below: name,
        // location and category. The separator keeps "ab" with "c" apart from "a" with "bc", and
        // the "c" before the category tells an empty category from none. Anything else of the
        // session passed to the classifier must join this text, or sessions would share a wrong
        // key.
        QString title = session.name + QChar(0x1F) + session.location + QChar(0x1F);
        if (session.category)
            title += QLatin1Char('c') + *session.category;
        auto known = keyByTitle.constFind(title);
        if (known == keyByTitle.cend()) {
            known = keyByTitle.insert(
                title, SessionClassifier::priorityKey(session.name, session.category,
                                                      classificationClubName(session, clubName),
                                                      isWoman, singlesRating, doublesRating));
        }
        // A title without a key is remembered too, so it is not classified again, and its sessions
        // join no list.
        if (*known)
            positionsByKey[**known].push_back(position);
    }
    for (auto entry = positionsByKey.begin(); entry != positionsByKey.end(); ++entry) {
        std::vector<qsizetype> &positions = entry.value();
        // Each list ends up in start order, which chips(), sessions() and specialDescription()
        // pass on in their own results.
        std::stable_sort(positions.begin(), positions.end(), [&](qsizetype left, qsizetype right) {
            return startsBefore(sessions.at(left), sessions.at(right));
        });
        QList<Session> &list = sessionsByKey[entry.key()];
        list.reserve(qsizetype(positions.size()));
        for (const qsizetype position : positions)
            list.append(sessions.at(position));
    }

    QList<QString> descriptions;
    // Runs over the whole schedule, including past sessions and those without a key, so the
    // standard text does not depend on what was kept above.
    for (const Session &session : sessions) {
        if (session.details)
            descriptions.append(*session.details);
    }
    const auto counted = countInOrder(descriptions);
    // The description used most often becomes the standard one. On a tie max_element returns the
    // first, so the description seen earliest wins.
    const auto most =
        std::max_element(counted.cbegin(), counted.cend(), [](const auto &left, const auto &right) {
            return left.second < right.second;
        });
    if (most != counted.cend())
        standardDescription = most->first;
}

QStringList SessionCatalog::locationKeys() const
{
    QStringList keys;
    for (auto it = sessionsByKey.constBegin(); it != sessionsByKey.constEnd(); ++it) {
        if (SessionFamily::isLocationSpecific(it.key()))
            keys.append(it.key());
    }
    return keys;
}

QStringList SessionCatalog::chips(const QString &key) const
{
    QList<QString> labels;
    for (const Session &session : sessionsByKey.value(key))
        labels.append(chipLabel(session));
    auto counted = countInOrder(labels);
    // Most frequent label first; labels with equal counts stay in the order of their earliest
    // session. An unknown key gives an empty list.
    std::stable_sort(counted.begin(), counted.end(), [](const auto &left, const auto &right) {
        return left.second > right.second;
    });
    QStringList result;
    for (const auto &[label, count] : counted)
        result.append(label);
    return result;
}

QList<Session> SessionCatalog::sessions(const QString &key, const QString &chip) const
{
    QList<Session> result;
    for (const Session &session : sessionsByKey.value(key)) {
        if (chipLabel(session) == chip)
            result.append(session);
    }
    return result;
}

std::optional<QString> SessionCatalog::specialDescription(const QString &key) const
{
    for (const Session &session : sessionsByKey.value(key)) {
        // Gives the details of the earliest session that has its own text, not the one most of the
        // schedule repeats.
        if (session.details && session.details != standardDescription)
            return session.details;
    }
    return std::nullopt;
}

bool SessionCatalog::isDuprRated(const QString &key) const
{
    // Such a key settles the answer even with no upcoming sessions; for other keys one session
    // with the word in its name is enough.
    if (key.startsWith(QStringLiteral("mandatory")) || key == QStringLiteral("singleMandatory"))
        return true;
    const QList<Session> list = sessionsByKey.value(key);
    return std::any_of(list.cbegin(), list.cend(), [](const Session &session) {
        return session.name.toLower().contains(QStringLiteral("mandatory"));
    });
}

QString SessionCatalog::chipLabel(const Session &session)
{
    const QString label = SessionTitleFormatter::chipLabel(
        session.name,
        fromRawValue<SessionType>(session.sessionType).value_or(SessionType::unknown));
    // Only a program session with an instructor gets a name added, and only the first instructor
    // is used.
    if (!SessionFamily::isProgram(session.sessionType) || !session.instructors ||
        session.instructors->isEmpty())
        return label;
    const QString instructor = shortName(session.instructors->first());
    return instructor.isEmpty() ? label : label + QStringLiteral(" • ") + instructor;
}

QString SessionCatalog::shortName(const QString &name)
{
    // Without the marker indexOf gives -1, and left(-1) returns the whole name. "First Middle Last
    // (sub for Other)" becomes "First L.", while a single word is returned as it is.
    const QString kept = name.left(name.indexOf(QStringLiteral(" (sub for")));
    const QStringList pieces = kept.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return kept;
    const QString &last = pieces.last();
    // A character outside the basic plane takes two units; cutting after one would leave half a
    // character.
    const qsizetype initialLength = last.at(0).isHighSurrogate() && last.size() > 1 ? 2 : 1;
    return pieces.first() + QLatin1Char(' ') + last.left(initialLength) + QLatin1Char('.');
}

QString SessionCatalog::timeRange(const QDateTime &start, const QDateTime &end,
                                  const QString &zoneId)
{
    const IcuDateTime::Components from = IcuDateTime::components(start, zoneId);
    const IcuDateTime::Components to = IcuDateTime::components(end, zoneId);
    QString text = clock(from.hour, from.minute);
    // The first half of day is shown only when it differs from the second: 18:00 to 19:30 gives
    // "6–7:30 PM", 11:00 to 13:00 gives "11 AM–1 PM".
    if ((from.hour >= 12) != (to.hour >= 12))
        text += QLatin1Char(' ') + halfOfDay(from.hour);
    return text + QChar(0x2013) + clock(to.hour, to.minute) + QLatin1Char(' ') + halfOfDay(to.hour);
}

std::optional<QString> SessionCatalog::scheduleSummary(const QList<Session> &sessions,
                                                       const QString &zoneId, const QDateTime &now)
{
    QList<Session> upcoming;
    for (const Session &session : sessions) {
        if (session.startTimestamp > now.toMSecsSinceEpoch())
            upcoming.append(session);
    }
    if (upcoming.isEmpty())
        return std::nullopt;
    // The sort is needed below, where first() serves as the next session and first() and last() as
    // the ends of the span.
    std::stable_sort(upcoming.begin(), upcoming.end(), startsBefore);

    struct Slot
    {
        int weekday;
        QString range;
        QString weekdaySymbol;
        int count = 0;
    };
    QMap<QString, Slot> slots;
    for (const Session &session : std::as_const(upcoming)) {
        const int weekday = IcuDateTime::components(session.startDate(), zoneId).weekday;
        const QString range = timeRange(session.startDate(), session.endDate(), zoneId);
        Slot &slot = slots[QString::number(weekday) + QLatin1Char('|') + range];
        // A count of 0 means operator[] has just made the slot, so its fields are filled in once
        // and later sessions only add to the count.
        if (slot.count == 0) {
            slot = {
                weekday, range,
                IcuDateTime::format(session.startDate(), QStringLiteral("EEE"), QString(), zoneId)};
        }
        ++slot.count;
    }

    QList<Slot> frequent;
    for (const Slot &slot : std::as_const(slots)) {
        // A weekday and time range counts as regular once it holds at least three upcoming
        // sessions.
        if (slot.count >= 3)
            frequent.append(slot);
    }
    // Weekday comes first, so days that share a range are joined in weekday order below.
    std::sort(frequent.begin(), frequent.end(), [](const Slot &left, const Slot &right) {
        return std::tie(left.weekday, left.range) < std::tie(right.weekday, right.range);
    });

    // With no regular slot, the text names the next session instead.
    if (frequent.isEmpty()) {
        const Session &next = upcoming.first();
        return QStringLiteral("Next: ") + dayText(next.startDate(), zoneId) + QStringLiteral(", ") +
               timeRange(next.startDate(), next.endDate(), zoneId);
    }
    // One or two regular slots are spelled out, and days with the same range share it: "Usually
    // Tue & Thu 6–7:30 PM". Different ranges are parted by a dot, in the text order of the ranges.
    if (frequent.size() <= 2) {
        QMap<QString, QStringList> daysByRange;
        for (const Slot &slot : std::as_const(frequent))
            daysByRange[slot.range].append(slot.weekdaySymbol);
        QStringList groups;
        for (auto it = daysByRange.constBegin(); it != daysByRange.constEnd(); ++it)
            groups.append(it.value().join(QStringLiteral(" & ")) + QLatin1Char(' ') + it.key());
        return QStringLiteral("Usually ") + groups.join(QStringLiteral(" · "));
    }
    // Rounded to whole days because a clock change can make the span an hour short or long, such
    // as 20.96 days for 21.
    const double spanDays = std::round(
        static_cast<double>(upcoming.last().startTimestamp - upcoming.first().startTimestamp) /
        1000.0 / secondsPerDay);
    // Adding 1 counts both the first and the last day. Twelve sessions spanning 20 days give 21 /
    // 7 = 3 weeks, so "About 4 a week"; a span of 21 days already makes 4 weeks.
    const double weeks = std::max(1.0, std::ceil((spanDays + 1) / 7));
    // Nine sessions over 20 weeks round to 0, which the lower limit lifts to 1.
    const double perWeek = std::max(1.0, std::round(static_cast<double>(upcoming.size()) / weeks));
    return QStringLiteral("About ") + QString::number(static_cast<qint64>(perWeek)) +
           QStringLiteral(" a week");
}

QString SessionCatalog::money(double amount)
{
    // Whole amounts drop the cents, so 25 gives "$25" and 12.5 gives "$12.50". The limit keeps the
    // cast within the range of qint64.
    if (std::trunc(amount) == amount && std::abs(amount) < 9.0e15)
        return QStringLiteral("$") + QString::number(static_cast<qint64>(amount));
    return QString::asprintf("$%.2f", amount);
}

std::optional<QString> SessionCatalog::priceText(const QList<Session> &sessions)
{
    std::set<double> prices;
    bool anyPaid = false;
    for (const Session &session : sessions) {
        if (session.price)
            prices.insert(*session.price);
        anyPaid = anyPaid || session.isPaid.value_or(false);
    }
    // Without a single price, a session marked as paid still gives a bare "$"; otherwise there is
    // no text. Once some price is known, sessions without one do not affect the range.
    if (prices.empty())
        return anyPaid ? std::optional<QString>(QStringLiteral("$")) : std::nullopt;
    // The set is sorted, so its ends are the lowest and highest price.
    const double lowest = *prices.begin();
    const double highest = *prices.rbegin();
    if (lowest == highest)
        return money(lowest);
    return money(lowest) + QChar(0x2013) + money(highest);
}

QString SessionCatalog::availabilityText(const Session &session, const QString &zoneId,
                                         const QDateTime &now)
{
    // The member's own state comes before opening times and counts. This test must precede the
    // next one, since "cancel waitlist" also contains "cancel".
    if (containsInUserLocale(session.cta, QStringLiteral("cancel waitlist")))
        return QStringLiteral("On waitlist");
    if (containsInUserLocale(session.cta, QStringLiteral("cancel")))
        return QStringLiteral("✅ Booked");
    if (const std::optional<QDateTime> opens = session.bookingOpensDate(); opens && *opens > now) {
        return QStringLiteral("Opens ") + IcuDateTime::format(*opens,
                                                              QStringLiteral("MMM d 'at' h:mm a"),
                                                              IcuDateTime::posixLocale, zoneId);
    }
    // The first count present wins, even when it is 0; a later one is read only if the earlier
    // ones are absent.
    const std::optional<int> open =
        session.registrationRemainingSpots  ? session.registrationRemainingSpots
        : session.reservationRemainingSpots ? session.reservationRemainingSpots
                                            : session.spotsRemaining;
    // A count of 0 falls through to the waitlist. With a registration total, 3 of 12 reads "3/12
    // open spots"; without one, a single spot reads "1 open spot".
    if (open && *open > 0) {
        if (session.registrationTotalSpots) {
            return QString::number(*open) + QLatin1Char('/') +
                   QString::number(*session.registrationTotalSpots) + QStringLiteral(" open spots");
        }
        return QString::number(*open) + QStringLiteral(" open spot") +
               (*open == 1 ? QString() : QStringLiteral("s"));
    }
    const std::optional<int> waitlisted =
        session.registrationTotalWaitlisted  ? session.registrationTotalWaitlisted
        : session.reservationTotalWaitlisted ? session.reservationTotalWaitlisted
                                             : session.waitlistCount;
    // A present count of 0 is shown too, as "0 waitlisted".
    if (waitlisted)
        return QString::number(*waitlisted) + QStringLiteral(" waitlisted");
    // Reached only when no spots are known to be open and no waitlist count is present, so the
    // button text decides.
    if (session.cta == QStringLiteral("Waitlist") || session.cta == QStringLiteral("Full"))
        return session.cta;
    return QStringLiteral("Open");
}
