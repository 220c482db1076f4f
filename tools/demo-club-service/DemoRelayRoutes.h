#pragma once

#include "DemoBookingRoutes.h"
#include "DemoMember.h"
#include "DemoRequest.h"
#include "DemoResponse.h"
#include "DemoSchedule.h"

#include <QJsonObject>

class Clock;

// The club relay: sign-in, profile, schedules, reservations and event details, and the booking
// requests, each behind the header and session checks of the relay.
class DemoRelayRoutes
{
public:
    static inline const QString prefix = QStringLiteral("/velocour");

    DemoRelayRoutes(const DemoSchedule &schedule, DemoMember &member, const Clock &clock,
                    DemoArrivals &arrivals);

    // `path` is the request path below the prefix.
    DemoResponse handle(const DemoRequest &request, const QString &path);

    // Extra reservations of the member outside pickleball, by club-local day.
    void addOtherReservation(const QString &day, const QJsonObject &reservation);

private:
    std::optional<DemoResponse> refuseHeaders(const DemoRequest &request) const;
    bool isSignedIn(const DemoRequest &request) const;
    DemoResponse route(const DemoRequest &request, const QString &path);

    DemoResponse login(const DemoRequest &request);
    DemoResponse profile(const DemoRequest &request) const;
    DemoResponse classes(const DemoRequest &request) const;
    DemoResponse reservations(const DemoRequest &request) const;
    DemoResponse eventDetail(const QString &eventId) const;
    DemoResponse registrationDetail(const QString &eventId) const;

    QJsonObject activityJson(const DemoSession &session) const;
    QJsonObject reservationJson(const DemoSession &session) const;

    const DemoSchedule &m_schedule;
    DemoMember &m_member;
    const Clock &m_clock;
    DemoBookingRoutes m_booking;
    QList<std::pair<QString, QJsonObject>> m_otherReservations;
};
