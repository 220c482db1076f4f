/*
 * Runs a demo club as an HTTP service on the loopback address. handleRequest() copies each
 * request, looks for a fault planned for it, and sends the answer at once or after the fault's
 * delay. answer() then chooses by path between the control requests, the relay, the ratings and
 * the update feed. The control requests work on the same clock, schedule, member and arrivals as
 * the relay, so what a test changes there shows in the next answer.
 */
#include "DemoClubService.h"

#include "DemoLoopbackServer.h"
#include "DemoSeats.h"
#include "DemoUpdateFeed.h"
#include "Platform/IcuDateTime.h"
#include "Platform/SystemClock.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <cmath>
#include <memory>

namespace {

// The closing slash is part of the prefix, so "/_demo" alone is not a control path.
const QString controlPrefix = QStringLiteral("/_demo/");
// Stateless, so every service without a clock of its own may read it.
const SystemClock systemClock;

QList<int> clubIds(const QList<Club> &clubs)
{
    QList<int> ids;
    for (const Club &club : clubs) {
        ids.append(club.id);
    }
    return ids;
}

} // namespace

DemoClubService::DemoClubService(const Options &options, QObject *parent)
    : DemoClubService(options, systemClock, parent)
{}

// Members are initialised in the order the class declares them: m_clock has to come before
// m_schedule, and m_schedule before m_member, since each is read for the next. The given clock
// must outlive the service, because m_clock keeps a reference to it.
DemoClubService::DemoClubService(const Options &options, const Clock &clock, QObject *parent)
    : QAbstractHttpServer(parent)
    , m_clock(clock)
    , m_schedule(DemoSchedule::demoClubs(), m_clock.now(), options.seed)
    , m_member(options.memberEmail, options.memberPassword, m_schedule.clubs().first().id,
               clubIds(m_schedule.clubs()))
    , m_relay(m_schedule, m_member, m_clock, m_arrivals)
{
    holdSampleReservations();
}

void DemoClubService::holdSampleReservations()
{
    // Two booked places and one waitlist place at the home club and one booked place at the next
    // club, all in the coming week, plus a class that is not pickleball.
    const QDateTime soon = m_clock.now().addSecs(3600);
    int booked = 0;
    bool waitlisted = false;
    bool bookedElsewhere = false;
    // Takes the first sessions that fit, in the schedule's order. When too few fit, the member
    // simply holds fewer.
    for (const DemoSession &session : m_schedule.sessions()) {
        // Leaves sessions that start an hour or more from now and whose booking is already open,
        // so the member could have made these reservations by now.
        if (session.canceled || session.start < soon || session.bookingOpens() > m_clock.now() ||
            session.interest != DemoSchedule::openPlayInterest) {
            continue;
        }
        const DemoSeats seats(session, m_member);
        const bool atHome = session.club.id == m_member.homeClubId();
        // After two bookings at home, further home sessions with free places are passed over, and
        // only a full one can still match, for the waitlist.
        if (atHome && booked < 2 && !seats.isFull()) {
            m_member.hold(session.id, DemoMember::Holding::Booked);
            ++booked;
        } else if (atHome && !waitlisted && seats.isFull() && !seats.isWaitlistFull()) {
            m_member.hold(session.id, DemoMember::Holding::Waitlisted, seats.waitlisted() + 1);
            waitlisted = true;
        } else if (!atHome && !bookedElsewhere && !seats.isFull()) {
            m_member.hold(session.id, DemoMember::Holding::Booked);
            bookedElsewhere = true;
        }
    }

    const Club &home = m_schedule.clubs().first();
    // Counts the day in the club's time zone, so this is local midnight even when a clock change
    // makes a day 23 or 25 hours long.
    const QDateTime tomorrow = IcuDateTime::addingDays(
        IcuDateTime::startOfDay(m_clock.now(), home.timezone), 1, home.timezone);
    // Seven hours after midnight, which is 07:00 local on a day without a clock change.
    const QDateTime start = tomorrow.addSecs(7 * 3600);
    const auto local = [&](const QDateTime &instant, const QString &pattern) {
        return IcuDateTime::format(instant, pattern, IcuDateTime::posixLocale, home.timezone);
    };
    // The pattern ends in the zone's offset, such as -05:00, so the local time still names one
    // exact moment.
    const QString dateTime = QStringLiteral("yyyy-MM-dd'T'HH:mm:ssxxx");
    const QString eventId = QStringLiteral("gx-") + QString::number(home.id);
    const QString location = QStringLiteral("Studio B, ") + home.location;
    m_relay.addOtherReservation(
        local(start, QStringLiteral("yyyy-MM-dd")),
        {{QStringLiteral("reservationType"), QStringLiteral("Group Exercise")},
         {QStringLiteral("eventId"), eventId},
         {QStringLiteral("eventName"), QStringLiteral("Sunrise Yoga Flow")},
         {QStringLiteral("start"), local(start, dateTime)},
         {QStringLiteral("end"), local(start.addSecs(3600), dateTime)},
         {QStringLiteral("location"), location},
         {QStringLiteral("clubId"), QString::number(home.id)}});
}

