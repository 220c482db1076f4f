/*
 * Signs in to the club service, reads its schedules, reservations, profile and event details, and
 * books sessions, all over HTTP below one base URL. Calls build their request with request(), send
 * it, check the status with assertHTTP and then read the JSON. Reads of club data go through
 * gated(), which waits for a slot and shortens the timeouts; sign-in, booking and openConnection
 * go straight to the HTTP session with the longer ones. Schedules and reservations both end in
 * enrichGenericNames, which adds level text to titles that tell no level, from a shared cache
 * first and from event details otherwise. Coroutine parameters are taken by value so that they
 * outlive each suspension.
 */
#include "Services/Network/VelocourService.h"

#include "Platform/Clock.h"
#include "Platform/DebugLogService.h"
#include "Platform/FileTaggedLog.h"
#include "Platform/IcuDateTime.h"
#include "Platform/KeychainService.h"
#include "Platform/UserDefaults.h"
#include "Services/Network/Cancellation.h"
#include "Services/Network/Endpoints.h"
#include "Services/Network/HTTPService.h"
#include "Services/Network/JsonFields.h"
#include "Services/Network/ParallelTaskService.h"
#include "Services/Network/RequestGateService.h"
#include "Services/Network/ServiceText.h"
#include "Services/Network/VCError.h"
#include "Services/Network/VelocourParsingService.h"
#include "SessionClassifier/SessionClassifier.h"
#include "Stores/SessionAttributeStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QStringDecoder>
#include <QUrl>

#include <limits>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Also the test for the last page: fetchSchedule stops at the first page that lists fewer
// activities than this, so the size asked for and the size compared must stay the same constant.
constexpr int schedulePageSize = 750;
// Bounds the loop if the service keeps sending full pages: at most 10 pages of 750, so 7500
// activities, for one interest.
constexpr int maxSchedulePages = 10;
// Far more events than a member's clubs list in the weeks a sync reads; dropped whole past it.
constexpr qsizetype eventUrlsKept = 8192;
// However steadily its bytes trickle in, a request ends after three of its idle times: three
// minutes for the sign-in and a booking, which may take a slow club most of their idle time.
constexpr int idleTimesPerDeadline = 3;

using QueryItems = QList<std::pair<QString, QString>>;

// Every character but the unreserved ones is percent-encoded, "+", "&", "=" and "#" included, so
// no value can add a query item or be read as a blank.
QString encodedQuery(const QueryItems &items)
{
    // A list of pairs and not a map, because a name may occur twice: fetchSchedule sends "tags"
    // once for the interest and once for the format. Items keep their order, and a value such as
    // "format:Class" becomes "format%3AClass".
    QStringList parts;
    for (const auto &[name, value] : items) {
        parts.append(QString::fromLatin1(QUrl::toPercentEncoding(name)) + QLatin1Char('=') +
                     QString::fromLatin1(QUrl::toPercentEncoding(value)));
    }
    return parts.join(QLatin1Char('&'));
}

// The pattern holds only the day, without leading zeros, so the time of day in the given date is
// lost and two moments of one local day give the same text.
QString queryDate(const QDateTime &date)
{
    // The user's locale and the system's zone, not the club's.
    return IcuDateTime::format(date, QStringLiteral("M/d/yyyy"), QString(), QString());
}

// The range is checked on the wider integer before the cast. A value such as 3000000000 therefore
// gives nothing instead of wrapping to a wrong count or club id.
std::optional<int> smallInteger(const QJsonValue &value)
{
    const auto whole = JsonFields::integer(value);
    if (!whole || *whole < std::numeric_limits<int>::min() ||
        *whole > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*whole);
}

QByteArray jsonBody(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString numberOrTextAsText(const QJsonValue &value)
{
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    if (value.isString())
        return value.toString();
    return {};
}

// Accepts a bound sent as a number or as text, but only if it reads as a number; a missing key
// becomes empty text, which fails that test. The trimmed text itself is returned, not the parsed
// value, so "3.50" keeps its last digit when shown.
std::optional<QString> duprBound(const QJsonObject &attributes, const QString &key)
{
    const QString text = numberOrTextAsText(attributes.value(key)).trimmed();
    bool ok = false;
    text.toDouble(&ok);
    return ok ? std::optional<QString>(text) : std::nullopt;
}

} // namespace

