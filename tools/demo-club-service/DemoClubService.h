#pragma once

#include "DemoArrivals.h"
#include "DemoClock.h"
#include "DemoControlGate.h"
#include "DemoFaults.h"
#include "DemoMember.h"
#include "DemoRatingRoutes.h"
#include "DemoRelayRoutes.h"
#include "DemoSchedule.h"

#include <QAbstractHttpServer>
#include <QUrl>

#include <optional>

class QHttpServerResponder;

// A local stand-in for the club relay and the rating look-up, on 127.0.0.1 only. Relay paths are
// under "/velocour", the look-up under "/api/dupr". For a client that has the control token,
// "/_demo/faults" makes later answers slow or failing, "/_demo/sessions" adds a home-club session
// opening at a given moment, "/_demo/registrations" lists when each registration arrived,
// "/_demo/clock" sets or moves the service's time and "/_demo/reservations/cancel" drops a
// reservation.
class DemoClubService final : public QAbstractHttpServer
{
    Q_OBJECT

public:
    struct Options
    {
        QString memberEmail = QStringLiteral("demo@example.com");
        QString memberPassword = QStringLiteral("pickle-demo");
        quint32 seed = 20240917;
    };

    // The service's time follows the system's until "/_demo/clock" sets or moves it.
    explicit DemoClubService(const Options &options, QObject *parent = nullptr);
    // The same over `clock`.
    DemoClubService(const Options &options, const Clock &clock, QObject *parent = nullptr);

    // Port 0 lets the system pick one. The port listened on, or nothing when listening failed.
    std::optional<quint16> listenOnLoopback(quint16 port);
    // "http://127.0.0.1:PORT", once listening.
    QUrl baseUrl() const { return m_baseUrl; }
    // What the control routes require in DemoControlGate::tokenHeader.
    const QByteArray &controlToken() const { return m_control.token(); }

    const DemoSchedule &schedule() const { return m_schedule; }
    const DemoMember &member() const { return m_member; }
    DemoMember &member() { return m_member; }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    void holdSampleReservations();
    DemoResponse answer(const DemoRequest &request, const std::optional<DemoFaults::Fault> &fault);
    DemoResponse control(const DemoRequest &request);
    DemoResponse controlFaults(const DemoRequest &request);
    // Drops one of the member's reservations, as if the club had cancelled it.
    DemoResponse cancelReservation(const DemoRequest &request);
    static void send(QHttpServerResponder &responder, const DemoResponse &response);

    DemoResponse controlSessions(const DemoRequest &request);
    DemoResponse controlRegistrations(const DemoRequest &request);
    DemoResponse controlClock(const DemoRequest &request);

    DemoClock m_clock;
    DemoArrivals m_arrivals;
    DemoSchedule m_schedule;
    DemoMember m_member;
    DemoRelayRoutes m_relay;
    DemoRatingRoutes m_rating;
    DemoFaults m_faults;
    DemoControlGate m_control;
    QUrl m_baseUrl;
};
