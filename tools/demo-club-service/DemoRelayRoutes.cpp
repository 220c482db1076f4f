/*
 * Takes a relay request through header checks, login or the sign-in check, and then dispatch by
 * path. The schedule supplies the sessions and the member supplies what is held; the read routes
 * combine both through a DemoSeats built anew for each session, so no counts are cached here.
 * Lists are filtered and sorted as session pointers first and turned into JSON last. The booking
 * routes are given the same member, schedule and clock.
 */
#include "DemoRelayRoutes.h"

#include "DemoSeats.h"
#include "Platform/Clock.h"
#include "Platform/IcuDateTime.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The closing slash makes the remainder start with the event id; a path that ends at "events" does
// not match and gets 404.
const QString eventsPath = QStringLiteral("/ux/web-schedules/v2/events/");

std::optional<QDate> queryDate(const DemoRequest &request, const QString &key)
{
    // A missing value and one in another format both give an invalid date, so callers see a single
    // "nothing" for either and answer 400.
    const QDate date = QDate::fromString(request.queryValue(key), QStringLiteral("M/d/yyyy"));
    return date.isValid() ? std::optional(date) : std::nullopt;
}

QString localDateTime(const QDateTime &instant, const QString &zone)
{
    // In ICU patterns the quotes keep the T literal, and `xxx` writes the offset with a colon, as
    // in 18:00:00-05:00. UTC comes out as +00:00, not as Z.
    return IcuDateTime::format(instant, QStringLiteral("yyyy-MM-dd'T'HH:mm:ssxxx"),
                               IcuDateTime::posixLocale, zone);
}

QString dayPartName(int hour)
{
    // Hour 11 is the last of the morning, 12 the first of the afternoon and 17 the first of the
    // evening.
    if (hour < 12) {
        return QStringLiteral("Morning");
    }
    return hour < 17 ? QStringLiteral("Afternoon") : QStringLiteral("Evening");
}

// Days, then parts of the day, then start times, as the schedule page nests its activities.
QJsonArray nestedByDay(const QList<std::pair<const DemoSession *, QJsonObject>> &activities)
{
    // The input must be sorted by start. A group is closed as soon as the next activity differs
    // from the previous one, so an unsorted list would produce the same day or time more than
    // once. The four arrays hold the groups still open, from the widest to the narrowest.
    QJsonArray days;
    QJsonArray parts;
    QJsonArray startTimes;
    QJsonArray atTime;
    const DemoSession *previous = nullptr;
    // A group takes its label from `previous`, the last activity put into it. The loop therefore
    // closes groups before it moves `previous` on.
    const auto closeTime = [&] {
        if (!atTime.isEmpty()) {
            startTimes.append(QJsonObject{{QStringLiteral("time"), previous->time},
                                          {QStringLiteral("activities"), atTime}});
            atTime = {};
        }
    };
    // Each closer first runs the one for the level below, so pending activities move up into their
    // start time, part and day. The empty checks keep groups without content out of the answer.
    const auto closePart = [&] {
        closeTime();
        if (!startTimes.isEmpty()) {
            parts.append(QJsonObject{{QStringLiteral("name"), dayPartName(previous->hour)},
                                     {QStringLiteral("startTimes"), startTimes}});
            startTimes = {};
        }
    };
    const auto closeDay = [&] {
        closePart();
        if (!parts.isEmpty()) {
            days.append(QJsonObject{{QStringLiteral("day"), previous->day},
                                    {QStringLiteral("dayParts"), parts}});
            parts = {};
        }
    };
    for (const auto &[session, activity] : activities) {
        // The widest change is tested first. Monday 18:00 followed by Tuesday 18:00 has the same
        // part and time, and only the day test separates them. Two activities at 9:00 and one at
        // 14:00 on one day give a morning with one start time holding two activities, and an
        // afternoon with one.
        if (previous && previous->day != session->day) {
            closeDay();
        } else if (previous && dayPartName(previous->hour) != dayPartName(session->hour)) {
            closePart();
        } else if (previous && previous->time != session->time) {
            closeTime();
        }
        atTime.append(activity);
        previous = session;
    }
    // No later activity closes the last groups, so it is done here. With an empty input nothing is
    // open and `previous` is null.
    if (previous) {
        closeDay();
    }
    return days;
}

} // namespace

