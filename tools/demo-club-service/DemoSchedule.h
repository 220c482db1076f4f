#pragma once

#include "DemoSession.h"

#include <QDate>
#include <QHash>
#include <QList>

#include <optional>

// The generated schedules of the demo clubs: every club repeats a weekly plan of its own (drawn
// from the seed), laid over the days from the club's today on, in the club's own time zone. The
// same seed and the same current time give the same sessions.
class DemoSchedule
{
public:
    static constexpr int days = 90;
    static inline const QString openPlayInterest = QStringLiteral("Pickleball Open Play");
    static inline const QString clinicInterest = QStringLiteral("Pickleball Clinic");

    // A dozen clubs of the table, across the US zones; the first is the demo member's home club.
    static QList<Club> demoClubs();

    // A session a test asks for at the home club, beside the generated ones.
    struct Extra
    {
        QDateTime opensAt;
        QString name = QStringLiteral("Open Play 3.0-3.5");
        QJsonObject customAttributes;
        int minutes = 120;
        int capacity = 16;
        int registered = 0;
        int waitlisted = 0;
        bool canceled = false;
    };

    DemoSchedule(QList<Club> clubs, const QDateTime &now, quint32 seed);

    // Starts when its booking has been open for the booking window; ids end in "-X" + a number.
    const DemoSession &addHomeSession(const Extra &extra);

    const QList<Club> &clubs() const { return m_clubs; }
    // By club, then by start.
    const QList<DemoSession> &sessions() const { return m_sessions; }
    const DemoSession *session(const QString &id) const;
    // The club whose location label this is, without regard to case.
    std::optional<Club> clubAtLocation(const QString &location) const;
    // The sessions of one club and interest whose club-local day lies in [first, last].
    QList<const DemoSession *> sessions(int clubId, const QString &interest, QDate first,
                                        QDate last) const;

private:
    // Fill of a session whose booking is open.
    enum class Fill
    {
        Partly,
        Waitlist,
        Full
    };
    // The offers of each slot of the week, Monday first: indices into the offer lists.
    struct WeeklyPlan
    {
        QList<int> openPlay;
        QList<int> clinics;
    };
    struct Planned;

    static QList<Planned> planDay(QDate date, const WeeklyPlan &plan);
    static DemoSession makeSession(const Club &club, const QString &id, const QString &day,
                                   const QDateTime &start, const Planned &plan, bool bookingOpen,
                                   quint32 hash);
    void generate(const Club &club, const QDateTime &now, quint32 seed);

    void reindex();

    QList<Club> m_clubs;
    int m_extraCount = 0;
    QList<DemoSession> m_sessions;
    QHash<QString, qsizetype> m_index;
};
