/*
 * Builds a repeatable timetable for a list of clubs and answers lookups in it. For each club a
 * seeded weekly plan assigns offers to fixed time slots, each day of the plan is turned into
 * sorted entries, and each entry becomes a session whose variable details come from a hash of its
 * id. All sessions lie in one list, grouped by club and ordered by start, with an index from id to
 * position beside it. Whatever changes the list must rebuild that index, and lookups hand out
 * pointers into the list, so adding a session makes earlier pointers unusable.
 */
#include "DemoSchedule.h"

#include "Platform/IcuDateTime.h"

#include <QJsonDocument>
#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <numeric>

namespace {

using Completion = DemoSession::Completion;

// One row of the offer tables. The texts are plain C strings so that the tables can be constexpr;
// textsOf turns them into Qt strings and JSON once.
struct Offer
{
    const char *name;
    const char *category;
    int capacity;
    int minutes;
    Completion completion;
    double cost;
    const char *attributes; // custom attributes as JSON text
};

// Every kind of title the session rules read: DUPR ranges, NR ceilings, level words, women's,
// men's, mixed, singles, drills, club-only programs, and plain titles whose level comes only from
// the event's attributes.
constexpr std::array openPlayOffers{
    Offer{"Pickleball Open Play", "Pickleball", 16, 120, Completion::Immediate, 0,
          R"({"attribute text": "3.0-3.5 DUPR"})"},
    Offer{
        "Pickleball Open Play", "Pickleball", 16, 120, Completion::Immediate, 0,
        R"({"attribute text": "Intermediate", "min doubles dupr": "3.0", "max doubles dupr": 3.5})"},
    Offer{"Pickleball Open Play", "Pickleball", 16, 120, Completion::Immediate, 0,
          R"({"attribute text": "All Levels"})"},
    Offer{"Pickleball Open Play", "Pickleball", 8, 90, Completion::Immediate, 0,
          R"({"min singles dupr": "4.0"})"},
    Offer{"DUPR Open Play 3.0-3.5", "Pickleball", 16, 120, Completion::Immediate, 0, "{}"},
    Offer{"Mandatory DUPR Open Play 3.5-4.0", "Pickleball", 16, 120, Completion::Immediate, 0,
          R"({"min doubles dupr": "3.5", "max doubles dupr": "4.0"})"},
    Offer{"Open Play 2.5 \u2013 3.0", "Pickleball", 16, 120, Completion::Immediate, 0, "{}"},
    Offer{"Open Play 4.0+", "Pickleball", 16, 120, Completion::Immediate, 0, "{}"},
    Offer{"Open Play NR-3.0", "Pickleball", 16, 120, Completion::Immediate, 0, "{}"},
    Offer{"Not Rated - 2.99 Open Play", "Pickleball", 16, 120, Completion::Immediate, 0, "{}"},
    Offer{"Open Play 3.5", "Pickleball", 16, 120, Completion::Immediate, 0, "{}"},
    Offer{"Intermediate Open Play", "Pickleball", 16, 120, Completion::Immediate, 0, "{}"},
    Offer{"Advanced Open Play", "Pickleball", 16, 120, Completion::Immediate, 0, "{}"},
    Offer{"Beginner Open Play", "Pickleball", 16, 120, Completion::Immediate, 0, "{}"},
    Offer{"Adv. Intermediate Play", "Pickleball", 16, 120, Completion::Immediate, 0, "{}"},
    Offer{"Pickleball Open Play All Levels", "Pickleball", 20, 120, Completion::Immediate, 0, "{}"},
    Offer{"Women's Open Play 3.0-3.5", "Pickleball", 16, 120, Completion::Immediate, 0, "{}"},
    Offer{"Ladies Day 3.5+", "Pickleball", 16, 120, Completion::Immediate, 0, "{}"},
    Offer{"Men's Open Play 3.5+", "Pickleball", 16, 120, Completion::Immediate, 0, "{}"},
    Offer{"Mixed Doubles 3.5-4.0", "Pickleball", 16, 120, Completion::Immediate, 0, "{}"},
    Offer{"Singles Open Play 3.5+", "Pickleball", 8, 90, Completion::Immediate, 0, "{}"},
    Offer{"Mandatory DUPR Singles 3.0-4.0", "Pickleball", 8, 90, Completion::Immediate, 0, "{}"},
    Offer{"BYOP Drill 3.0-3.5", "Pickleball", 12, 90, Completion::Agreement, 0, "{}"},
    Offer{"Advanced Beginner Drill", "Pickleball", 12, 90, Completion::AgreementText, 0, "{}"},
    Offer{"Sunrise Social Play 3.0+", "Pickleball", 16, 120, Completion::Immediate, 0, "{}"},
    Offer{"Ladder League - Round Robin 3.5-4.0", "Pickleball", 16, 120, Completion::Agreement, 0,
          "{}"},
    Offer{"Open Play (Club Submit) 3.0-3.5", "Pickleball", 16, 120, Completion::Immediate, 0, "{}"},
};

// Clinics, lessons and introductions: the programs of the rules.
constexpr std::array clinicOffers{
    Offer{"Pickleball Clinic: Dinking 101 (3.0-3.5)", "Clinic", 8, 60, Completion::PaymentUpFront,
          25, "{}"},
    Offer{"Pickleball Clinic: Third Shot Drop", "Clinic", 8, 60, Completion::Agreement, 0,
          R"({"attribute text": "Intermediate"})"},
    Offer{"Intro to Pickleball", "Lessons", 10, 60, Completion::Agreement, 0,
          R"({"attribute text": "Beginner"})"},
    Offer{"Pickleball Clinic, Advanced", "Clinic", 8, 60, Completion::PaymentUpFront, 35, "{}"},
    Offer{"DUPR Range: 3.0-3.5 Round Robin", "Lessons", 12, 90, Completion::PaymentUpFront, 15,
          "{}"},
    Offer{"Serve and Return Workshop 3.5+", "Clinic", 8, 60, Completion::Immediate, 0, "{}"},
};

// A start in club-local time on the 24-hour clock. The court number shows up only in the location
// of open play; clinics are placed on the "Teaching Court" whatever their number.
struct Slot
{
    int hour;
    int minute;
    int court;
};

// Ten slots per weekday against nine per weekend day. These sizes determine where each day begins
// in the weekly plan, so a slot added here shifts the offers of the days after it.
constexpr std::array weekdayOpenPlay{
    Slot{6, 30, 1}, Slot{8, 0, 2},   Slot{9, 30, 1}, Slot{11, 0, 3}, Slot{12, 30, 2},
    Slot{16, 0, 1}, Slot{17, 30, 2}, Slot{19, 0, 3}, Slot{19, 0, 4}, Slot{20, 30, 1}};
constexpr std::array weekendOpenPlay{Slot{7, 0, 1},   Slot{8, 30, 2},  Slot{10, 0, 3},
                                     Slot{10, 0, 4},  Slot{11, 30, 1}, Slot{13, 0, 2},
                                     Slot{14, 30, 3}, Slot{16, 0, 1},  Slot{17, 30, 2}};
constexpr std::array weekdayClinics{Slot{12, 0, 6}};
constexpr std::array weekendClinics{Slot{9, 0, 6}, Slot{15, 0, 6}};

constexpr std::array coaches{"Avery Lindqvist", "Marisol Tandy", "Devon Achterberg",
                             "Priya Castellane", "Jonah Whitcombe"};

constexpr std::array openPlayDescriptions{
    "<p>Rotating partners on every court.&nbsp;Paddles at the front desk.</p>",
    "<p>Keep games to 11 &amp; rotate off after each game.</p>",
    "<div><strong>Please</strong> check in at the desk.<br/>Court shoes required.</div>",
};
constexpr auto clinicDescription =
    "<p>Coach&#39;s drills at the kitchen line, then live play.</p>\n<p>&nbsp;</p>";

// Also the number of people waiting at a session planned as full, which leaves neither a place nor
// a waitlist spot there.
constexpr int waitlistCapacity = 8;

// FNV-1a: a hash that is the same on every run and every machine.
quint32 stableHash(const QString &text, quint32 seed)
{
    // The seed changes the starting value, so the same id gets other details under another seed.
    // The multiplication below wraps at 32 bits, which is well defined for unsigned numbers.
    quint32 hash = 2166136261u ^ seed;
    for (const char byte : text.toUtf8()) {
        // Whether char is signed depends on the platform; without the cast, bytes above 127 could
        // be sign-extended and give another hash.
        hash ^= static_cast<quint8>(byte);
        hash *= 16777619u;
    }
    return hash;
}

// The texts of each offer, made once and shared by its sessions.
struct OfferTexts
{
    QString name;
    QString category;
    QJsonObject attributes;
};

// Keeps the order of the table, so one index finds both an offer and its texts. Attributes that do
// not parse would become an empty object without any notice.
template<std::size_t N>
QList<OfferTexts> textsOf(const std::array<Offer, N> &offers)
{
    QList<OfferTexts> list;
    for (const Offer &offer : offers) {
        list.append({QString::fromUtf8(offer.name), QString::fromUtf8(offer.category),
                     QJsonDocument::fromJson(QByteArray(offer.attributes)).object()});
    }
    return list;
}

QString twoDigits(int number)
{
    return (number < 10 ? QStringLiteral("0") : QString()) + QString::number(number);
}

// "7:00 AM", as the schedule writes its start times.
QString clockTime(int hour, int minute)
{
    // Hours 0 and 12 both have remainder 0 and must read 12: 0:00 is "12:00 AM", 12:30 is "12:30
    // PM" and 17:30 is "5:30 PM".
    const int twelveHour = hour % 12 == 0 ? 12 : hour % 12;
    return QString::number(twelveHour) + QLatin1Char(':') + twoDigits(minute) +
           (hour < 12 ? QStringLiteral(" AM") : QStringLiteral(" PM"));
}

// Deals out offer indices in whole shuffled rounds, so no offer comes up again before the others
// of its round had their turn. With 27 open play offers and 68 slots a week, three rounds give 81
// entries; the surplus is never reached, and each offer still appears at least twice a week.
template<std::size_t N>
QList<int> weeklyOrder(std::size_t slotsPerWeek, QRandomGenerator &random)
{
    QList<int> order;
    while (static_cast<std::size_t>(order.size()) < slotsPerWeek) {
        QList<int> round(N);
        std::iota(round.begin(), round.end(), 0);
        std::shuffle(round.begin(), round.end(), random);
        order.append(round);
    }
    return order;
}

// Clinics have one instructor, who stands in for another when the hash divides by 4. Open play has
// none unless the hash divides by 5, and then names the replaced coach under "subFor" instead of
// "substituteFor", so readers must know both keys.
QJsonArray instructorsFor(bool isClinic, quint32 hash)
{
    const auto coach = [&](quint32 step) {
        // Dividing by 7 first loosens the choice of coach from the remainders tested below.
        // Neighbouring steps give different coaches: hash 28 gives index 4 for step 0 and wraps to
        // index 0 for step 1.
        return QString::fromUtf8(coaches[(hash / 7 + step) % coaches.size()]);
    };
    if (isClinic) {
        QJsonObject instructor{{QStringLiteral("name"), coach(0)}};
        if (hash % 4 == 0) {
            instructor.insert(QStringLiteral("substituteFor"), coach(1));
        }
        return {instructor};
    }
    if (hash % 5 == 0) {
        return {
            QJsonObject{{QStringLiteral("name"), coach(2)}, {QStringLiteral("subFor"), coach(3)}}};
    }
    return {};
}

} // namespace

