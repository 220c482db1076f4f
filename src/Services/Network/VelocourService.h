#pragma once

#include "Models/Session.h"
#include "Models/VelocourAuth.h"
#include "Platform/RunContext.h"
#include "Services/Network/HTTPRequest.h"
#include "Services/Network/HTTPResponse.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <utility>
#include <vector>

class Clock;
class DebugLogService;
class HTTPService;
class KeychainService;
class RequestGateService;
class SessionAttributeStore;
class UserDefaults;

// The client of the club operator's member web service, reached through the relay. Look-ups wait
// for a slot of the request gate in the caller's lane; the sign-in and the booking requests go
// straight out. The client never retries, never signs in on its own and logs nothing but the
// schedule paging warning (the HTTP layer logs each request). Errors: VCError, JSONReadError,
// URLError. Used from the main thread only.
class VelocourService
{
public:
    struct BookingResult
    {
        enum class Kind
        {
            booked,
            waitlisted,
            failed,
            tooSoon,
            full,
            alreadyBooked
        };

        Kind kind = Kind::failed;
        qint64 regId = 0;
        QString message;

        static BookingResult booked(qint64 regId) { return {Kind::booked, regId, {}}; }
        static BookingResult waitlisted(qint64 regId) { return {Kind::waitlisted, regId, {}}; }
        static BookingResult failed(QString message)
        {
            return {Kind::failed, 0, std::move(message)};
        }
        static BookingResult tooSoon() { return {Kind::tooSoon, 0, {}}; }
        static BookingResult full() { return {Kind::full, 0, {}}; }
        static BookingResult alreadyBooked() { return {Kind::alreadyBooked, 0, {}}; }

        bool operator==(const BookingResult &) const = default;
    };

    struct Profile
    {
        std::optional<int> homeClubId;
        // A std::vector: comparing Qt 6.4's empty lists passes a null pointer to memcmp.
        std::vector<int> availableClubs;

        bool operator==(const Profile &) const = default;
    };

    struct RegistrationDetail
    {
        std::optional<int> remainingSpots;
        std::optional<int> totalWaitlisted;
        std::optional<int> totalSpots;

        bool operator==(const RegistrationDetail &) const = default;
    };

    static inline const QStringList scheduleInterests = {QStringLiteral("Pickleball Open Play"),
                                                         QStringLiteral("Pickleball Clinic")};

    VelocourService(HTTPService &session, SessionAttributeStore &attributeCache,
                    RequestGateService &gate, DebugLogService &debugLog, KeychainService &keychain,
                    UserDefaults &defaults, const Clock &clock);
    VelocourService(const VelocourService &) = delete;
    VelocourService &operator=(const VelocourService &) = delete;

    // The relay's address + "/velocour", fixed at creation.
    QString base() const { return m_base; }

    // Signs in and saves the login before returning it.
    QCoro::Task<VelocourAuth> login(QString email, QString password, RunContext context);
    // The saved login while it is complete and fresh, else a new sign-in.
    QCoro::Task<VelocourAuth> validAuth(QString email, QString password, RunContext context);
    QCoro::Task<Profile> fetchProfile(VelocourAuth auth, RunContext context);
    // A short request the relay answers, sent as the registration goes (outside the gate), whose
    // answer is dropped: it leaves a connection open for the next request.
    QCoro::Task<> openConnection(VelocourAuth auth, RunContext context);
    // Every page of both interests, de-duplicated (first copy wins), generic titles enriched.
    QCoro::Task<QList<Session>> fetchSchedule(VelocourAuth auth, QString location, QString timeZone,
                                              QDateTime start, QDateTime end, RunContext context);
    QCoro::Task<QList<Session>> fetchAndParseReservations(VelocourAuth auth, QString gymTimezone,
                                                          QDateTime start, QDateTime end,
                                                          RunContext context);
    // Never returns alreadyBooked.
    QCoro::Task<BookingResult> registerSession(VelocourAuth auth, Session session, bool waitlist,
                                               RunContext context);
    QCoro::Task<RegistrationDetail> fetchRegistrationDetail(QString eventId, VelocourAuth auth,
                                                            RunContext context);
    QCoro::Task<std::optional<double>> fetchEventCost(QString eventId, VelocourAuth auth,
                                                      RunContext context);
    QCoro::Task<std::optional<int>> fetchRegisteredCount(QString eventId, VelocourAuth auth,
                                                         RunContext context);
    QCoro::Task<std::optional<QString>> fetchEventAttributeText(QString eventId, VelocourAuth auth,
                                                                RunContext context);

    static bool needsAttributeLookup(const QString &title);
    static std::optional<BookingResult> validationFailure(const QJsonObject &answer);
    static std::optional<int> sessionSize(const QJsonObject &registrationDetail);
    static std::optional<QString> levelDescriptor(const QJsonObject &customAttributes);

private:
    enum class Credentials
    {
        none,
        session,
        sessionAndBearer
    };

    HTTPRequest request(const QString &urlText, QByteArray method, const VelocourAuth *auth,
                        Credentials credentials) const;
    HTTPRequest request(QUrl url, QByteArray method, const VelocourAuth *auth,
                        Credentials credentials) const;
    QUrl eventUrl(const QString &eventId, const QString &suffix) const;
    QCoro::Task<HTTPResponse> gated(HTTPRequest request, RunContext context);
    static void assertHTTP(const HTTPResponse &response, const QString &context);
    static QJsonObject jsonObject(const QByteArray &body);

    QCoro::Task<std::optional<BookingResult>>
    completeRegistration(qint64 regId, qint64 memberId, VelocourAuth auth, RunContext context);
    QCoro::Task<QJsonObject> fetchEventDetail(QString eventId, VelocourAuth auth,
                                              RunContext context);
    QCoro::Task<std::pair<QString, std::optional<QString>>>
    attributeTextOrNothing(QString eventId, VelocourAuth auth, RunContext context);
    QCoro::Task<QList<Session>> enrichGenericNames(QList<Session> sessions, VelocourAuth auth,
                                                   RunContext context);

    const QString m_base;
    HTTPService &m_session;
    SessionAttributeStore &m_attributeCache;
    RequestGateService &m_gate;
    DebugLogService &m_debugLog;
    KeychainService &m_keychain;
    UserDefaults &m_defaults;
    const Clock &m_clock;
    // Event addresses by id and suffix: a schedule's events are asked for sync after sync, and
    // each address is encoded and parsed once.
    mutable QHash<std::pair<QString, QString>, QUrl> m_eventUrls;
};