DemoRelayRoutes::DemoRelayRoutes(const DemoSchedule &schedule, DemoMember &member,
                                 const Clock &clock, DemoArrivals &arrivals)
    : m_schedule(schedule)
    , m_member(member)
    , m_clock(clock)
    , m_booking(schedule, member, clock, arrivals)
{}

void DemoRelayRoutes::addOtherReservation(const QString &day, const QJsonObject &reservation)
{
    // `reservations` compares the day as text, so it must be in ISO form (yyyy-MM-dd) to fall into
    // the right range.
    m_otherReservations.append({day, reservation});
}

DemoResponse DemoRelayRoutes::handle(const DemoRequest &request, const QString &path)
{
    // The header rules come before login too, so a login without Origin or X-TIMESTAMP fails
    // before its password is looked at.
    if (auto refusal = refuseHeaders(request)) {
        return *refusal;
    }
    // Login has to come before the sign-in check, as it is what issues the token that check asks
    // for.
    if (path == u"/auth/v2/login") {
        return request.method == "POST" ? login(request)
                                        : DemoResponse::error(405, QStringLiteral("Use POST"));
    }
    if (!isSignedIn(request)) {
        return DemoResponse::error(401, QStringLiteral("Unauthorized"));
    }
    return route(request, path);
}

std::optional<DemoResponse> DemoRelayRoutes::refuseHeaders(const DemoRequest &request) const
{
    if (request.header("Origin").isEmpty()) {
        return DemoResponse::error(403, QStringLiteral("Origin header required"));
    }
    // ISO 8601 in UTC with milliseconds, as the relay signs requests.
    static const QRegularExpression timestampForm(
        QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)"));
    const QString timestamp = QString::fromLatin1(request.header("X-TIMESTAMP"));
    // The pattern settles only the shape: month 13 would pass it, so the text must also parse as a
    // real time.
    if (!timestampForm.match(timestamp).hasMatch() || !IcuDateTime::parseIso8601(timestamp)) {
        return DemoResponse::error(400, QStringLiteral("X-TIMESTAMP header missing or malformed"));
    }
    // Comparing just the start lets a parameter such as a charset follow the media type.
    if ((request.method == "POST" || request.method == "PUT") &&
        !request.header("Content-Type").startsWith("application/json")) {
        return DemoResponse::error(415, QStringLiteral("Content-Type must be application/json"));
    }
    return std::nullopt;
}

bool DemoRelayRoutes::isSignedIn(const DemoRequest &request) const
{
    return m_member.isSignedIn(QString::fromLatin1(request.header("X-VCF-JWE")),
                               QString::fromLatin1(request.header("X-VCF-SSOID")));
}

DemoResponse DemoRelayRoutes::route(const DemoRequest &request, const QString &path)
{
    // Registration paths leave before the GET check, which would otherwise turn away their other
    // methods.
    if (path.startsWith(DemoBookingRoutes::registrationPath)) {
        return m_booking.handle(request, path);
    }
    if (request.method != "GET") {
        return DemoResponse::error(405, QStringLiteral("Use GET"));
    }
    if (path == u"/user-profile/profile") {
        return profile(request);
    }
    if (path == u"/ux/web-schedules/v2/schedules/classes") {
        return classes(request);
    }
    if (path == u"/ux/web-schedules/v3/reservations") {
        return reservations(request);
    }
    if (path.startsWith(eventsPath)) {
        // "E1" gives one part and leads to the event, "E1/registration" gives two and leads to its
        // registration detail. More parts, or another second part, fall through to 404.
        const QStringList rest = path.mid(eventsPath.size()).split(QLatin1Char('/'));
        if (rest.size() == 1) {
            return eventDetail(rest.first());
        }
        if (rest.size() == 2 && rest.last() == u"registration") {
            return registrationDetail(rest.first());
        }
    }
    return DemoResponse::error(404, QStringLiteral("Not found"));
}

