/*
 * Stands in for the club's web service, and for the rating search, by answering requests from
 * lists that the tests fill in. data() records each request, gives the test's hook a chance to
 * act, suspends once and then asks answer() for the reply. There a scripted fault wins over the
 * normal routes, which are chosen by the request's path. Bookings are noted in `booked` only when
 * they reach their route, so a cancelled or failed request leaves none behind.
 */
#include "FakeClubService.h"

#include "Models/Club.h"
#include "Platform/AsyncSleep.h"
#include "Platform/IcuDateTime.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

namespace {

// The zone comes from the club with the session's location; a location that matches no known club
// is treated as New York.
QString zoneOf(const Session &session)
{
    const std::optional<Club> club = Club::matching(session.location);
    return club ? club->timezone : QStringLiteral("America/New_York");
}

// The fixed POSIX locale keeps the text the same whatever language the test machine uses: 18:00
// under "h:mm a" reads "6:00 PM".
QString localText(const QDateTime &instant, const QString &pattern, const QString &zone)
{
    return IcuDateTime::format(instant, pattern, IcuDateTime::posixLocale, zone);
}

} // namespace

// Both parameters are taken by value: the coroutine suspends below, and references could dangle by
// the time it resumes.
QCoro::Task<HTTPResponse> FakeClubService::data(HTTPRequest request, RunContext context)
{
    requests.append(request);
    // The count is raised first and then compared, so a lone request gives 1 and two overlapping
    // ones give 2.
    mostOutstanding = std::max(mostOutstanding, ++outstanding);
    // Called after the request is recorded and before the suspension, so a hook can cancel the
    // very request it is looking at.
    if (onRequest)
        onRequest(request);
    try {
        // A wait of no length, there to make the request asynchronous and to notice a cancelled
        // token.
        co_await sleepFor(std::chrono::milliseconds(0), context.cancellation);
    } catch (const CancellationError &) {
        // The throw skips the decrement below, so this path needs its own, or the count would stay
        // one too high.
        --outstanding;
        // Callers see a cancelled network request, not the sleep's own error. As answer() is never
        // reached, no fault is used up and nothing is booked.
        throw URLError::cancelled();
    }
    --outstanding;
    // Worked out after the suspension, so faults or sessions changed in the meantime still count.
    Answer result = answer(request);
    if (const auto *error = std::get_if<URLError>(&result))
        throw *error;
    co_return std::get<HTTPResponse>(std::move(result));
}

// Faults are tried in the order they were added, and the first whose text occurs in the address
// answers. One added later for the same address waits until the earlier one is used up.
void FakeClubService::fail(const QString &pathPart, Answer answer, int times)
{
    m_faults.append({pathPart, std::move(answer), times});
}

// Looks at the path alone, not the query, and includes requests that were cancelled or failed, in
// order of arrival.
QList<HTTPRequest> FakeClubService::requestsTo(const QString &pathPart) const
{
    QList<HTTPRequest> found;
    for (const HTTPRequest &request : requests) {
        if (request.url.path().contains(pathPart))
            found.append(request);
    }
    return found;
}

HTTPResponse FakeClubService::json(int status, const QJsonObject &body)
{
    return HTTPResponse{status, QJsonDocument(body).toJson(QJsonDocument::Compact)};
}

QJsonObject FakeClubService::player(const QString &name, const QString &duprId,
                                    std::optional<double> doubles, std::optional<double> singles)
{
    // A missing rating is left out altogether, neither null nor zero, so a reader can tell an
    // unrated player.
    QJsonObject ratings;
    if (doubles)
        ratings.insert(QStringLiteral("doubles"), *doubles);
    if (singles)
        ratings.insert(QStringLiteral("singles"), *singles);
    return {{QStringLiteral("id"), 1},
            {QStringLiteral("fullName"), name},
            {QStringLiteral("duprId"), duprId},
            {QStringLiteral("ratings"), ratings}};
}