QList<Club> DemoSchedule::demoClubs()
{
    // Picked from the table so that every US time zone, Eastern to Hawaii, is served and some of
    // the clubs have a location label that differs from their name.
    static const QList<int> ids{914, 2275, 1960, 861, 884, 268, 439, 1681, 1544, 1935, 615, 982};
    QList<Club> clubs;
    for (const int id : ids) {
        // An id the club table does not know is left out, so the result can be shorter than the
        // list of ids.
        if (const auto club = Club::known(id)) {
            clubs.append(*club);
        }
    }
    return clubs;
}

DemoSchedule::DemoSchedule(QList<Club> clubs, const QDateTime &now, quint32 seed)
    : m_clubs(std::move(clubs))
{
    // An upper bound for reserving memory: 10 + 1 on a weekday and 9 + 2 on a weekend day, so 11
    // either way.
    const qsizetype mostPerDay = std::max(weekdayOpenPlay.size() + weekdayClinics.size(),
                                          weekendOpenPlay.size() + weekendClinics.size());
    m_sessions.reserve(m_clubs.size() * days * mostPerDay);
    for (const Club &club : std::as_const(m_clubs)) {
        generate(club, now, seed);
    }
    // Generating only appends, so indexing once at the end is enough.
    reindex();
}

// Maps ids to positions rather than addresses, since the list may move its elements as it grows.
// An insertion shifts every position behind it, so the whole index is made anew.
void DemoSchedule::reindex()
{
    m_index.clear();
    for (qsizetype i = 0; i < m_sessions.size(); ++i) {
        m_index.insert(m_sessions.at(i).id, i);
    }
}

