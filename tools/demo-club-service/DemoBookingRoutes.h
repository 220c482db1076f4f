#pragma once

#include "DemoArrivals.h"
#include "DemoMember.h"
#include "DemoRequest.h"
#include "DemoResponse.h"
#include "DemoSchedule.h"

class Clock;

// Registration for a session or its waitlist, and the completion the operator asks for. Refusals
// are answered as validation codes in a 200 answer, as the operator does.
class DemoBookingRoutes
{
public:
    static constexpr int fullCode = 30;
    static constexpr int alreadyRegisteredCode = 35;
    static constexpr int windowClosedCode = 37;
    static constexpr int tooSoonCode = 40;

    static inline const QString registrationPath = QStringLiteral("/sys/registrations/V3/ux/event");

    // Every registration request is noted in `arrivals`.
    DemoBookingRoutes(const DemoSchedule &schedule, DemoMember &member, const Clock &clock,
                      DemoArrivals &arrivals);

    // Answers requests whose path (below the relay prefix) starts with `registrationPath`.
    DemoResponse handle(const DemoRequest &request, const QString &path);

private:
    DemoResponse registerForEvent(const DemoRequest &request);
    // The answer to one registration request and its name for the arrivals list.
    std::pair<DemoResponse, QString> decide(const DemoArrivals::Arrival &arrival);
    DemoResponse readRegistration(int regId) const;
    DemoResponse completeRegistration(const DemoRequest &request, int regId);

    bool isMembersBody(const QJsonObject &body) const;
    // Books the member, or puts them on the waitlist; the refusal when that is no longer possible.
    std::optional<DemoResponse> finish(DemoMember::Registration &registration);

    const DemoSchedule &m_schedule;
    DemoMember &m_member;
    const Clock &m_clock;
    DemoArrivals &m_arrivals;
};