VelocourService::VelocourService(HTTPService &session, SessionAttributeStore &attributeCache,
                                 RequestGateService &gate, DebugLogService &debugLog,
                                 KeychainService &keychain, UserDefaults &defaults,
                                 const Clock &clock)
    : m_base(Endpoints::relayBase() + QStringLiteral("/velocour"))
    , m_session(session)
    , m_attributeCache(attributeCache)
    , m_gate(gate)
    , m_debugLog(debugLog)
    , m_keychain(keychain)
    , m_defaults(defaults)
    , m_clock(clock)
{}

// Strict mode turns a malformed text into an invalid URL instead of repairing it, so the
// percent-encoding done by the callers is not reinterpreted.
HTTPRequest VelocourService::request(const QString &urlText, QByteArray method,
                                     const VelocourAuth *auth, Credentials credentials) const
{
    return request(QUrl(urlText, QUrl::StrictMode), std::move(method), auth, credentials);
}

// The auth pointer is read only during this call and its values are copied into the headers, so
// callers may pass the address of a local. The timestamp is taken here, which is why a request is
// built just before it is sent and not kept for reuse.
HTTPRequest VelocourService::request(QUrl url, QByteArray method, const VelocourAuth *auth,
                                     Credentials credentials) const
{
    HTTPRequest result;
    result.url = std::move(url);
    result.method = std::move(method);
    // The timeout is the idle time, 60 s, and the deadline three times that, 180 s. Code that
    // changes the timeout afterwards must set the deadline again, as gated() does.
    result.timeout = 60s;
    result.deadline = result.timeout * idleTimesPerDeadline;
    result.headers = {
        {QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")},
        {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json; charset=UTF-8")},
        {QByteArrayLiteral("Origin"), Endpoints::relayOrigin().toUtf8()},
        {QByteArrayLiteral("X-TIMESTAMP"),
         IcuDateTime::iso8601WithMilliseconds(m_clock.now()).toUtf8()},
    };
    // The levels build on each other: none adds no login header, session adds the two X-VCF
    // headers, and sessionAndBearer adds Authorization to those. A null auth adds none of them,
    // whatever level is asked for.
    if (auth && credentials != Credentials::none) {
        result.headers.append({QByteArrayLiteral("X-VCF-JWE"), auth->token.toUtf8()});
        result.headers.append({QByteArrayLiteral("X-VCF-SSOID"), auth->ssoId.toUtf8()});
    }
    if (auth && credentials == Credentials::sessionAndBearer)
        result.headers.append(
            {QByteArrayLiteral("Authorization"), "Bearer " + auth->token.toUtf8()});
    return result;
}

// Gives the URL of an event, with an optional suffix such as "/registration". The suffix is
// appended unencoded, so it must be a literal path from this code and never a value from the
// service.
QUrl VelocourService::eventUrl(const QString &eventId, const QString &suffix) const
{
    // One path segment: "/" is encoded, and "." or ".." (which no encoding keeps from being a
    // dot segment) are refused, so an id can never point the request at another path.
    const bool isDotSegment = eventId == QStringLiteral(".") || eventId == QStringLiteral("..");
    if (eventId.isEmpty() || isDotSegment)
        throw VCError::unexpectedResponse(QStringLiteral("Invalid eventId: ") + eventId);
    // The suffix is part of the key because the detail and the registration of one event have
    // different URLs.
    std::pair<QString, QString> key{eventId, suffix};
    if (const auto known = m_eventUrls.constFind(key); known != m_eventUrls.cend())
        return *known;
    QUrl url(m_base + QStringLiteral("/ux/web-schedules/v2/events/") +
                 QString::fromLatin1(QUrl::toPercentEncoding(eventId)) + suffix,
             QUrl::StrictMode);
    // Checked before the URL is stored, so a hit in the cache needs no second check.
    if (!url.isValid())
        throw VCError::unexpectedResponse(QStringLiteral("Invalid eventId: ") + eventId);
    // Clearing happens before the insert, so the cache never holds more than 8192 URLs. A dropped
    // entry costs only building it again; no request depends on it being there.
    if (m_eventUrls.size() >= eventUrlsKept)
        m_eventUrls.clear();
    m_eventUrls.insert(std::move(key), url);
    return url;
}

// Waits for a slot in the caller's lane, then sends the request. The request is taken by value
// because its timeouts are changed here.
QCoro::Task<HTTPResponse> VelocourService::gated(HTTPRequest request, RunContext context)
{
    // The 60 s set by request() count as "not chosen" and become 20 s; a shorter value set by the
    // caller is kept. The deadline follows from the result: 60 s for the usual read, 135 s for the
    // reservations with their 45 s.
    if (request.timeout >= 60s)
        request.timeout = 20s;
    request.deadline = request.timeout * idleTimesPerDeadline;
    // The slot must stay a named local: it then lives in the coroutine until the awaited request
    // has ended. As a temporary it would be gone before the request is sent.
    const RequestGateService::Slot slot =
        co_await m_gate.acquire(context.lane, context.cancellation);
    co_return co_await m_session.data(request, context);
}

// Returns quietly for 200 to 299 and also for a response that carries no status code; any other
// status throws with the context, the code and the body text.
void VelocourService::assertHTTP(const HTTPResponse &response, const QString &context)
{
    if (!response.statusCode || (*response.statusCode >= 200 && *response.statusCode <= 299))
        return;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder converts only when its result is assigned to a QString. With "auto" here,
    // hasError() would be asked before anything was decoded. A body that is not valid UTF-8 is
    // left out of the error altogether instead of being shown with replacement characters.
    QString body = decoder(response.body);
    if (decoder.hasError())
        body.clear();
    throw VCError::httpError(context, *response.statusCode, body);
}

// Callers look up fields by name, so a top-level array, number or text is refused here, before a
// missing field could be mistaken for an answer without news.
QJsonObject VelocourService::jsonObject(const QByteArray &body)
{
    const QJsonValue value = JsonFields::read(body);
    if (!value.isObject())
        throw VCError::unexpectedResponse(QStringLiteral("response is not a JSON object"));
    return value.toObject();
}

// Sends the credentials without login headers, as there is no session yet, and saves the new login
// before returning it, so that validAuth can find it next time. A bad status or an incomplete
// answer throws before the save and leaves the stored login as it was.
QCoro::Task<VelocourAuth> VelocourService::login(QString email, QString password,
                                                 RunContext context)
{
    HTTPRequest loginRequest = request(m_base + QStringLiteral("/auth/v2/login"),
                                       QByteArrayLiteral("POST"), nullptr, Credentials::none);
    loginRequest.body = jsonBody(
        QJsonObject{{QStringLiteral("username"), email}, {QStringLiteral("password"), password}});
    const HTTPResponse response = co_await m_session.data(loginRequest, context);
    assertHTTP(response, QStringLiteral("Velocour login"));
    const QJsonObject answer = jsonObject(response.body);

    const auto token = JsonFields::text(answer, QStringLiteral("token"));
    const auto ssoId = JsonFields::text(answer, QStringLiteral("ssoId"));
    const auto partyId = JsonFields::text(answer, QStringLiteral("partyId"));
    if (!token || !ssoId || !partyId)
        throw VCError::unexpectedResponse(QStringLiteral("login missing token/ssoId/partyId"));
    // The answer may lack a member id; the party id then stands in for it, so memberId is set from
    // one of the two in any case.
    const VelocourAuth auth{
        *token, *ssoId, *partyId,
        JsonFields::text(answer, QStringLiteral("memberId")).value_or(*partyId)};
    auth.save(m_keychain, m_defaults, m_clock);
    co_return auth;
}

// Returns the saved login without any request while it has not expired; with none saved, or an
// expired one, it signs in with the given credentials.
QCoro::Task<VelocourAuth> VelocourService::validAuth(QString email, QString password,
                                                     RunContext context)
{
    if (const std::optional<VelocourAuth> saved = VelocourAuth::load(m_keychain, m_defaults);
        saved && !saved->isExpired(m_defaults, m_clock))
        co_return *saved;
    co_return co_await login(std::move(email), std::move(password), std::move(context));
}

// The answer is dropped and its status is not looked at, so a normal return says nothing about
// whether the login is accepted. Only what the HTTP session throws reaches the caller.
QCoro::Task<> VelocourService::openConnection(VelocourAuth auth, RunContext context)
{
    const HTTPRequest profileRequest =
        request(m_base + QStringLiteral("/user-profile/profile"), QByteArrayLiteral("GET"), &auth,
                Credentials::sessionAndBearer);
    co_await m_session.data(profileRequest, context);
}

QCoro::Task<VelocourService::Profile> VelocourService::fetchProfile(VelocourAuth auth,
                                                                    RunContext context)
{
    const HTTPRequest profileRequest =
        request(m_base + QStringLiteral("/user-profile/profile"), QByteArrayLiteral("GET"), &auth,
                Credentials::sessionAndBearer);
    const HTTPResponse response = co_await gated(profileRequest, context);
    assertHTTP(response, QStringLiteral("fetchProfile"));
    const QJsonObject answer = jsonObject(response.body);

    Profile profile;
    const auto details = JsonFields::object(answer, QStringLiteral("memberDetails"));
    // An answer without member details is not an error: the caller gets a profile with nothing
    // filled in.
    if (!details)
        co_return profile;
    profile.homeClubId = smallInteger(details->value(QStringLiteral("homeClubId")));
    if (const auto clubs = JsonFields::array(*details, QStringLiteral("availableClubs"))) {
        std::vector<int> ids;
        for (const QJsonValue &club : *clubs) {
            const auto id = smallInteger(club);
            // One unreadable id discards the whole list, so a partial list is never taken for the
            // full one: [12, 3000000000, 15] gives an empty list. An absent array differs from
            // that, as it leaves the field untouched.
            if (!id) {
                ids.clear();
                break;
            }
            ids.push_back(*id);
        }
        profile.availableClubs = ids;
    }
    co_return profile;
}

// Asks page by page for each interest in turn and merges the results, keeping the order in which
// sessions were first seen. An exception on any page ends the whole fetch, so the caller never
// gets a part of the schedule as if it were all of it.
QCoro::Task<QList<Session>> VelocourService::fetchSchedule(VelocourAuth auth, QString location,
                                                           QString timeZone, QDateTime start,
                                                           QDateTime end, RunContext context)
{
    QList<Session> result;
    // Shared by all interests and pages: a session listed under two interests, or moved onto the
    // next page between two requests, is kept once, as first seen.
    QSet<QString> seen;
    const QString startText = queryDate(start);
    const QString endText = queryDate(end);

    for (const QString &interest : scheduleInterests) {
        for (int page = 1; page <= maxSchedulePages; ++page) {
            const QueryItems query{
                {QStringLiteral("start"), startText},
                {QStringLiteral("end"), endText},
                {QStringLiteral("tags"), QStringLiteral("interest:") + interest},
                {QStringLiteral("tags"), QStringLiteral("format:Class")},
                {QStringLiteral("location"), location},
                {QStringLiteral("isFree"), QStringLiteral("false")},
                {QStringLiteral("page"), QString::number(page)},
                {QStringLiteral("pageSize"), QString::number(schedulePageSize)},
            };
            const HTTPRequest pageRequest =
                request(m_base + QStringLiteral("/ux/web-schedules/v2/schedules/classes?") +
                            encodedQuery(query),
                        QByteArrayLiteral("GET"), &auth, Credentials::session);
            const HTTPResponse response = co_await gated(pageRequest, context);
            assertHTTP(response, QStringLiteral("fetchSchedule"));

            VelocourParsingService::SchedulePage parsed =
                VelocourParsingService::parseSchedulePage(response.body, timeZone);
            // Taken for an empty schedule, such a page would remove every event and reminder.
            if (parsed.activityCount > 0 && parsed.readCount == 0)
                throw VCError::unexpectedResponse(
                    QStringLiteral("fetchSchedule: none of the ") +
                    QString::number(parsed.activityCount) +
                    QStringLiteral(" activities of the schedule page could be read"));
            for (Session &session : parsed.sessions) {
                if (seen.contains(session.id))
                    continue;
                // The id must be recorded before the session is moved into the result, since a
                // moved-from session may no longer hold it.
                seen.insert(session.id);
                result.append(std::move(session));
            }

            // Compares the activities listed, not the sessions read, since cancelled or skipped
            // entries fill a page too. A page of 750 activities that gives 700 sessions still
            // leads to the next page; one of 749 is the last.
            if (parsed.activityCount < schedulePageSize)
                break;
            // Reached only when the last allowed page is full as well. The sessions read so far
            // are kept and the next interest still gets its own pages; only the log tells that
            // some may be left out.
            if (page == maxSchedulePages) {
                logFileTagged(m_debugLog, DebugLogService::Level::warning,
                              QStringLiteral("fetchSchedule(") + location + QStringLiteral(", ") +
                                  interest + QStringLiteral("): still full after ") +
                                  QString::number(maxSchedulePages) +
                                  QStringLiteral(" pages; later sessions not fetched"),
                              context.runId, std::source_location::current());
            }
        }
    }
    // Done once over the merged list and not per page, so that a repeated title or session is
    // judged and looked up a single time.
    co_return co_await enrichGenericNames(std::move(result), auth, context);
}

QCoro::Task<QList<Session>>
VelocourService::fetchAndParseReservations(VelocourAuth auth, QString gymTimezone, QDateTime start,
                                           QDateTime end, RunContext context)
{
    const QueryItems query{
        {QStringLiteral("memberIds"), auth.memberId},
        {QStringLiteral("start"), queryDate(start)},
        {QStringLiteral("end"), queryDate(end)},
        {QStringLiteral("groupCamps"), QStringLiteral("true")},
        {QStringLiteral("pageSize"), QStringLiteral("0")},
    };
    HTTPRequest reservationsRequest =
        request(m_base + QStringLiteral("/ux/web-schedules/v3/reservations?") + encodedQuery(query),
                QByteArrayLiteral("GET"), &auth, Credentials::session);
    // Being below 60 s, this value passes through gated() unchanged and gives the request more
    // time than the 20 s of other reads.
    reservationsRequest.timeout = 45s;
    const HTTPResponse response = co_await gated(reservationsRequest, context);
    assertHTTP(response, QStringLiteral("fetchReservations"));
    VelocourParsingService::ReservationList list =
        VelocourParsingService::parseReservationList(response.body, gymTimezone);
    // Taken for no reservations, such a list would count every booking as cancelled.
    if (list.entryCount > 0 && list.readCount == 0)
        throw VCError::unexpectedResponse(QStringLiteral("fetchReservations: none of the ") +
                                          QString::number(list.entryCount) +
                                          QStringLiteral(" reservations could be read"));
    co_return co_await enrichGenericNames(std::move(list.sessions), auth, context);
}

// Turns the first entry of validation.fields into a booking result; later entries are ignored.
// Nothing is returned if the object, the list or a whole-number code is missing, which the callers
// take as "no failure reported". It is applied to the answer of each booking step, because any of
// them can carry a refusal.
std::optional<VelocourService::BookingResult>
VelocourService::validationFailure(const QJsonObject &answer)
{
    const auto validation = JsonFields::object(answer, QStringLiteral("validation"));
    const auto fields =
        validation ? JsonFields::objectList(*validation, QStringLiteral("fields")) : std::nullopt;
    if (!fields || fields->isEmpty())
        return std::nullopt;
    const auto code = JsonFields::integer(fields->first(), QStringLiteral("code"));
    if (!code)
        return std::nullopt;
    switch (*code) {
    case 30:
        return BookingResult::full();
    case 37:
        return BookingResult::failed(QStringLiteral("Booking window closed"));
    case 40:
        return BookingResult::tooSoon();
    // An unknown code still counts as a failure and is shown by number, so code 12 gives
    // "Registration error code 12".
    default:
        return BookingResult::failed(QStringLiteral("Registration error code ") +
                                     QString::number(*code));
    }
}

// Books in up to three requests: this method creates the registration, and unless the answer
// already says it is complete, completeRegistration reads and completes it. Refusals come back as
// a BookingResult, while HTTP errors and bodies that are not JSON objects throw.
QCoro::Task<VelocourService::BookingResult> VelocourService::registerSession(VelocourAuth auth,
                                                                             Session session,
                                                                             bool waitlist,
                                                                             RunContext context)
{
    // A member id that is not a number would book someone else's member 0; refuse instead.
    const auto memberId = JsonFields::wholeNumber(auth.memberId);
    if (!memberId)
        co_return BookingResult::failed(
            QStringLiteral("The saved Velocour login has no numeric member id; sign in again"));

    QJsonObject body{{QStringLiteral("eventId"), session.id},
                     {QStringLiteral("memberId"), QJsonArray{*memberId}}};
    // The key is sent only when true; an ordinary booking leaves it out instead of sending false.
    if (waitlist)
        body.insert(QStringLiteral("waitlist"), true);
    HTTPRequest registration = request(m_base + QStringLiteral("/sys/registrations/V3/ux/event"),
                                       QByteArrayLiteral("POST"), &auth, Credentials::session);
    registration.body = jsonBody(body);
    const HTTPResponse response = co_await m_session.data(registration, context);
    assertHTTP(response, QStringLiteral("registerSession"));
    const QJsonObject answer = jsonObject(response.body);

    // Looked at before regId, so that a refusal without a registration id is reported with its
    // real reason and not as a missing id.
    if (auto failure = validationFailure(answer))
        co_return *failure;
    const auto regId = JsonFields::integer(answer, QStringLiteral("regId"));
    if (!regId)
        co_return BookingResult::failed(QStringLiteral("Missing regId in response"));
    // Whether this counts as booked or waitlisted follows from what the caller asked for, not from
    // a field of the answer.
    const BookingResult success =
        waitlist ? BookingResult::waitlisted(*regId) : BookingResult::booked(*regId);
    const auto status = JsonFields::text(answer, QStringLiteral("regStatus"));
    if (status && status->toLower() == QStringLiteral("complete"))
        co_return success;

    // An empty result means the completion found nothing wrong, so the success prepared above
    // applies; a filled one is the failure to report instead.
    const auto completion = co_await completeRegistration(*regId, *memberId, auth, context);
    co_return completion.value_or(success);
}

// Reads the registration, checks that it can be completed here, and then completes it. Returns
// nothing when done and a failure otherwise. The checks must come before the PUT, which is the
// step that finishes the booking.
QCoro::Task<std::optional<VelocourService::BookingResult>>
VelocourService::completeRegistration(qint64 regId, qint64 memberId, VelocourAuth auth,
                                      RunContext context)
{
    const QString registrationUrl =
        m_base + QStringLiteral("/sys/registrations/V3/ux/event/") + QString::number(regId);
    const HTTPRequest read =
        request(registrationUrl, QByteArrayLiteral("GET"), &auth, Credentials::session);
    const HTTPResponse readResponse = co_await m_session.data(read, context);
    assertHTTP(readResponse, QStringLiteral("getRegistration"));
    const QJsonObject registration = jsonObject(readResponse.body);

    if (auto failure = validationFailure(registration))
        co_return failure;
    // A missing payment mode compares unequal and lets the booking go on; only "upFront", in
    // exactly this spelling, stops it.
    if (JsonFields::text(registration, QStringLiteral("paymentMode")) == QStringLiteral("upFront"))
        co_return BookingResult::failed(
            QStringLiteral("Paid session; finish booking it on the Velocour site"));

    // The agreement id may come as a number or as text: 17 and "17" both give [17]. With no
    // agreement or no readable id the array stays empty and is sent all the same.
    QJsonArray acceptedDocuments;
    if (const auto agreement = JsonFields::object(registration, QStringLiteral("agreement"))) {
        const QJsonValue id = agreement->value(QStringLiteral("agreementId"));
        if (const auto whole = JsonFields::integer(id))
            acceptedDocuments.append(*whole);
        else if (const auto parsed =
                     id.isString() ? JsonFields::wholeNumber(id.toString()) : std::nullopt)
            acceptedDocuments.append(*parsed);
    }

    HTTPRequest complete = request(registrationUrl + QStringLiteral("/complete"),
                                   QByteArrayLiteral("PUT"), &auth, Credentials::session);
    complete.body = jsonBody(QJsonObject{{QStringLiteral("memberId"), QJsonArray{memberId}},
                                         {QStringLiteral("acceptedDocuments"), acceptedDocuments}});
    const HTTPResponse completeResponse = co_await m_session.data(complete, context);
    assertHTTP(completeResponse, QStringLiteral("completeRegistration"));

    QJsonObject answer;
    try {
        answer = jsonObject(completeResponse.body);
    } catch (const std::exception &) {
        // The completion's answer is read leniently: an empty or odd body still means done.
    }
    // After an unreadable body the answer is an empty object, in which neither this check nor the
    // status check below finds a failure.
    if (auto failure = validationFailure(answer))
        co_return failure;
    const QString status =
        JsonFields::text(answer, QStringLiteral("regStatus")).value_or(QString()).toLower();
    // Only these four words, in any letter case, count as not completed. A missing status becomes
    // empty text, matches none of them and passes as done, as does a word not listed here.
    for (const auto &unfinished : {QStringLiteral("pending"), QStringLiteral("expired"),
                                   QStringLiteral("cancelled"), QStringLiteral("canceled")}) {
        if (status == unfinished)
            co_return BookingResult::failed(QStringLiteral("Velocour left the registration ") +
                                            status + QStringLiteral(", not completed"));
    }
    co_return std::nullopt;
}

// Fetches the detail anew on each call. Cost, registered count and level text all come from this
// same answer, so a caller that needs several of them saves requests by reading them from one
// detail.
QCoro::Task<QJsonObject> VelocourService::fetchEventDetail(QString eventId, VelocourAuth auth,
                                                           RunContext context)
{
    const HTTPRequest detail = request(eventUrl(eventId, QString()), QByteArrayLiteral("GET"),
                                       &auth, Credentials::session);
    const HTTPResponse response = co_await gated(detail, context);
    assertHTTP(response, QStringLiteral("fetchEventDetail(") + eventId + QStringLiteral(")"));
    co_return jsonObject(response.body);
}

QCoro::Task<VelocourService::RegistrationDetail>
VelocourService::fetchRegistrationDetail(QString eventId, VelocourAuth auth, RunContext context)
{
    HTTPRequest detail = request(eventUrl(eventId, QStringLiteral("/registration")),
                                 QByteArrayLiteral("GET"), &auth, Credentials::session);
    detail.timeout = 20s;
    const HTTPResponse response = co_await gated(detail, context);
    assertHTTP(response,
               QStringLiteral("fetchRegistrationDetail(") + eventId + QStringLiteral(")"));
    const QJsonObject answer = jsonObject(response.body);
    // The three values are read independently: one that is missing or unreadable is left empty
    // without affecting the others.
    co_return RegistrationDetail{smallInteger(answer.value(QStringLiteral("remainingSpots"))),
                                 smallInteger(answer.value(QStringLiteral("totalWaitlisted"))),
                                 sessionSize(answer)};
}

QCoro::Task<std::optional<double>>
VelocourService::fetchEventCost(QString eventId, VelocourAuth auth, RunContext context)
{
    const QJsonObject detail = co_await fetchEventDetail(eventId, auth, context);
    const auto cost = JsonFields::number(detail, QStringLiteral("cost"));
    // A cost of zero or below gives nothing, just like a missing one, so callers can't tell a free
    // event from one without a price.
    co_return cost &&*cost > 0 ? cost : std::nullopt;
}

QCoro::Task<std::optional<int>>
VelocourService::fetchRegisteredCount(QString eventId, VelocourAuth auth, RunContext context)
{
    const QJsonObject detail = co_await fetchEventDetail(eventId, auth, context);
    co_return smallInteger(detail.value(QStringLiteral("registeredGuestCount")));
}

QCoro::Task<std::optional<QString>>
VelocourService::fetchEventAttributeText(QString eventId, VelocourAuth auth, RunContext context)
{
    const QJsonObject detail = co_await fetchEventDetail(eventId, auth, context);
    co_return levelDescriptor(
        JsonFields::object(detail, QStringLiteral("customAttributes")).value_or(QJsonObject()));
}

// Tries the plain size field first and then the roster rule's maxAttendees. If totalSpots is
// present it is the only plain field tried: with an unreadable totalSpots and a capacity of 12,
// the 12 is passed over and the roster rule decides.
std::optional<int> VelocourService::sessionSize(const QJsonObject &registrationDetail)
{
    const QString sizeKey = registrationDetail.contains(QStringLiteral("totalSpots"))
                                ? QStringLiteral("totalSpots")
                                : QStringLiteral("capacity");
    if (const auto size = smallInteger(registrationDetail.value(sizeKey)))
        return size;
    const auto rules = JsonFields::object(registrationDetail, QStringLiteral("rules"));
    const auto roster =
        rules ? JsonFields::object(*rules, QStringLiteral("rosterLimitRule")) : std::nullopt;
    if (!roster)
        return std::nullopt;
    return smallInteger(roster->value(QStringLiteral("maxAttendees")));
}

// Builds the level text from the rating bounds and weighs it against the free "attribute text".
// Free text wins if it holds a rating range itself; otherwise the bounds win, and free text
// without a range is used only when there are no bounds.
std::optional<QString> VelocourService::levelDescriptor(const QJsonObject &customAttributes)
{
    std::optional<QString> descriptor;
    // Doubles come first and the first format with any bound ends the loop, so singles bounds
    // count only when doubles has none. Doubles "3.0" and "3.5" give "3.0-3.5 DUPR", a lone
    // singles minimum of 4 gives "Singles 4+ DUPR", and a lone doubles maximum of 3.5 gives
    // "NR-3.5 DUPR".
    for (const auto &format : {QStringLiteral("doubles"), QStringLiteral("singles")}) {
        const auto minimum =
            duprBound(customAttributes, QStringLiteral("min ") + format + QStringLiteral(" dupr"));
        const auto maximum =
            duprBound(customAttributes, QStringLiteral("max ") + format + QStringLiteral(" dupr"));
        const QString prefix =
            format == QStringLiteral("singles") ? QStringLiteral("Singles ") : QString();
        if (minimum && maximum)
            descriptor = prefix + *minimum + QLatin1Char('-') + *maximum + QStringLiteral(" DUPR");
        else if (minimum)
            descriptor = prefix + *minimum + QStringLiteral("+ DUPR");
        else if (maximum)
            descriptor = prefix + QStringLiteral("NR-") + *maximum + QStringLiteral(" DUPR");
        if (descriptor)
            break;
    }

    const QString text =
        ServiceText::cleaned(JsonFields::text(customAttributes, QStringLiteral("attribute text"))
                                 .value_or(QString()))
            .trimmed();
    if (text.isEmpty())
        return descriptor;
    const RatingRange range = SessionClassifier::extractRange(text);
    if (range.floor || range.ceiling)
        return text;
    return descriptor ? descriptor : std::optional<QString>(text);
}

// Says whether a title leaves the level open and so deserves a request for the event's detail. A
// rating range or one of the words below settles it.
bool VelocourService::needsAttributeLookup(const QString &title)
{
    const RatingRange range = SessionClassifier::extractRange(title);
    if (range.floor || range.ceiling)
        return false;
    static const QStringList genericWords = {
        QStringLiteral("all levels"), QStringLiteral("single"), QStringLiteral("mandatory"),
        QStringLiteral("byop"),       QStringLiteral("drill"),  QStringLiteral("women"),
        QStringLiteral("woman"),      QStringLiteral("ladies")};
    const QString lower = title.toLower();
    // Matches parts of words in the lowercased title, so "single" also covers "Singles" and
    // "drill" covers "Drills". New entries must be lowercase and will match inside longer words
    // too.
    for (const QString &word : genericWords) {
        if (lower.contains(word))
            return false;
    }
    return true;
}

// Returns the id along with the text, so that the caller can match results to sessions without
// relying on their order.
QCoro::Task<std::pair<QString, std::optional<QString>>>
VelocourService::attributeTextOrNothing(QString eventId, VelocourAuth auth, RunContext context)
{
    try {
        auto text = co_await fetchEventAttributeText(eventId, auth, context);
        co_return std::pair{eventId, std::move(text)};
    } catch (const std::exception &) {
        // A failed look-up only means no level text for this session this time; a Stop stops.
        if (Cancellation::isCancellation(std::current_exception()))
            throw;
        co_return std::pair{eventId, std::optional<QString>()};
    }
}

// Appends level text to the names of sessions whose titles need it. The number and order of
// sessions stay as given; only names change.
QCoro::Task<QList<Session>>
VelocourService::enrichGenericNames(QList<Session> sessions, VelocourAuth auth, RunContext context)
{
    QStringList candidates;
    QHash<QString, QString> candidateNames;
    // A schedule repeats its titles week after week: each is judged once.
    QHash<QString, bool> judged;
    // Serves plain titles and, further down, titles joined with cached text; both are keyed by the
    // full string, so the two kinds of verdict don't mix.
    const auto needsLookup = [&judged](const QString &title) {
        auto found = judged.constFind(title);
        if (found == judged.cend())
            found = judged.insert(title, needsAttributeLookup(title));
        return *found;
    };
    for (const Session &session : sessions) {
        if (needsLookup(session.name)) {
            candidates.append(session.id);
            candidateNames.insert(session.id, session.name);
        }
    }
    if (candidates.isEmpty())
        co_return sessions;

    QHash<QString, QString> texts = m_attributeCache.getMany(candidates);
    std::vector<QString> toLookUp;
    QSet<QString> queued;
    for (const QString &id : candidates) {
        const auto cached = texts.constFind(id);
        // A cached text settles the matter only if title and text together no longer need a
        // look-up. Otherwise it is fetched again, as the club may have added a level since; the
        // old text stays in the map and is still used if that look-up brings nothing.
        const bool settled =
            cached != texts.constEnd() &&
            !needsLookup(candidateNames.value(id) + QStringLiteral(" : ") + *cached);
        // A session id that occurs twice among the candidates is queued for one request only.
        if (!settled && !queued.contains(id)) {
            queued.insert(id);
            toLookUp.push_back(id);
        }
    }

    if (!toLookUp.empty()) {
        // Captures login and context by value, and attributeTextOrNothing takes its arguments by
        // value too, so each running look-up owns what it uses.
        const auto lookUp = [this, auth, context](QString id) {
            return attributeTextOrNothing(std::move(id), auth, context);
        };
        const auto results = co_await ParallelTaskService::map(std::move(toLookUp), lookUp);
        QHash<QString, QString> fetched;
        for (const auto &[id, text] : results) {
            // Failed and empty look-ups are not stored, so such a session is tried again on the
            // next fetch instead of being remembered as having no level.
            if (text && !text->isEmpty())
                fetched.insert(id, *text);
        }
        if (!fetched.isEmpty()) {
            m_attributeCache.setMany(fetched);
            // Fresh texts replace older cached ones under the same id, so the loop below uses the
            // newest text known.
            texts.insert(fetched);
        }
    }

    for (Session &session : sessions) {
        const auto text = texts.constFind(session.id);
        if (text != texts.constEnd())
            session.name =
                ServiceText::cleaned(QString(session.name + QStringLiteral(" : ") + *text));
    }
    co_return sessions;
}