// Adds a session at the first club, so the list of clubs must not be empty. The insertion can move
// the stored sessions: references and pointers handed out earlier, including the one returned
// here, must not be used after the next call.
const DemoSession &DemoSchedule::addHomeSession(const Extra &extra)
{
    const Club &club = m_clubs.first();
    // Works backwards from the wanted opening of booking: the start lies exactly one booking
    // window later, so booking opens at extra.opensAt.
    const QDateTime start = extra.opensAt.toUTC().addSecs(DemoSession::bookingWindowSeconds);
    const auto local = [&](const QString &pattern) {
        return IcuDateTime::format(start, pattern, IcuDateTime::posixLocale, club.timezone);
    };
    DemoSession session;
    // The "-X" keeps these ids apart from generated ones, which end in two digits. The counter
    // runs on across days, so two extra sessions on one day differ as well.
    session.id = QString::number(club.id) + QLatin1Char('-') + local(QStringLiteral("yyyyMMdd")) +
                 QStringLiteral("-X") + QString::number(++m_extraCount);
    session.club = club;
    session.interest = openPlayInterest;
    session.name = extra.name;
    session.category = QStringLiteral("Pickleball");
    session.location = QStringLiteral("Court 9, ") + club.location;
    session.start = start;
    session.end = start.addSecs(qint64{extra.minutes} * 60);
    // Taken in the club's time zone, because the UTC day can already be the next one. It must have
    // the same form as the generated days, which sessions() compares as text.
    session.day = local(QStringLiteral("yyyy-MM-dd"));
    session.time = local(QStringLiteral("h:mm a"));
    session.hour = local(QStringLiteral("H")).toInt();
    session.capacity = extra.capacity;
    session.registered = extra.registered;
    session.waitlisted = extra.waitlisted;
    session.waitlistCapacity = waitlistCapacity;
    session.canceled = extra.canceled;
    session.description = QString::fromUtf8(openPlayDescriptions[0]);
    session.customAttributes = extra.customAttributes;
    // By club, then by start, as generated.
    const auto position =
        std::find_if(m_sessions.cbegin(), m_sessions.cend(), [&](const DemoSession &other) {
            return other.club.id == club.id && other.start > start;
        });
    // Needed when no session of the club starts later: the new one then goes right behind the
    // club's last. Sessions with an equal start stay ahead of it, since the search above asks for
    // a strictly later one.
    const auto lastOfClub =
        std::find_if(m_sessions.crbegin(), m_sessions.crend(),
                     [&](const DemoSession &other) { return other.club.id == club.id; });
    // The distance from a reverse iterator to crend() is the index just behind its element: with
    // ten sessions and the club's last at index 4, it is 5. If the club has no session, it is 0,
    // the right place for the first club.
    const qsizetype index = position != m_sessions.cend() ? position - m_sessions.cbegin()
                                                          : m_sessions.crend() - lastOfClub;
    m_sessions.insert(index, session);
    reindex();
    return m_sessions.at(index);
}