DemoResponse DemoRelayRoutes::login(const DemoRequest &request)
{
    const auto body = request.jsonBody();
    // A value of the wrong type, such as a numeric password, is a malformed request (400) and not
    // a failed login (401).
    if (!body || !body->value(QStringLiteral("username")).isString() ||
        !body->value(QStringLiteral("password")).isString()) {
        return DemoResponse::error(400, QStringLiteral("username and password are required"));
    }
    const auto token = m_member.signIn(body->value(QStringLiteral("username")).toString(),
                                       body->value(QStringLiteral("password")).toString());
    // A wrong e-mail and a wrong password get the same answer, as `signIn` does not tell them
    // apart.
    if (!token) {
        return DemoResponse::error(401, QStringLiteral("Invalid email or password"));
    }
    // The member id is text here but a number in `profile`, so a client has to accept both.
    return DemoResponse::json({{QStringLiteral("token"), *token},
                               {QStringLiteral("ssoId"), m_member.ssoId()},
                               {QStringLiteral("partyId"), m_member.partyId()},
                               {QStringLiteral("memberId"), QString::number(m_member.memberId())},
                               {QStringLiteral("firstName"), QStringLiteral("Demo")},
                               {QStringLiteral("lastName"), QStringLiteral("Member")}});
}

DemoResponse DemoRelayRoutes::profile(const DemoRequest &request) const
{
    // This route wants the session token a second time, as a bearer token equal to the X-VCF-JWE
    // header that the sign-in check has already accepted.
    if (request.header("Authorization") != "Bearer " + request.header("X-VCF-JWE")) {
        return DemoResponse::error(401, QStringLiteral("Unauthorized"));
    }
    QJsonArray clubs;
    for (const int id : m_member.availableClubs()) {
        clubs.append(id);
    }
    const QJsonObject details{{QStringLiteral("memberId"), m_member.memberId()},
                              {QStringLiteral("firstName"), QStringLiteral("Demo")},
                              {QStringLiteral("lastName"), QStringLiteral("Member")},
                              {QStringLiteral("email"), m_member.email()},
                              {QStringLiteral("homeClubId"), m_member.homeClubId()},
                              {QStringLiteral("availableClubs"), clubs}};
    return DemoResponse::json({{QStringLiteral("memberDetails"), details}});
}

DemoResponse DemoRelayRoutes::classes(const DemoRequest &request) const
{
    const auto first = queryDate(request, QStringLiteral("start"));
    const auto last = queryDate(request, QStringLiteral("end"));
    bool pageOk = false;
    bool sizeOk = false;
    const int page = request.queryValue(QStringLiteral("page")).toInt(&pageOk);
    const int pageSize = request.queryValue(QStringLiteral("pageSize")).toInt(&sizeOk);
    // Pages count from 1. A missing or non-numeric page or size fails through its flag, so there
    // are no defaults.
    if (!first || !last || !pageOk || !sizeOk || page < 1 || pageSize < 1 || pageSize > 1000) {
        return DemoResponse::error(
            400,
            QStringLiteral("start, end (M/d/yyyy), page and pageSize (1 to 1000) are required"));
    }
    QStringList interests;
    for (const QString &tag : request.queryValues(QStringLiteral("tags"))) {
        // Tags of other kinds are ignored. The 9 characters dropped are "interest:", which leaves
        // the bare interest to look up.
        if (tag.startsWith(u"interest:")) {
            interests.append(tag.mid(9));
        }
    }
    // Without an interest tag the search covers open play and clinics.
    if (interests.isEmpty()) {
        interests = {DemoSchedule::openPlayInterest, DemoSchedule::clinicInterest};
    }

    QList<const DemoSession *> found;
    // An unknown location is no error: nothing is found and the answer is 200 with empty results.
    if (const auto club =
            m_schedule.clubAtLocation(request.queryValue(QStringLiteral("location")))) {
        for (const QString &interest : interests) {
            found.append(m_schedule.sessions(club->id, interest, *first, *last));
        }
    }
    // The sessions were gathered one interest after another, so they must be merged by start
    // before paging and before `nestedByDay`, which relies on that order. Being stable, the sort
    // keeps equal starts in the order of the interests, so pages do not shift between calls.
    std::stable_sort(found.begin(), found.end(), [](const DemoSession *a, const DemoSession *b) {
        return a->start < b->start;
    });

    QList<std::pair<const DemoSession *, QJsonObject>> onPage;
    // Page 3 with 20 per page starts at index 40 and ends at 59. Widening before the
    // multiplication keeps a huge page number from overflowing int on 64-bit builds; a page past
    // the end is empty. Paging counts sessions, so a day may continue on the next page.
    const qsizetype from = qsizetype(page - 1) * pageSize;
    for (qsizetype i = from; i < found.size() && i < from + pageSize; ++i) {
        onPage.append({found.at(i), activityJson(*found.at(i))});
    }
    return DemoResponse::json({{QStringLiteral("results"), nestedByDay(onPage)}});
}

