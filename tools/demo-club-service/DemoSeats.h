#pragma once

#include "DemoMember.h"
#include "DemoSession.h"

// A session's places as the service reports them: the generated counts plus the member's own
// booking or waitlist place.
class DemoSeats
{
public:
    DemoSeats(const DemoSession &session, const DemoMember &member);

    int registered() const;
    int waitlisted() const;
    int remaining() const { return m_session.capacity - registered(); }
    bool isFull() const { return remaining() <= 0; }
    bool isWaitlistFull() const { return waitlisted() >= m_session.waitlistCapacity; }
    // "Register", "Waitlist", "Full", or "Cancel" / "Cancel Waitlist" for the member's own.
    QString callToAction() const;

private:
    const DemoSession &m_session;
    std::optional<DemoMember::Holding> m_holding;
};
