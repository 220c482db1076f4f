/*
 * Opens, reads and completes a member's registrations over HTTP. handle() picks the action by path
 * and then by method, and the two actions that change something check the body and the member
 * first. A new registration is judged by decide(), and its outcome is recorded with the time it
 * arrived. Sessions with immediate completion go straight on to finish(); the others stay pending
 * until a completion request. finish() is the one place here that gives the member a place or a
 * waitlist position.
 */
#include "DemoBookingRoutes.h"

#include "DemoSeats.h"
#include "Platform/Clock.h"

#include <QJsonArray>

namespace {

// The field is eventId for each refusal, so a client has to tell them apart by code or message.
DemoResponse validation(int code, const QString &message)
{
    const QJsonObject field{{QStringLiteral("code"), code},
                            {QStringLiteral("field"), QStringLiteral("eventId")},
                            {QStringLiteral("message"), message}};
    return DemoResponse::json({{QStringLiteral("validation"),
                                QJsonObject{{QStringLiteral("fields"), QJsonArray{field}}}}});
}

DemoResponse status(const DemoMember::Registration &registration)
{
    return DemoResponse::json(
        {{QStringLiteral("regId"), registration.regId},
         {QStringLiteral("eventId"), registration.eventId},
         {QStringLiteral("regStatus"),
          registration.complete ? QStringLiteral("Complete") : QStringLiteral("Pending")}});
}

bool needsAgreement(const DemoSession &session)
{
    return session.completion == DemoSession::Completion::Agreement ||
           session.completion == DemoSession::Completion::AgreementText;
}

} // namespace

DemoBookingRoutes::DemoBookingRoutes(const DemoSchedule &schedule, DemoMember &member,
                                     const Clock &clock, DemoArrivals &arrivals)
    : m_schedule(schedule)
    , m_member(member)
    , m_clock(clock)
    , m_arrivals(arrivals)
{}

// Expects a path that starts with registrationPath. A path of the wrong shape gets 404 whatever
// its method; a known path with the wrong method gets 405.
DemoResponse DemoBookingRoutes::handle(const DemoRequest &request, const QString &path)
{
    if (path == registrationPath) {
        return request.method == "POST" ? registerForEvent(request)
                                        : DemoResponse::error(405, QStringLiteral("Use POST"));
    }
    // Skips the slash after the prefix: "/12/complete" gives "12" and "complete". split() returns
    // at least one part, so first() has something to read, and an empty part fails as a number.
    const QStringList rest = path.mid(registrationPath.size() + 1).split(QLatin1Char('/'));
    bool isNumber = false;
    const int regId = rest.first().toInt(&isNumber);
    if (!isNumber || rest.size() > 2 || (rest.size() == 2 && rest.last() != u"complete")) {
        return DemoResponse::error(404, QStringLiteral("No such registration"));
    }
    if (rest.size() == 1) {
        return request.method == "GET" ? readRegistration(regId)
                                       : DemoResponse::error(405, QStringLiteral("Use GET"));
    }
    return request.method == "PUT" ? completeRegistration(request, regId)
                                   : DemoResponse::error(405, QStringLiteral("Use PUT"));
}

bool DemoBookingRoutes::isMembersBody(const QJsonObject &body) const
{
    const QJsonArray memberIds = body.value(QStringLiteral("memberId")).toArray();
    return memberIds.size() == 1 && memberIds.first().isDouble() &&
           memberIds.first().toDouble() == m_member.memberId();
}

DemoResponse DemoBookingRoutes::registerForEvent(const DemoRequest &request)
{
    const auto body = request.jsonBody();
    if (!body || !body->value(QStringLiteral("eventId")).isString()) {
        return DemoResponse::error(400, QStringLiteral("eventId is required"));
    }
    if (!isMembersBody(*body)) {
        return DemoResponse::error(403, QStringLiteral("memberId does not belong to this login"));
    }
    // The clock is read once, so the recorded time is the one the decision was based on, even if
    // booking opens in between. Requests answered with 400 or 403 above leave no arrival.
    DemoArrivals::Arrival arrival{body->value(QStringLiteral("eventId")).toString(),
                                  body->value(QStringLiteral("waitlist")).toBool(false),
                                  m_clock.now(), QString()};
    const auto [response, answer] = decide(arrival);
    arrival.answer = answer;
    m_arrivals.record(std::move(arrival));
    return response;
}