QJsonObject DemoRelayRoutes::activityJson(const DemoSession &session) const
{
    const DemoSeats seats(session, m_member);
    // Clinics come from another part of the operator's system, which names the counts otherwise.
    const bool isClinic = session.interest == DemoSchedule::clinicInterest;
    // Both timestamps are milliseconds since the epoch, sent as text like the club id, while the
    // seat counts are numbers.
    return {
        {QStringLiteral("id"), session.id},
        {QStringLiteral("name"), session.name},
        {QStringLiteral("isCanceled"), session.canceled},
        {QStringLiteral("location"), session.location},
        {QStringLiteral("startTimestamp"), QString::number(session.start.toMSecsSinceEpoch())},
        {QStringLiteral("endTimestamp"), QString::number(session.end.toMSecsSinceEpoch())},
        {isClinic ? QStringLiteral("availableSpots") : QStringLiteral("spotsRemaining"),
         seats.remaining()},
        {isClinic ? QStringLiteral("waitlistedCount") : QStringLiteral("waitlistCount"),
         seats.waitlisted()},
        {QStringLiteral("clubId"), QString::number(session.club.id)},
        {QStringLiteral("cta"), seats.callToAction()},
        {QStringLiteral("category"), session.category},
        {QStringLiteral("isPaidClass"), session.cost > 0},
        {QStringLiteral("description"), session.description},
        {QStringLiteral("instructors"), session.instructors},
    };
}

DemoResponse DemoRelayRoutes::reservations(const DemoRequest &request) const
{
    const auto first = queryDate(request, QStringLiteral("start"));
    const auto last = queryDate(request, QStringLiteral("end"));
    if (!first || !last) {
        return DemoResponse::error(400, QStringLiteral("start and end (M/d/yyyy) are required"));
    }
    // The value must be exactly this member's id; a list of several ids is refused even when it
    // contains that one.
    if (request.queryValue(QStringLiteral("memberIds")) != QString::number(m_member.memberId())) {
        return DemoResponse::error(403, QStringLiteral("memberIds does not belong to this login"));
    }
    // ISO days have a fixed width with the year first, so comparing them as text follows the
    // calendar. Both ends of the range are included.
    const QString firstDay = first->toString(Qt::ISODate);
    const QString lastDay = last->toString(Qt::ISODate);

    QList<const DemoSession *> held;
    for (const QString &id : m_member.heldEventIds()) {
        const DemoSession *session = m_schedule.session(id);
        // A held id that the schedule does not know is left out.
        if (session && session->day >= firstDay && session->day <= lastDay) {
            held.append(session);
        }
    }
    // The held ids come in the order they were first taken; the sort puts them by start and keeps
    // that order among equal starts.
    std::stable_sort(held.begin(), held.end(), [](const DemoSession *a, const DemoSession *b) {
        return a->start < b->start;
    });
    QJsonArray results;
    for (const DemoSession *session : held) {
        results.append(reservationJson(*session));
    }
    // These follow the sessions in the order they were added, so the list as a whole is not sorted
    // by time.
    for (const auto &[day, reservation] : m_otherReservations) {
        if (day >= firstDay && day <= lastDay) {
            results.append(reservation);
        }
    }
    return DemoResponse::json({{QStringLiteral("results"), results}});
}

