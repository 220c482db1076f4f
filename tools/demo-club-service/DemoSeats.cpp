/*
 * Adds the member's own booking or waitlist place to a session's generated counts; the holding is
 * looked up once, at construction.
 */
#include "DemoSeats.h"

DemoSeats::DemoSeats(const DemoSession &session, const DemoMember &member)
    : m_session(session)
    , m_holding(member.holding(session.id))
{}

int DemoSeats::registered() const
{
    return m_session.registered + (m_holding == DemoMember::Holding::Booked ? 1 : 0);
}

int DemoSeats::waitlisted() const
{
    return m_session.waitlisted + (m_holding == DemoMember::Holding::Waitlisted ? 1 : 0);
}

QString DemoSeats::callToAction() const
{
    // The member's own place is checked before fullness, so someone booked into a full session
    // still gets "Cancel".
    if (m_holding == DemoMember::Holding::Booked) {
        return QStringLiteral("Cancel");
    }
    if (m_holding == DemoMember::Holding::Waitlisted) {
        return QStringLiteral("Cancel Waitlist");
    }
    if (!isFull()) {
        return QStringLiteral("Register");
    }
    return isWaitlistFull() ? QStringLiteral("Full") : QStringLiteral("Waitlist");
}
