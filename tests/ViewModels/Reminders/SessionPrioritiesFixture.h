/*
 * Puts the real stores and services behind the priorities model on top of a fake HTTP service, so
 * a test can run a whole load without a network. A test fills the answer members (listed, costs,
 * failingEvents, scheduleStatus, registration), calls load(), then reads the model, the cache
 * store or the recorded requests. Each request reaches answer(), which picks the reply by URL path
 * from what those members hold at that moment, so answers can change between two loads. One manual
 * clock is shared by the stores and the model, which makes ages and dates exact.
 */
#pragma once

#include "../../Services/Network/FakeHTTPService.h"

#include "Models/Club.h"
#include "Platform/CancellationToken.h"
#include "Platform/DebugLogService.h"
#include "Platform/KeychainService.h"
#include "Platform/UserDefaults.h"
#include "Services/Network/RequestGateService.h"
#include "Services/Network/VelocourService.h"
#include "Stores/BotConfigStore.h"
#include "Stores/LogStore.h"
#include "Stores/SessionAttributeStore.h"
#include "Stores/SessionCatalogCacheStore.h"
#include "Stores/SessionStore.h"
#include "ViewModels/Reminders/SessionPrioritiesViewModel.h"
#include "support/InMemorySecretStore.h"
#include "support/InstantSleeper.h"
#include "support/ManualClock.h"
#include "support/TemporaryHome.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <gtest/gtest.h>

// A schedule session as the club service lists it: one activity of one day and time.
struct ListedSession
{
    QString id;
    QString name = QStringLiteral("Open Play 3.0-3.5");
    QString day = QStringLiteral("2025-01-10");
    QString time = QStringLiteral("7:00 PM");
    bool isPaid = false;
};

// The priorities model over a scripted club service: logins, schedule pages, event costs and
// registration details answer from what the test sets; every request is recorded.
class SessionPrioritiesTest : public ::testing::Test
{
protected:
    static inline const QByteArray loginAnswer = R"({"token":"tok","ssoId":"sso","partyId":"p-1"})";

    SessionPrioritiesTest()
    {
        // The handler reads the members when a request arrives, not here, so a test can set them
        // after construction or swap in a handler of its own.
        http.setHandler([this](const HTTPRequest &request) { return answer(request); });
    }

    // Only stores the credentials in the config; no request is sent until a load needs a login.
    void signIn()
    {
        config.setVelocourEmail(QStringLiteral("member@example.com"));
        config.setVelocourPassword(QStringLiteral("secret"));
    }

    // A stored login whose save time lies `age` seconds back.
    void storeLogin(qint64 age)
    {
        // A second clock set back by the age stamps the save, so the shared clock stays put. With
        // an age of 21'600 the login is saved at 06:00 while the test runs at 12:00.
        ManualClock then{clock.now().addSecs(-age)};
        VelocourAuth{QStringLiteral("saved"), QStringLiteral("sso"), QStringLiteral("p-1"),
                     QStringLiteral("p-1")}
            .save(keychain, defaults, then);
    }