QJsonObject DemoRelayRoutes::reservationJson(const DemoSession &session) const
{
    const DemoSeats seats(session, m_member);
    // Position 0 means booked and a higher one waitlisted. It decides both the "spotWaitlist" key
    // and the location below, so a waitlist place must be held with a position of at least 1 to
    // show as one.
    const int position = m_member.waitlistPosition(session.id);
    QJsonObject registered{{QStringLiteral("memberId"), m_member.memberId()},
                           {QStringLiteral("firstName"), QStringLiteral("Demo")}};
    // A booked session has no such key at all, rather than a zero.
    if (position > 0) {
        registered.insert(QStringLiteral("spotWaitlist"), position);
    }
    const QJsonObject registration{{QStringLiteral("registeredMembers"), QJsonArray{registered}},
                                   {QStringLiteral("totalWaitlisted"), seats.waitlisted()},
                                   {QStringLiteral("remainingSpots"), seats.remaining()}};
    // The operator files waitlist places under a location of their own.
    return {
        {QStringLiteral("reservationType"), QStringLiteral("Pickleball")},
        {QStringLiteral("eventId"), session.id},
        {QStringLiteral("eventName"), session.name},
        {QStringLiteral("start"), localDateTime(session.start, session.club.timezone)},
        {QStringLiteral("end"), localDateTime(session.end, session.club.timezone)},
        {QStringLiteral("location"), position > 0 ? QStringLiteral("Waitlist") : session.location},
        {QStringLiteral("clubId"), QString::number(session.club.id)},
        {QStringLiteral("registration"), registration}};
}

DemoResponse DemoRelayRoutes::eventDetail(const QString &eventId) const
{
    const DemoSession *session = m_schedule.session(eventId);
    if (!session) {
        return DemoResponse::error(404, QStringLiteral("No such event"));
    }
    const DemoSeats seats(*session, m_member);
    return DemoResponse::json({{QStringLiteral("id"), session->id},
                               {QStringLiteral("name"), session->name},
                               {QStringLiteral("location"), session->location},
                               {QStringLiteral("clubId"), QString::number(session->club.id)},
                               {QStringLiteral("cost"), session->cost},
                               {QStringLiteral("registeredGuestCount"), seats.registered()},
                               {QStringLiteral("customAttributes"), session->customAttributes}});
}

DemoResponse DemoRelayRoutes::registrationDetail(const QString &eventId) const
{
    const DemoSession *session = m_schedule.session(eventId);
    if (!session) {
        return DemoResponse::error(404, QStringLiteral("No such event"));
    }
    const DemoSeats seats(*session, m_member);
    QJsonObject detail;
    // The session decides which form its size takes, so clients meet all three. The seat counts
    // after the switch are sent in each of them.
    switch (session->sizeForm) {
    case DemoSession::SizeForm::TotalSpots:
        detail.insert(QStringLiteral("totalSpots"), session->capacity);
        break;
    case DemoSession::SizeForm::Capacity:
        detail.insert(QStringLiteral("capacity"), session->capacity);
        break;
    case DemoSession::SizeForm::RosterLimit:
        // Here the total is present but null and the plain capacity is 4 too high; the real size
        // stands only in the roster rule. A session for 12 sends capacity 16 and maxAttendees 12,
        // so a client that ignores the rule gets the wrong size.
        detail.insert(QStringLiteral("totalSpots"), QJsonValue::Null);
        detail.insert(QStringLiteral("capacity"), session->capacity + 4);
        detail.insert(
            QStringLiteral("rules"),
            QJsonObject{{QStringLiteral("rosterLimitRule"),
                         QJsonObject{{QStringLiteral("maxAttendees"), session->capacity}}}});
        break;
    }
    detail.insert(QStringLiteral("remainingSpots"), seats.remaining());
    detail.insert(QStringLiteral("totalWaitlisted"), seats.waitlisted());
    return DemoResponse::json(detail);
}
