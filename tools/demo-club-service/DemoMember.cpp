/*
 * Holds the state of the one member in memory: issued tokens, held sessions and registrations. A
 * request counts as signed in when its token came from `signIn` and its SSO id is the one drawn at
 * construction. Held sessions live in a hash for look-up and in a list for order, and `hold` and
 * `release` must change both together.
 */
#include "DemoMember.h"

#include <QRandomGenerator>

namespace {

QString randomToken(int bytes)
{
    // Unpadded base64url keeps the text usable in headers and URLs: 16 bytes give 22 characters,
    // 32 give 43.
    QByteArray data;
    for (int i = 0; i < bytes; ++i) {
        data.append(static_cast<char>(QRandomGenerator::system()->bounded(256)));
    }
    return QString::fromLatin1(
        data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

DemoMember::DemoMember(QString email, QString password, int homeClubId, QList<int> availableClubs)
    : m_email(std::move(email))
    , m_password(std::move(password))
    , m_ssoId(randomToken(16))
    , m_homeClubId(homeClubId)
    , m_availableClubs(std::move(availableClubs))
{}

std::optional<QString> DemoMember::signIn(const QString &email, const QString &password)
{
    if (email.compare(m_email, Qt::CaseInsensitive) != 0 || password != m_password) {
        return std::nullopt;
    }
    QString token = randomToken(32);
    // Earlier tokens stay valid, so several clients can be signed in at once.
    m_tokens.insert(token);
    return token;
}

bool DemoMember::isSignedIn(const QString &token, const QString &ssoId) const
{
    return m_tokens.contains(token) && ssoId == m_ssoId;
}

std::optional<DemoMember::Holding> DemoMember::holding(const QString &eventId) const
{
    const auto it = m_held.constFind(eventId);
    if (it == m_held.cend()) {
        return std::nullopt;
    }
    return it->holding;
}

int DemoMember::waitlistPosition(const QString &eventId) const
{
    const auto it = m_held.constFind(eventId);
    return it != m_held.cend() && it->holding == Holding::Waitlisted ? it->waitlistPosition : 0;
}

void DemoMember::hold(const QString &eventId, Holding holding, int waitlistPosition)
{
    // An id enters the order list once, so going from waitlisted to booked keeps its place.
    if (!m_held.contains(eventId)) {
        m_heldOrder.append(eventId);
    }
    m_held.insert(eventId, {holding, holding == Holding::Waitlisted ? waitlistPosition : 0});
}

bool DemoMember::release(const QString &eventId)
{
    if (!m_held.remove(eventId)) {
        return false;
    }
    m_heldOrder.removeAll(eventId);
    return true;
}

QStringList DemoMember::heldEventIds() const
{
    return m_heldOrder;
}

const DemoMember::Registration &DemoMember::openRegistration(const QString &eventId, bool waitlist)
{
    const int regId = m_nextRegId++;
    // The reference points into the hash, which may move its entries when it grows, so use it
    // before opening another registration. The same goes for the pointer from `registration`.
    return *m_registrations.insert(regId, {regId, eventId, waitlist, false});
}

DemoMember::Registration *DemoMember::registration(int regId)
{
    const auto it = m_registrations.find(regId);
    return it == m_registrations.end() ? nullptr : &*it;
}