// One slot of a day with its offer chosen, before it has a date or an id. The pointers lead to
// constant tables and function-local statics, so they stay valid after planDay returns.
struct DemoSchedule::Planned
{
    int hour;
    int minute;
    int court;
    const Offer *offer;
    const OfferTexts *texts;
    bool isClinic;
    Fill fill;
};

// Joins the slots of a date with the offers that the weekly plan holds for that weekday. The plan
// has no week number, so a weekday brings the same offers every week; only the full and waitlist
// slots move with the date.
QList<DemoSchedule::Planned> DemoSchedule::planDay(QDate date, const WeeklyPlan &plan)
{
    static const QList<OfferTexts> openPlayTexts = textsOf(openPlayOffers);
    static const QList<OfferTexts> clinicTexts = textsOf(clinicOffers);

    const bool weekend = date.dayOfWeek() >= 6;
    const int weekday = date.dayOfWeek() - 1; // Monday 0
    const auto openSlots = weekend ? QList<Slot>(weekendOpenPlay.begin(), weekendOpenPlay.end())
                                   : QList<Slot>(weekdayOpenPlay.begin(), weekdayOpenPlay.end());
    const auto clinicSlots = weekend ? QList<Slot>(weekendClinics.begin(), weekendClinics.end())
                                     : QList<Slot>(weekdayClinics.begin(), weekdayClinics.end());
    // Where the day's slots begin in the weekly plan.
    const auto firstOfDay = [&](qsizetype perWeekday, qsizetype perWeekendDay) {
        // Counts the slots of the days before this one. For open play Tuesday begins at 10,
        // Saturday at 5 * 10 = 50 and Sunday at 50 + 9 = 59, whose last slot is 67, the end of the
        // 68 planned.
        return std::min(weekday, 5) * perWeekday + std::max(weekday - 5, 0) * perWeekendDay;
    };
    const qsizetype openBase = firstOfDay(weekdayOpenPlay.size(), weekendOpenPlay.size());
    const qsizetype clinicBase = firstOfDay(weekdayClinics.size(), weekendClinics.size());
    // One full session and one with a waitlist on every day whose booking is open.
    const qsizetype fullSlot = date.toJulianDay() % openSlots.size();
    // The slot after the full one, wrapping round: if slot 9 of a weekday is full, slot 0 has the
    // waitlist. With more than one slot a day the two never coincide.
    const qsizetype waitlistSlot = (fullSlot + 1) % openSlots.size();

    QList<Planned> planned;
    for (qsizetype i = 0; i < openSlots.size(); ++i) {
        const Slot slot = openSlots.at(i);
        const int offer = plan.openPlay.at(openBase + i);
        const Fill fill = i == fullSlot       ? Fill::Full
                          : i == waitlistSlot ? Fill::Waitlist
                                              : Fill::Partly;
        planned.append({slot.hour, slot.minute, slot.court, &openPlayOffers.at(offer),
                        &openPlayTexts.at(offer), false, fill});
    }
    for (qsizetype i = 0; i < clinicSlots.size(); ++i) {
        const Slot slot = clinicSlots.at(i);
        const int offer = plan.clinics.at(clinicBase + i);
        planned.append({slot.hour, slot.minute, slot.court, &clinicOffers.at(offer),
                        &clinicTexts.at(offer), true, Fill::Partly});
    }
    // Session numbers follow this order, so it has to be the same every time. The stable sort
    // keeps slots with equal starts, such as courts 3 and 4 at 19:00, in table order, and moves
    // the noon clinic between 11:00 and 12:30.
    std::stable_sort(planned.begin(), planned.end(), [](const Planned &a, const Planned &b) {
        return std::pair(a.hour, a.minute) < std::pair(b.hour, b.minute);
    });
    return planned;
}