// With port 0 the system picks a free port, so callers need the returned number. Nothing is
// returned when the port cannot be opened.
std::optional<quint16> DemoClubService::listenOnLoopback(quint16 port)
{
    auto *server = new DemoLoopbackServer(this);
    if (!server->listen(QHostAddress::LocalHost, port)) {
        // As a child it would otherwise stay until the service itself is destroyed, once for each
        // failed attempt.
        delete server;
        return std::nullopt;
    }
    bind(server);
    const quint16 bound = server->serverPort();
    // The update feed is built from this address, so it has to be set before the first request for
    // the feed.
    m_baseUrl = QUrl(QStringLiteral("http://127.0.0.1:") + QString::number(bound));
    return bound;
}

// Returns true on both ways, which tells Qt that the request is taken care of; unknown paths get
// their 404 from answer().
bool DemoClubService::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Qt's request does not outlast this call, while a delayed answer needs its contents later.
    DemoRequest copy = DemoRequest::from(request);
    std::optional<DemoFaults::Fault> fault;
    // Control requests pass by the faults, so a planned fault can neither hit nor be used up by
    // the request that is meant to clear it.
    if (!copy.path.startsWith(controlPrefix)) {
        fault = m_faults.take(copy.method, copy.path);
    }
    if (!fault || fault->delayMs == 0) {
        QHttpServerResponder responder = makeResponder(request, socket);
        send(responder, answer(copy, fault));
        return true;
    }
    // The client may give up and close the connection while it waits: then nothing is sent.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    // The answer is worked out when the timer fires, not now: a delayed registration arrives at
    // the later time on the service's clock, and has no effect at all if the client has gone by
    // then. The responder cannot be copied, so the lambda shares it through a pointer. With `this`
    // as context, the timer is dropped when the service is destroyed.
    QTimer::singleShot(fault->delayMs, this,
                       [this, responder, connection = QPointer<QTcpSocket>(socket),
                        copy = std::move(copy), fault] {
                           if (connection &&
                               connection->state() == QAbstractSocket::ConnectedState) {
                               send(*responder, answer(copy, fault));
                           }
                       });
    return true;
}

// Qt calls this for requests that handleRequest() does not take. It gives the same 404 as answer()
// does for an unknown path.
void DemoClubService::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    send(responder, DemoResponse::error(404, QStringLiteral("Not found")));
}

DemoResponse DemoClubService::answer(const DemoRequest &request,
                                     const std::optional<DemoFaults::Fault> &fault)
{
    // A fault with a status takes the place of the route, so the request changes nothing. Status 0
    // leaves just the delay, and the request is then handled as usual.
    if (fault && fault->status != 0) {
        if (fault->body.isEmpty()) {
            return DemoResponse::error(fault->status, QStringLiteral("Injected fault"));
        }
        return DemoResponse::raw(fault->status, fault->body, fault->contentType);
    }
    const QString &path = request.path;
    if (path.startsWith(controlPrefix)) {
        return control(request);
    }
    // Matches the prefix alone or followed by a slash, so a longer word that begins the same way
    // is not taken for it. The relay gets the remainder, which is empty or starts with the slash.
    if (path == DemoRelayRoutes::prefix || path.startsWith(DemoRelayRoutes::prefix + u'/')) {
        return m_relay.handle(request, path.mid(DemoRelayRoutes::prefix.size()));
    }
    if (path.startsWith(DemoRatingRoutes::prefix + u'/')) {
        return m_rating.handle(request, path.mid(DemoRatingRoutes::prefix.size()));
    }
    // Other methods on the feed's path fall through to the 404 below.
    if (path == DemoUpdateFeed::path && request.method == "GET") {
        return DemoResponse::raw(200, DemoUpdateFeed::document(m_baseUrl.toString()),
                                 QByteArrayLiteral("application/rss+xml"));
    }
    return DemoResponse::error(404, QStringLiteral("Not found"));
}