    static Session cachedSession(const QString &id, const QDateTime &start)
    {
        Session session;
        session.id = id;
        session.name = QStringLiteral("Open Play 3.0-3.5");
        session.startTimestamp = start.toMSecsSinceEpoch();
        // The session lasts 90 minutes: addSecs takes seconds, the stored timestamps are
        // milliseconds.
        session.endTimestamp = start.addSecs(5'400).toMSecsSinceEpoch();
        session.cta = QStringLiteral("Register");
        return session;
    }

    // Whether the load ended by cancellation.
    bool load(bool force = false)
    {
        // Blocks until the coroutine ends, so a test can check results on the next line. An
        // exception other than a cancellation passes through and fails the test.
        return QCoro::waitFor(endedByCancellation(model.load(club, &config, force, clock.now())));
    }

    // Takes the task by value, so this coroutine's frame owns it for as long as it is awaited.
    static QCoro::Task<bool> endedByCancellation(QCoro::Task<> task)
    {
        try {
            co_await std::move(task);
        } catch (const CancellationError &) {
            co_return true;
        }
        co_return false;
    }

    // Matches the part anywhere in the path and keeps the order in which the requests were made;
    // the query string is not looked at.
    QList<HTTPRequest> requestsTo(const QString &pathPart) const
    {
        QList<HTTPRequest> found;
        for (const HTTPRequest &request : http.requests()) {
            if (request.url.path().contains(pathPart))
                found.append(request);
        }
        return found;
    }

    static QString query(const HTTPRequest &request, const QString &name)
    {
        // Full decoding turns an escaped slash back into a plain one, so dates compare as written.
        // A missing item gives an empty string.
        return QUrlQuery(request.url).queryItemValue(name, QUrl::FullyDecoded);
    }

    // Adds up the sizes of the catalog's groups, so a session filed under two keys would count
    // twice. No catalog counts as 0.
    int sessionCount(int clubId) const
    {
        const auto catalog = model.catalog(clubId);
        int count = 0;
        if (catalog) {
            for (const QList<Session> &sessions : catalog->sessionsByKey)
                count += static_cast<int>(sessions.size());
        }
        return count;
    }

    // Declaration order matters from here on: members are built top to bottom and later ones are
    // handed earlier ones, as the model is handed velocour and cacheStore. Destruction runs the
    // other way, so the model goes first.
    TemporaryHome home;
    ManualClock clock; // 2025-01-01 12:00 UTC
    InstantSleeper sleeper{&clock};
    FakeHTTPService http;
    InMemorySecretStore secrets;
    KeychainService keychain{secrets};
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    SessionAttributeStore attributes{home.filePath(QStringLiteral("sessionAttributes.json")),
                                     clock};
    RequestGateService gate{6, 2};
    DebugLogService debugLog{home.filePath(QStringLiteral("logs"))};
    LogStore logStore{defaults, debugLog, clock};
    BotConfigStore config{
        home.filePath(QStringLiteral("config.json")), defaults, keychain, logStore, clock, sleeper};
    VelocourService velocour{http, attributes, gate, debugLog, keychain, defaults, clock};
    SessionCatalogCacheStore cacheStore{home.filePath(QStringLiteral("sessionCatalogs.json"))};
    SessionStore sessionStore{home.filePath(QStringLiteral("sessions.json")), defaults, clock};
    SessionPrioritiesViewModel model{velocour, cacheStore, sessionStore, clock};
    // load() passes this club, so tests look up the model's and the cache's state by its id.
    Club club = Club::known().first();

    // What the scripted service answers.
    QList<ListedSession> listed;
    QHash<QString, double> costs;            // event id → cost
    QSet<QString> failingEvents;             // event ids whose detail requests fail
    std::optional<int> scheduleStatus;       // a status other than 200 for schedule pages
    QHash<QString, QByteArray> registration; // event id → registration detail body

private:
    // The order of the checks counts: login and schedule paths are settled first, then
    // registration paths, whose last segment is not an event id. Whatever is left is taken as an
    // event detail, and an event with neither a failure nor a cost gets an empty object with
    // status 200.
    FakeHTTPService::Answer answer(const HTTPRequest &request) const
    {
        const QString path = request.url.path();
        if (path.endsWith(QStringLiteral("/auth/v2/login")))
            return FakeHTTPService::answer(200, loginAnswer);
        if (path.contains(QStringLiteral("/schedules/classes")))
            return scheduleStatus ? FakeHTTPService::answer(*scheduleStatus, "down")
                                  : FakeHTTPService::answer(200, schedulePage(request));
        const QString eventId = path.section(QLatin1Char('/'), -1);
        if (path.endsWith(QStringLiteral("/registration"))) {
            // The event id is the segment before the last: ".../a1/registration" gives "a1".
            const QString id = path.section(QLatin1Char('/'), -2, -2);
            if (failingEvents.contains(id))
                return FakeHTTPService::answer(500, "no");
            return FakeHTTPService::answer(200, registration.value(id, "{}"));
        }
        if (failingEvents.contains(eventId))
            return FakeHTTPService::answer(500, "no");
        if (costs.contains(eventId))
            return FakeHTTPService::answer(
                200, QJsonDocument(QJsonObject{{QStringLiteral("cost"), costs.value(eventId)}})
                         .toJson(QJsonDocument::Compact));
        return FakeHTTPService::answer(200, "{}");
    }

    // Builds the nested reply of days, day parts, start times and activities. Only a request whose
    // tags end in "Open Play" gets the listed sessions; others get an empty result, so sessions do
    // not come back once per interest. The requested start and end are not applied: the test has
    // to list sessions that suit the window.
    QByteArray schedulePage(const HTTPRequest &request) const
    {
        const bool openPlay =
            query(request, QStringLiteral("tags")).endsWith(QStringLiteral("Open Play"));
        QJsonArray days;
        // Each session gets a day object of its own, so two sessions on 2025-01-10 produce two
        // entries for that day.
        for (const ListedSession &session : openPlay ? listed : QList<ListedSession>()) {
            const QJsonObject activity{{QStringLiteral("id"), session.id},
                                       {QStringLiteral("name"), session.name},
                                       {QStringLiteral("isPaidClass"), session.isPaid}};
            const QJsonObject startTime{{QStringLiteral("time"), session.time},
                                        {QStringLiteral("activities"), QJsonArray{activity}}};
            days.append(QJsonObject{
                {QStringLiteral("day"), session.day},
                {QStringLiteral("dayParts"),
                 QJsonArray{QJsonObject{{QStringLiteral("startTimes"), QJsonArray{startTime}}}}}});
        }
        return QJsonDocument(QJsonObject{{QStringLiteral("results"), days}})
            .toJson(QJsonDocument::Compact);
    }
};