// Appends the club's sessions day by day, each day sorted by start. Calling it club after club is
// what groups the list, an order that addHomeSession relies on to find its place.
void DemoSchedule::generate(const Club &club, const QDateTime &now, quint32 seed)
{
    // Gives each club its own sequence, so clubs do not share one weekly plan. The product is
    // formed before the XOR and wraps at 32 bits; as the factor is odd, different ids still give
    // different values.
    QRandomGenerator random(seed ^ static_cast<quint32>(club.id) * 2654435761u);
    WeeklyPlan plan;
    plan.openPlay = weeklyOrder<openPlayOffers.size()>(
        5 * weekdayOpenPlay.size() + 2 * weekendOpenPlay.size(), random);
    plan.clinics = weeklyOrder<clinicOffers.size()>(
        5 * weekdayClinics.size() + 2 * weekendClinics.size(), random);

    // The first day is today at the club, not in UTC: at 05:00 UTC it is still the evening before
    // in Hawaii.
    const IcuDateTime::Components today = IcuDateTime::components(now, club.timezone);
    const QDate firstDay(today.year, today.month, today.day);
    for (int offset = 0; offset < days; ++offset) {
        const QDate date = firstDay.addDays(offset);
        // Zones change their offset at night, before the first session: every session of the day
        // lies a whole number of minutes from noon.
        const auto noon = IcuDateTime::instant(
            {date.year(), date.month(), date.day(), 12, 0, 0, 0, 0}, club.timezone);
        // A day whose noon cannot be resolved in the zone gets no sessions, but the days after it
        // are still made.
        if (!noon) {
            continue;
        }
        const QList<Planned> planned = planDay(date, plan);
        const QString day = date.toString(Qt::ISODate);
        for (qsizetype i = 0; i < planned.size(); ++i) {
            // Club, date as eight digits and place in the day, counted from 1. On a weekday the
            // noon clinic sorts fifth, so its id ends in "-05". The hash is taken from this id, so
            // changing its form changes every session's details.
            const QString id =
                QString::number(club.id) + QLatin1Char('-') +
                QString::number(date.year() * 10000 + date.month() * 100 + date.day()) +
                QLatin1Char('-') + twoDigits(int(i) + 1);
            // Minutes before noon come out negative: 6:30 gives (-6 * 60 + 30) * 60 = -19800
            // seconds, which is five and a half hours before noon.
            const QDateTime start =
                noon->addSecs(qint64((planned.at(i).hour - 12) * 60 + planned.at(i).minute) * 60);
            // Whether booking is open is settled once, against the time given to the constructor;
            // the very moment of opening counts as open. Places taken do not change by themselves
            // when a window opens later.
            m_sessions.append(makeSession(club, id, day, start, planned.at(i),
                                          start.addSecs(-DemoSession::bookingWindowSeconds) <= now,
                                          stableHash(id, seed)));
        }
    }
}

