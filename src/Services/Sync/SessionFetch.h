#pragma once

#include "Models/Session.h"
#include "Models/VelocourAuth.h"
#include "Platform/RunContext.h"
#include "Services/Network/VelocourService.h"
#include "Stores/BotConfigValues.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class AppStore;
class BookingService;
class Clock;
class SessionCatalogCacheStore;
class SessionStore;

// The fetch phase of a sync: the schedules of the home club and the other clubs, the member's
// reservations and the open spots, merged with the session cache into what the store phases
// write. Main thread only.
class SessionFetch
{
public:
    struct Collaborators
    {
        VelocourService &velocourService;
        BookingService &bookingExecutor;
        SessionStore &sessionCache;
        SessionCatalogCacheStore &scheduleCache;
        const Clock &clock;
    };

    struct FetchedSessions
    {
        QList<Session> sessions;
        QList<Session> classifiedReservations;
        bool reservationsFetched = false;
        QString gymTZ;
        QStringList summaryLines;
        bool hasWarnings = false;
        QSet<QString> outOfRatingRangeIds;
    };

    using RegistrationDetail = VelocourService::RegistrationDetail;

    struct CapacityLookup
    {
        QMap<QString, RegistrationDetail> details;
        QSet<QString> failedIds;
        QSet<QString> skippedIds;
        std::optional<QString> firstError;
    };

    // The home club's schedule over a booking run's window and the member's reservations up to
    // its end, unmerged: each booking run filters the schedule its own way.
    struct HomeClubSessions
    {
        QList<Session> schedule;
        QList<Session> reservations;
        bool reservationsFetched = false;
    };

    using StepReporter = std::function<void(const QString &)>;

    static constexpr int lookupBatchSize = 6;

    explicit SessionFetch(Collaborators collaborators);
    ~SessionFetch();

    // Reports each of its three steps to `onStep` and to the sync phase label.
    QCoro::Task<FetchedSessions> fetchAndMergeSessions(VelocourAuth auth, RunSettings settings,
                                                       QPointer<AppStore> appState,
                                                       StepReporter onStep, RunContext context);
    // Reservations that cannot be fetched leave the merge the cached booked flags; a Stop still
    // stops the run.
    QCoro::Task<HomeClubSessions> fetchHomeClubSessions(VelocourAuth auth, RunSettings settings,
                                                        QString gymTZ, RunContext context);
    // In batches; a batch in which every request failed ends the lookup.
    QCoro::Task<CapacityLookup> fetchCapacityDetails(QList<Session> sessions, VelocourAuth auth,
                                                     RunContext context);
    // Registered plus remaining, for sessions with spots left; sizes of zero are left out.
    QCoro::Task<QMap<QString, int>> deriveSizes(QMap<QString, RegistrationDetail> details,
                                                VelocourAuth auth, RunContext context);

private:
    struct OtherClub
    {
        int id = 0;
        QString location;
        QString timezone;
    };
    struct ClubAnswer
    {
        OtherClub club;
        QList<Session> sessions;
        std::exception_ptr error;
    };
    struct CapacityAnswer
    {
        QString id;
        std::optional<RegistrationDetail> detail;
        std::exception_ptr error;
    };
    struct CountAnswer
    {
        QString id;
        std::optional<int> count;
    };
    class PhaseTimer;
    struct Fetch;
    using FetchPointer = std::shared_ptr<Fetch>;

    QCoro::Task<> fetchSchedules(FetchPointer fetch);
    QCoro::Task<> fetchOtherClubs(FetchPointer fetch, QString homeZone, QDateTime until);
    QCoro::Task<> fetchReservations(FetchPointer fetch);
    QCoro::Task<> fetchOpenSpots(FetchPointer fetch);
    QCoro::Task<> deriveMissingSizes(FetchPointer fetch);
    void mergeWithCache(Fetch &fetch) const;
    static void summarize(Fetch &fetch);

    QCoro::Task<ClubAnswer> fetchClub(OtherClub club, VelocourAuth auth, QDateTime start,
                                      QDateTime end, RunContext context);
    QCoro::Task<CapacityAnswer> fetchDetail(QString id, VelocourAuth auth, RunContext context);
    QCoro::Task<CountAnswer> fetchCount(QString id, VelocourAuth auth, RunContext context);
    static QList<OtherClub> otherClubs(const BotConfigValues &config, const QString &homeZone);
    static QList<Session> classify(QList<Session> reservations, double singles, double doubles);

    VelocourService &m_velocourService;
    BookingService &m_bookingExecutor;
    SessionStore &m_sessionCache;
    SessionCatalogCacheStore &m_scheduleCache;
    const Clock &m_clock;
};
