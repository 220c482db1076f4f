#pragma once

#include "Models/Club.h"
#include "Models/Session.h"
#include "Models/SessionCatalog.h"
#include "Models/VelocourAuth.h"
#include "Platform/OwnedTasks.h"
#include "Platform/RunContext.h"
#include "ViewModels/Reminders/SessionAvailability.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <exception>
#include <optional>

class BotConfigStore;
class Clock;
class SessionCatalogCacheStore;
class SessionStore;
class VelocourService;

// The schedule catalogs, prices and open spots of the session-priorities section. Every request
// runs in the background lane so syncs and bookings go first; closing the page (destroying the
// model, or cancel()) cancels them, and a load or look-up cut short publishes nothing. Main
// thread only.
class SessionPrioritiesViewModel final : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 horizonSeconds = 7'776'000;
    static constexpr qint64 freshnessSeconds = 1'800;
    static constexpr qint64 coverageSlackSeconds = 86'400;
    static constexpr qint64 priceRecheckSeconds = 604'800;
    static constexpr qint64 availabilityRecheckSeconds = 900;
    static inline const QString fallbackTimeZone = QStringLiteral("America/New_York");
    static inline const QString loginMissingMessage =
        QStringLiteral("Add your Velocour login in General to see upcoming sessions.");
    static inline const QString loadFailedPrefix =
        QStringLiteral("Couldn't load upcoming sessions: ");

    SessionPrioritiesViewModel(VelocourService &velocourService,
                               SessionCatalogCacheStore &cacheStore, SessionStore &sessionStore,
                               const Clock &clock, QObject *parent = nullptr);
    ~SessionPrioritiesViewModel() override;

    const QMap<int, SessionCatalog> &catalogs() const { return m_catalogs; }
    std::optional<SessionCatalog> catalog(int clubId) const;
    const QSet<int> &loadingIds() const { return m_loadingIds; }
    const QMap<int, QString> &errors() const { return m_errors; }
    const QMap<int, QDateTime> &cachedAt() const { return m_cachedAt; }
    const QHash<QString, SessionAvailability> &availability() const { return m_availability; }
    const QSet<QString> &checkingAvailability() const { return m_checkingAvailability; }
    const Clock &clock() const { return m_clock; }

    // Resolves with every outcome in the published state; throws only CancellationError, when
    // the page went away.
    QCoro::Task<> load(Club club, BotConfigStore *config, bool force, QDateTime now);
    // Also ends early, publishing nothing, once `lookUp` is cancelled (its sheet went away).
    QCoro::Task<> loadAvailability(QList<Session> sessions, BotConfigStore *config, QDateTime now,
                                   CancellationToken lookUp = CancellationToken::none());

    // The same, as tasks this model owns, at the clock's current time.
    void startLoad(const Club &club, BotConfigStore &config, bool force);
    void startAvailability(const QList<Session> &sessions, BotConfigStore &config);
    int runningTasks() const { return m_tasks.running(); }

    // Stops every request of this model; nothing is published after it.
    void cancel();

    static QString timeZone(const Club &club);
    // Whether a session's open spots may be looked up now: booking open (or unreadable
    // opening), a bookable call to action and no check in the last 900 s.
    static bool isAvailabilityCandidate(const Session &session,
                                        const std::optional<QDateTime> &checkedAt,
                                        const QDateTime &now);
    // Names to ask a price for, each with the id of its first paid session.
    static QList<std::pair<QString, QString>> namesToPrice(const QList<Session> &sessions,
                                                           const QHash<QString, double> &known);

Q_SIGNALS:
    // Before every redraw-worthy change of the published state.
    void changed();
    // After a published catalog's club-specific keys went to the settings.
    void locationKeysRegistered();

private:
    struct PriceStep
    {
        QHash<QString, double> known;
        std::optional<QDateTime> checkedAtToStore;
    };

    QCoro::Task<> loadSchedule(Club club, BotConfigStore *config, bool force, QDateTime now);
    QCoro::Task<> lookUpAvailability(QList<Session> sessions, BotConfigStore *config, QDateTime now,
                                     CancellationToken lookUp);
    struct Fetched
    {
        QList<Session> sessions;
        std::exception_ptr failure;
    };

    // Sign-in, schedule and prices; never throws, a failure comes back in the result.
    static QCoro::Task<Fetched> fetchPriced(VelocourService *service, QString email,
                                            QString password, QString location, QString zoneId,
                                            QDateTime start, QDateTime end,
                                            QHash<QString, double> known, RunContext context);
    static QCoro::Task<QList<Session>> withPrices(VelocourService *service, QList<Session> sessions,
                                                  VelocourAuth auth, QHash<QString, double> known,
                                                  RunContext context);
    SessionCatalog buildCatalog(const Club &club, const QString &zoneId,
                                const QList<Session> &sessions, const BotConfigStore &config,
                                const QDateTime &now) const;
    void publishCatalog(const Club &club, SessionCatalog catalog, BotConfigStore &config);
    void fail(int clubId, const QString &message);
    bool isCancelled() const { return m_context.cancellation.isCancelled(); }
    static PriceStep priceStep(const std::optional<QDateTime> &checkedAt,
                               const QHash<QString, double> &cachedPrices, const QDateTime &now);
    static double rating(const QString &text);

    VelocourService &m_velocourService;
    SessionCatalogCacheStore &m_cacheStore;
    SessionStore &m_sessionStore;
    const Clock &m_clock;
    RunContext m_context;
    QMap<int, SessionCatalog> m_catalogs;
    QSet<int> m_loadingIds;
    QMap<int, QString> m_errors;
    QMap<int, QDateTime> m_cachedAt;
    QHash<QString, SessionAvailability> m_availability;
    QHash<QString, QDateTime> m_availabilityCheckedAt;
    QSet<QString> m_checkingAvailability;
    OwnedTasks m_tasks;
};