// Draws all variable details from the one hash, so a session comes out the same however many
// others are made. The details are therefore linked, as several use the same remainder. For a
// partly filled open play session with capacity 16, hash 42 gives 42 % 16 = 10 registered, no
// instructor, and a cancellation, since 42 % 37 is 5.
DemoSession DemoSchedule::makeSession(const Club &club, const QString &id, const QString &day,
                                      const QDateTime &start, const Planned &plan, bool bookingOpen,
                                      quint32 hash)
{
    static const QStringList descriptions = [] {
        QStringList texts;
        for (const char *text : openPlayDescriptions) {
            texts.append(QString::fromUtf8(text));
        }
        texts.append(QString::fromUtf8(clinicDescription));
        return texts;
    }();
    const Offer &offer = *plan.offer;
    DemoSession session;
    session.id = id;
    session.club = club;
    session.interest = plan.isClinic ? clinicInterest : openPlayInterest;
    session.name = plan.texts->name;
    session.category = plan.texts->category;
    session.location = (plan.isClinic ? QStringLiteral("Teaching Court")
                                      : QStringLiteral("Court ") + QString::number(plan.court)) +
                       QStringLiteral(", ") + club.location;
    session.start = start;
    session.end = start.addSecs(offer.minutes * 60);
    session.day = day;
    session.time = clockTime(plan.hour, plan.minute);
    session.hour = plan.hour;
    session.capacity = offer.capacity;
    session.waitlistCapacity = waitlistCapacity;
    // Nobody holds a place before booking opens.
    if (bookingOpen) {
        switch (plan.fill) {
        case Fill::Full:
            session.registered = offer.capacity;
            session.waitlisted = waitlistCapacity;
            break;
        case Fill::Waitlist:
            // No free place, but one to three people waiting out of eight, so the waitlist still
            // accepts more.
            session.registered = offer.capacity;
            session.waitlisted = 1 + static_cast<int>(hash % 3);
            break;
        case Fill::Partly:
            // The remainder is at most one below the capacity, so at least one place stays free.
            // The capacity must not be 0.
            session.registered = static_cast<int>(hash % offer.capacity);
            break;
        }
    }
    // Only partly filled sessions can be canceled; otherwise a day could lose its full session or
    // the one with a waitlist. This also applies before booking opens.
    session.canceled = plan.fill == Fill::Partly && hash % 37 == 5;
    session.cost = offer.cost;
    session.description =
        QString::fromUtf8(plan.isClinic ? clinicDescription
                                        : openPlayDescriptions[hash % openPlayDescriptions.size()]);
    session.instructors = instructorsFor(plan.isClinic, hash);
    session.customAttributes = plan.texts->attributes;
    // Gives 0, 1 or 2, so SizeForm has to have a meaning for each of these values.
    session.sizeForm = static_cast<DemoSession::SizeForm>(hash % 3);
    session.completion = offer.completion;
    session.agreementId = plan.isClinic ? 71 : 55;
    return session;
}