// Finds the handler by the exact path, then asks m_control whether to refuse, then calls it. Each
// handler checks the method itself.
DemoResponse DemoClubService::control(const DemoRequest &request)
{
    using Route = DemoResponse (DemoClubService::*)(const DemoRequest &);
    static const QHash<QString, Route> routes{
        {QStringLiteral("/_demo/faults"), &DemoClubService::controlFaults},
        {QStringLiteral("/_demo/sessions"), &DemoClubService::controlSessions},
        {QStringLiteral("/_demo/registrations"), &DemoClubService::controlRegistrations},
        {QStringLiteral("/_demo/clock"), &DemoClubService::controlClock},
        {QStringLiteral("/_demo/reservations/cancel"), &DemoClubService::cancelReservation}};
    const auto route = routes.constFind(request.path);
    if (route == routes.cend()) {
        return DemoResponse::error(404, QStringLiteral("Not found"));
    }
    // The handlers do not ask again, so this has to stay ahead of the call.
    if (auto refusal = m_control.refusal(request)) {
        return *refusal;
    }
    return (this->*route.value())(request);
}

DemoResponse DemoClubService::controlFaults(const DemoRequest &request)
{
    if (request.method == "DELETE") {
        m_faults.clear();
        return DemoResponse::json({});
    }
    if (request.method != "POST") {
        return DemoResponse::error(405, QStringLiteral("Use POST or DELETE"));
    }
    QString error;
    // A request without a JSON body counts as an empty object, which leaves it to fromJson() to
    // judge what is lacking.
    auto fault = DemoFaults::fromJson(request.jsonBody().value_or(QJsonObject()), &error);
    if (!fault) {
        return DemoResponse::error(400, error);
    }
    m_faults.add(std::move(*fault));
    return DemoResponse::json({});
}

DemoResponse DemoClubService::cancelReservation(const DemoRequest &request)
{
    if (request.method != "POST") {
        return DemoResponse::error(405, QStringLiteral("Use POST"));
    }
    const QJsonValue sessionId =
        request.jsonBody().value_or(QJsonObject()).value(QStringLiteral("sessionId"));
    // Checked first, because toString() would turn a number or a missing value into an empty id
    // and the answer would be a misleading 404.
    if (!sessionId.isString()) {
        return DemoResponse::error(400, QStringLiteral("\"sessionId\" must be a text"));
    }
    if (!m_member.release(sessionId.toString())) {
        return DemoResponse::error(404, QStringLiteral("The member holds no such session"));
    }
    return DemoResponse::json({});
}