FakeClubService::Answer FakeClubService::answer(const HTTPRequest &request)
{
    const QString path = request.url.path();
    // Every part decoded; QUrl warns when asked for that form of a whole address.
    const QString address = QUrl::fromPercentEncoding(request.url.toEncoded());
    for (qsizetype index = 0; index < m_faults.size(); ++index) {
        Fault &fault = m_faults[index];
        if (!address.contains(fault.pathPart))
            continue;
        // Copied before the removal below, which would leave `fault` referring to an element that
        // is gone.
        Answer result = fault.answer;
        // With `times` at 3 the third match brings it to 0 and removes the fault. A count that
        // starts at 0 goes to -1 and so does not end here.
        if (--fault.times == 0)
            m_faults.removeAt(index);
        return result;
    }
    if (path.endsWith(QStringLiteral("/auth/v2/login")))
        return json(200, {{QStringLiteral("token"), QStringLiteral("tok")},
                          {QStringLiteral("ssoId"), QStringLiteral("sso")},
                          {QStringLiteral("partyId"), QStringLiteral("party")},
                          {QStringLiteral("memberId"), QStringLiteral("77")}});
    if (path.endsWith(QStringLiteral("/user-profile/profile"))) {
        QJsonObject details;
        // Without a home club the key is absent, which is how a test presents a member who has
        // none.
        if (profileHomeClubId)
            details.insert(QStringLiteral("homeClubId"), *profileHomeClubId);
        QJsonArray clubs;
        for (const int id : availableClubIds)
            clubs.append(id);
        details.insert(QStringLiteral("availableClubs"), clubs);
        return json(200, {{QStringLiteral("memberDetails"), details}});
    }
    if (path.endsWith(QStringLiteral("/schedules/classes")))
        return HTTPResponse{200, schedulePage(request)};
    if (path.endsWith(QStringLiteral("/v3/reservations")))
        return HTTPResponse{200, reservationList()};
    if (path.endsWith(QStringLiteral("/sys/registrations/V3/ux/event"))) {
        // The id is read from the request's body, so tests see what was really sent, in the order
        // it arrived.
        booked.append(QJsonDocument::fromJson(request.body)
                          .object()
                          .value(QStringLiteral("eventId"))
                          .toString());
        // The size is taken after the append, so the first booking gets 901 and the second 902.
        return json(200, {{QStringLiteral("regId"), 900 + booked.size()},
                          {QStringLiteral("regStatus"), QStringLiteral("Complete")}});
    }
    // Has to come before the "/events/" route, which would also match
    // ".../events/abc/registration" and take "registration" for the id. The second part from the
    // end is "abc"; an id with no entry gets an empty object.
    if (path.endsWith(QStringLiteral("/registration"))) {
        const QString id = path.section(QLatin1Char('/'), -2, -2);
        return json(200, registrations.value(id));
    }
    if (path.contains(QStringLiteral("/events/"))) {
        const QString id = path.section(QLatin1Char('/'), -1);
        QJsonObject detail;
        // An event with no count set gets a detail without the key, not a count of zero.
        if (registeredCounts.contains(id))
            detail.insert(QStringLiteral("registeredGuestCount"), registeredCounts.value(id));
        return json(200, detail);
    }
    if (path.endsWith(QStringLiteral("/search"))) {
        QJsonArray hits;
        for (const QJsonObject &hit : players)
            hits.append(hit);
        return json(200, {{QStringLiteral("hits"), hits}});
    }
    // A route the fake does not know ends as a 404 and not as an empty success, so a mistyped
    // address shows up in the test.
    return HTTPResponse{404, QByteArrayLiteral("no such route")};
}

// Sends sessions only for the open play tag and page 1. Other tags and later pages get an empty
// list, so each session is delivered once and paging comes to an end.
QByteArray FakeClubService::schedulePage(const HTTPRequest &request) const
{
    const QUrlQuery query(request.url);
    const QString location = query.queryItemValue(QStringLiteral("location"), QUrl::FullyDecoded);
    const bool openPlay = query.allQueryItemValues(QStringLiteral("tags"), QUrl::FullyDecoded)
                              .contains(QStringLiteral("interest:Pickleball Open Play"));
    QJsonArray days;
    if (openPlay && query.queryItemValue(QStringLiteral("page")) == QStringLiteral("1")) {
        for (const Session &session : schedule) {
            // The location is compared as exact text after decoding, so one schedule can hold
            // sessions of several clubs.
            if (session.location != location)
                continue;
            const QString zone = zoneOf(session);
            // A session's own bookingOpensAt is not part of the page; its start travels as the day
            // and time texts around this object.
            const QJsonObject activity{
                {QStringLiteral("id"), session.id},
                {QStringLiteral("name"), session.name},
                {QStringLiteral("location"), session.location},
                {QStringLiteral("cta"), session.cta},
                {QStringLiteral("endTimestamp"), double(session.endTimestamp)}};
            const QJsonObject startTime{
                {QStringLiteral("time"),
                 localText(session.startDate(), QStringLiteral("h:mm a"), zone)},
                {QStringLiteral("activities"), QJsonArray{activity}}};
            // Each session gets a day entry of its own, so two on the same evening arrive as two
            // entries with the same day.
            days.append(QJsonObject{
                {QStringLiteral("day"),
                 localText(session.startDate(), QStringLiteral("yyyy-MM-dd"), zone)},
                {QStringLiteral("dayParts"),
                 QJsonArray{QJsonObject{{QStringLiteral("startTimes"), QJsonArray{startTime}}}}}});
        }
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("results"), days}})
        .toJson(QJsonDocument::Compact);
}

// Built from `reservations` alone: a booking made during the run is not added, so a test that
// needs it listed puts it there itself.
QByteArray FakeClubService::reservationList() const
{
    QJsonArray results;
    // The quotes make the T a plain letter in the pattern. The text carries no zone, so its times
    // are to be read in the club's own.
    const QString pattern = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss");
    for (const Session &session : reservations) {
        const QString zone = zoneOf(session);
        QJsonObject reservation{
            {QStringLiteral("reservationType"), QStringLiteral("Pickleball")},
            {QStringLiteral("eventId"), session.id},
            {QStringLiteral("eventName"), session.name},
            {QStringLiteral("location"), session.location},
            {QStringLiteral("start"), localText(session.startDate(), pattern, zone)},
            {QStringLiteral("end"), localText(session.endDate(), pattern, zone)}};
        // Only a waitlisted session carries a registration block; its absence stands for an
        // ordinary spot.
        if (session.waitlistPosition) {
            const QJsonObject member{{QStringLiteral("spotWaitlist"), *session.waitlistPosition}};
            reservation.insert(
                QStringLiteral("registration"),
                QJsonObject{{QStringLiteral("registeredMembers"), QJsonArray{member}}});
        }
        results.append(reservation);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("results"), results}})
        .toJson(QJsonDocument::Compact);
}
