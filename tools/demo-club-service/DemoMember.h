#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The demo member: the login, the club session tokens handed out at sign-in, and what the member
// holds (booked or waitlisted sessions, open registrations).
class DemoMember
{
public:
    enum class Holding
    {
        Booked,
        Waitlisted
    };

    struct Registration
    {
        int regId = 0;
        QString eventId;
        bool waitlist = false;
        bool complete = false;
    };

    DemoMember(QString email, QString password, int homeClubId, QList<int> availableClubs);

    const QString &email() const { return m_email; }
    int memberId() const { return m_memberId; }
    const QString &partyId() const { return m_partyId; }
    const QString &ssoId() const { return m_ssoId; }
    int homeClubId() const { return m_homeClubId; }
    const QList<int> &availableClubs() const { return m_availableClubs; }

    // A new session token when the login matches; the e-mail is compared without regard to case.
    std::optional<QString> signIn(const QString &email, const QString &password);
    bool isSignedIn(const QString &token, const QString &ssoId) const;

    std::optional<Holding> holding(const QString &eventId) const;
    // 1 for the first place on the waitlist; 0 when the member is not waitlisted.
    int waitlistPosition(const QString &eventId) const;
    void hold(const QString &eventId, Holding holding, int waitlistPosition = 0);
    // False when the member does not hold the session.
    bool release(const QString &eventId);
    QStringList heldEventIds() const;

    const Registration &openRegistration(const QString &eventId, bool waitlist);
    Registration *registration(int regId);

private:
    struct Held
    {
        Holding holding;
        int waitlistPosition;
    };

    QString m_email;
    QString m_password;
    int m_memberId = 48213907;
    QString m_partyId = QStringLiteral("PTY-7730215");
    QString m_ssoId;
    int m_homeClubId;
    QList<int> m_availableClubs;
    QSet<QString> m_tokens;
    QHash<QString, Held> m_held;
    QList<QString> m_heldOrder;
    QHash<int, Registration> m_registrations;
    int m_nextRegId = 700001;
};