// Adds a session at the home club. All values are checked before the schedule is touched, so a
// refused request leaves it as it was.
DemoResponse DemoClubService::controlSessions(const DemoRequest &request)
{
    if (request.method != "POST") {
        return DemoResponse::error(405, QStringLiteral("Use POST"));
    }
    const QJsonObject body = request.jsonBody().value_or(QJsonObject());
    const std::optional<QDateTime> opensAt =
        IcuDateTime::parseIso8601(body.value(QStringLiteral("opensAt")).toString());
    if (!opensAt) {
        return DemoResponse::error(400, QStringLiteral("opensAt must be an ISO 8601 time"));
    }
    DemoSchedule::Extra extra;
    extra.opensAt = *opensAt;
    // A missing name, or one that is not a text, keeps the default from Extra.
    extra.name = body.value(QStringLiteral("name")).toString(extra.name);
    extra.customAttributes = body.value(QStringLiteral("customAttributes")).toObject();
    // Gives the fallback only when the key is missing; a wrong value is refused, not replaced. For
    // minutes, 90 passes, while 90.5, the text "90" and 1441 give nothing. The range is tested
    // before the conversion, so the number always fits an int.
    const auto count = [&](const QString &key, int fallback, int low, int high) {
        const QJsonValue value = body.value(key);
        const double number = value.toDouble(fallback);
        return value.isUndefined() || (value.isDouble() && number == std::trunc(number) &&
                                       number >= low && number <= high)
                   ? std::optional<int>(static_cast<int>(number))
                   : std::nullopt;
    };
    const std::optional<int> minutes = count(QStringLiteral("minutes"), extra.minutes, 1, 1440);
    const std::optional<int> capacity = count(QStringLiteral("capacity"), extra.capacity, 1, 500);
    const std::optional<int> registered = count(QStringLiteral("registered"), 0, 0, 500);
    const std::optional<int> waitlisted = count(QStringLiteral("waitlisted"), 0, 0, 8);
    // Each number can be in range and the pair still wrong: 21 registered with a capacity of 20 is
    // refused here.
    if (!minutes || !capacity || !registered || !waitlisted || *registered > *capacity) {
        return DemoResponse::error(
            400, QStringLiteral("minutes, capacity, registered and waitlisted must be whole "
                                "numbers in range, registered at most capacity"));
    }
    extra.minutes = *minutes;
    extra.capacity = *capacity;
    extra.registered = *registered;
    extra.waitlisted = *waitlisted;
    extra.canceled = body.value(QStringLiteral("canceled")).toBool(false);
    const DemoSession &session = m_schedule.addHomeSession(extra);
    return DemoResponse::json({{QStringLiteral("id"), session.id}});
}

DemoResponse DemoClubService::controlRegistrations(const DemoRequest &request)
{
    if (request.method != "GET") {
        return DemoResponse::error(405, QStringLiteral("Use GET"));
    }
    return DemoResponse::json({{QStringLiteral("registrations"), m_arrivals.toJson()}});
}

// Answers with the current time for a GET and after a successful POST, so a test sees the result
// of its change. When a request gives both values, `now` counts and `advanceMs` is ignored.
DemoResponse DemoClubService::controlClock(const DemoRequest &request)
{
    if (request.method == "POST") {
        const QJsonObject body = request.jsonBody().value_or(QJsonObject());
        const QJsonValue now = body.value(QStringLiteral("now"));
        const QJsonValue advance = body.value(QStringLiteral("advanceMs"));
        if (!now.isUndefined()) {
            const std::optional<QDateTime> instant = IcuDateTime::parseIso8601(now.toString());
            if (!instant) {
                return DemoResponse::error(400, QStringLiteral("now must be an ISO 8601 time"));
            }
            m_clock.set(*instant);
        } else if (advance.isDouble() && advance.toDouble() == std::trunc(advance.toDouble()) &&
                   std::abs(advance.toDouble()) <= 1e12) {
            // The bound of 1e12 milliseconds is about 31 years either way, and a double holds
            // whole numbers of that size exactly, so the conversion loses nothing. A negative
            // value moves the clock back.
            m_clock.advance(static_cast<qint64>(advance.toDouble()));
        } else {
            return DemoResponse::error(400, QStringLiteral("Give now or a whole advanceMs"));
        }
    } else if (request.method != "GET") {
        return DemoResponse::error(405, QStringLiteral("Use GET or POST"));
    }
    // Reads the clock after the change, so on a running clock the time can be slightly past the
    // one just set in motion.
    return DemoResponse::json(
        {{QStringLiteral("now"),
          IcuDateTime::format(m_clock.now(), QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.SSS'Z'"),
                              IcuDateTime::posixLocale, QStringLiteral("UTC"))}});
}

// Direct, delayed and not-found answers all leave through here. The status is cast from a plain
// number, so a fault can send one that Qt's enum has no name for.
void DemoClubService::send(QHttpServerResponder &responder, const DemoResponse &response)
{
    responder.write(response.body, {{QByteArrayLiteral("Content-Type"), response.contentType}},
                    static_cast<QHttpServerResponder::StatusCode>(response.status));
}