// Gives nullptr for an unknown id. The pointer leads into the schedule's own list and lasts until
// the next addHomeSession.
const DemoSession *DemoSchedule::session(const QString &id) const
{
    const auto it = m_index.constFind(id);
    return it == m_index.cend() ? nullptr : &m_sessions.at(*it);
}

std::optional<Club> DemoSchedule::clubAtLocation(const QString &location) const
{
    for (const Club &club : m_clubs) {
        // Compares the whole location label, ignoring case, and not the club's name, which can
        // differ from it. If two clubs shared a label, the first in the list would win.
        if (club.location.compare(location, Qt::CaseInsensitive) == 0) {
            return club;
        }
    }
    return std::nullopt;
}

// Both days are included, and the result keeps the list's order, by start within the club. An
// unknown club, or a first day after the last, gives an empty list. The pointers last until the
// next addHomeSession.
QList<const DemoSession *> DemoSchedule::sessions(int clubId, const QString &interest, QDate first,
                                                  QDate last) const
{
    QList<const DemoSession *> found;
    // Days written as yyyy-MM-dd sort as text just as they do in time, so no stored day needs
    // parsing. An invalid date becomes an empty string: as the first day it sets no lower bound,
    // as the last day it matches nothing.
    const QString firstDay = first.toString(Qt::ISODate);
    const QString lastDay = last.toString(Qt::ISODate);
    for (const DemoSession &session : m_sessions) {
        if (session.club.id == clubId && session.interest == interest && session.day >= firstDay &&
            session.day <= lastDay) {
            found.append(&session);
        }
    }
    return found;
}