// The order of the checks settles which refusal is given when several apply: a cancelled session
// that is not open yet answers windowClosed, not tooSoon. Nothing is opened for the member until
// all of them have passed.
std::pair<DemoResponse, QString> DemoBookingRoutes::decide(const DemoArrivals::Arrival &arrival)
{
    const DemoSession *session = m_schedule.session(arrival.eventId);
    if (!session) {
        return {DemoResponse::error(404, QStringLiteral("No such event")),
                QStringLiteral("unknown")};
    }
    // A request at the exact start time is already too late.
    if (session->canceled || session->start <= arrival.at) {
        return {validation(windowClosedCode, QStringLiteral("Registration is closed")),
                QStringLiteral("windowClosed")};
    }
    // The opening moment itself counts as open; one millisecond earlier is too soon.
    if (arrival.at < session->bookingOpens()) {
        return {validation(tooSoonCode, QStringLiteral("Registration is not open yet")),
                QStringLiteral("tooSoon")};
    }
    if (m_member.holding(session->id)) {
        return {validation(alreadyRegisteredCode, QStringLiteral("Already registered")),
                QStringLiteral("alreadyRegistered")};
    }
    const DemoSeats seats(*session, m_member);
    // A full session turns away a plain request at once, but a waitlist request only when the
    // waitlist is full too.
    if (seats.isFull() && (!arrival.waitlist || seats.isWaitlistFull())) {
        return {validation(fullCode, QStringLiteral("Class is full")), QStringLiteral("full")};
    }
    // A waitlist request for a session with places books a place.
    const DemoMember::Registration &opened = m_member.openRegistration(session->id, seats.isFull());
    // `opened` is const, and finish() has to mark the registration complete, so it is looked up
    // again by its id.
    DemoMember::Registration &registration = *m_member.registration(opened.regId);
    // Other kinds of session are answered as Pending and wait for completeRegistration().
    if (session->completion == DemoSession::Completion::Immediate) {
        if (auto refusal = finish(registration)) {
            return {*refusal, QStringLiteral("refused")};
        }
    }
    return {status(registration),
            seats.isFull() ? QStringLiteral("waitlisted") : QStringLiteral("registered")};
}

DemoResponse DemoBookingRoutes::readRegistration(int regId) const
{
    DemoMember::Registration *registration = m_member.registration(regId);
    // One null session stands for both an unknown registration and an event that is not in the
    // schedule.
    const DemoSession *session = registration ? m_schedule.session(registration->eventId) : nullptr;
    if (!session) {
        return DemoResponse::error(404, QStringLiteral("No such registration"));
    }
    QJsonObject answer{{QStringLiteral("regId"), registration->regId},
                       {QStringLiteral("eventId"), registration->eventId},
                       {QStringLiteral("regStatus"), registration->complete
                                                         ? QStringLiteral("Complete")
                                                         : QStringLiteral("Pending")}};
    answer.insert(QStringLiteral("paymentMode"),
                  session->completion == DemoSession::Completion::PaymentUpFront
                      ? QStringLiteral("upFront")
                      : QStringLiteral("none"));
    if (needsAgreement(*session)) {
        // The same id goes out as a text for one kind of session and as a number for the other:
        // "12" or 12.
        const QJsonValue agreementId = session->completion == DemoSession::Completion::AgreementText
                                           ? QJsonValue(QString::number(session->agreementId))
                                           : QJsonValue(session->agreementId);
        answer.insert(QStringLiteral("agreement"),
                      QJsonObject{{QStringLiteral("agreementId"), agreementId},
                                  {QStringLiteral("title"), QStringLiteral("Court play waiver")}});
    }
    return DemoResponse::json(answer);
}

DemoResponse DemoBookingRoutes::completeRegistration(const DemoRequest &request, int regId)
{
    const auto body = request.jsonBody();
    if (!body) {
        return DemoResponse::error(400, QStringLiteral("A JSON body is required"));
    }
    if (!isMembersBody(*body)) {
        return DemoResponse::error(403, QStringLiteral("memberId does not belong to this login"));
    }
    DemoMember::Registration *registration = m_member.registration(regId);
    const DemoSession *session = registration ? m_schedule.session(registration->eventId) : nullptr;
    if (!session) {
        return DemoResponse::error(404, QStringLiteral("No such registration"));
    }
    // A repeated completion gets the same answer again and does not reach finish(), which would
    // hold the place a second time.
    if (registration->complete) {
        return status(*registration);
    }
    const QJsonArray accepted = body->value(QStringLiteral("acceptedDocuments")).toArray();
    // JSON values compare by kind as well as by value: an accepted 12 matches agreement 12, the
    // text "12" does not.
    const bool agreed =
        !needsAgreement(*session) || accepted.contains(QJsonValue(session->agreementId));
    // Unpaid or unsigned registrations stay open.
    if (session->completion == DemoSession::Completion::PaymentUpFront || !agreed) {
        // This is a normal answer with Pending, not a refusal. A session with payment up front
        // ends here at each attempt.
        return status(*registration);
    }
    if (auto refusal = finish(*registration)) {
        return *refusal;
    }
    return status(*registration);
}

// The session must exist, as it is used without a check; both callers have looked it up before.
std::optional<DemoResponse> DemoBookingRoutes::finish(DemoMember::Registration &registration)
{
    const DemoSession &session = *m_schedule.session(registration.eventId);
    // Counts the seats again, because they may have been taken between the opening and the
    // completion.
    const DemoSeats seats(session, m_member);
    // Goes by how the registration was opened: a waitlist one is not turned into a booking when a
    // place has become free.
    if (registration.waitlist ? seats.isWaitlistFull() : seats.isFull()) {
        return validation(fullCode, QStringLiteral("Class is full"));
    }
    if (registration.waitlist) {
        // Joins at the end of the line: with three waiting, the member gets position 4.
        m_member.hold(session.id, DemoMember::Holding::Waitlisted, seats.waitlisted() + 1);
    } else {
        m_member.hold(session.id, DemoMember::Holding::Booked);
    }
    // Set last, so a refused registration stays pending and can be completed later.
    registration.complete = true;
    return std::nullopt;
}
