/*
 * Runs the priorities model with real stores and a real HTTP client against a demo club service on
 * loopback. It covers a ninety-day load with prices, the text shown after a server error, and the
 * order in which the request gate lets requests through. Setup has to start the server first, then
 * publish its address in an environment variable, then build the client service and the model on
 * top of it. Tests wait with QCoro::waitFor or qWaitFor, which keep the Qt event loop turning
 * meanwhile.
 */
#include "DemoClubService.h"
#include "DemoControlGate.h"
#include "DemoSchedule.h"

#include "Platform/DebugLogService.h"
#include "Platform/KeychainService.h"
#include "Platform/LocalizedError.h"
#include "Platform/SystemClock.h"
#include "Platform/UserDefaults.h"
#include "Services/Network/CurlHTTPService.h"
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
#include "support/TemporaryHome.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

const QString schedulePath = QStringLiteral("/velocour/ux/web-schedules/v2/schedules/classes");
const QString profilePath = QStringLiteral("/velocour/user-profile/profile");

// Awaits the task and returns the description of a localized error, or an empty string if it
// succeeds. Other exceptions pass through and fail the test.
QCoro::Task<QString> errorText(QCoro::Task<QList<Session>> task)
{
    try {
        co_await std::move(task);
    } catch (const LocalizedError &error) {
        co_return error.description();
    }
    co_return QString();
}

// The login is taken by value and the context is a local, so both live in the coroutine frame
// until the request ends. The service is a bare pointer and must outlive the task.
QCoro::Task<> profileIgnoringErrors(VelocourService *service, VelocourAuth auth)
{
    try {
        const RunContext context;
        co_await service->fetchProfile(std::move(auth), context);
    } catch (const LocalizedError &) {
        co_return;
    }
}

} // namespace

// The priorities model against the demo club service on 127.0.0.1, over real HTTP.
class PrioritiesDemoService : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Port 0 lets the system choose a free port, so the base URL is known only after listening
        // has started.
        ASSERT_TRUE(demo.listenOnLoopback(0).has_value());
        // Has to come before the service is built on the next line.
        qputenv("ONDREL_RELAY_URL", demo.baseUrl().toString().toUtf8());
        velocour = std::make_unique<VelocourService>(http, attributes, gate, debugLog, keychain,
                                                     defaults, clock);
        model = std::make_unique<SessionPrioritiesViewModel>(*velocour, cacheStore, sessionStore,
                                                             clock);
        config.setVelocourEmail(demo.member().email());
        config.setVelocourPassword(QStringLiteral("pickle-demo"));
    }

    void TearDown() override
    {
        // The model refers to the service and the stores, so it goes first, while they all still
        // exist. The variable is then removed so that later tests in the same process do not see
        // this server's address.
        model.reset();
        qunsetenv("ONDREL_RELAY_URL");
    }

    // Tells the demo server over HTTP to misbehave on one path. The control token in the header
    // comes straight from the server object.
    void injectFault(const QJsonObject &fault)
    {
        HTTPRequest request;
        request.url = QUrl(demo.baseUrl().toString() + QStringLiteral("/_demo/faults"));
        request.method = QByteArrayLiteral("POST");
        request.headers = {
            {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")},
            {DemoControlGate::tokenHeader.toByteArray(), demo.controlToken()}};
        request.body = QJsonDocument(fault).toJson(QJsonDocument::Compact);
        const HTTPResponse response = QCoro::waitFor(http.data(request, RunContext{}));
        // A refused fault is reported here, before it could pass for wrong behaviour of the model.
        ASSERT_EQ(response.statusCode, 200);
    }

    void load(bool force = false)
    {
        QCoro::waitFor(model->load(club, &config, force, clock.now()));
    }

    // The order of these members matters: they are built from top to bottom and destroyed in
    // reverse, and later ones hold paths or references taken from earlier ones.
    TemporaryHome home;
    SystemClock clock;
    DemoClubService demo{DemoClubService::Options{}};
    const Club club = DemoSchedule::demoClubs().first();
    InstantSleeper sleeper;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    InMemorySecretStore secrets;
    KeychainService keychain{secrets};
    DebugLogService debugLog{home.filePath(QStringLiteral("logs"))};
    LogStore logStore{defaults, debugLog, clock};
    BotConfigStore config{
        home.filePath(QStringLiteral("config.json")), defaults, keychain, logStore, clock, sleeper};
    CurlHTTPService http;
    SessionAttributeStore attributes{home.filePath(QStringLiteral("sessionAttributes.json")),
                                     clock};
    // Six requests at a time, of which at most two in the background. The gate test below counts
    // on both numbers.
    RequestGateService gate{6, 2};
    SessionCatalogCacheStore cacheStore{home.filePath(QStringLiteral("sessionCatalogs.json"))};
    SessionStore sessionStore{home.filePath(QStringLiteral("sessions.json")), defaults, clock};
    std::unique_ptr<VelocourService> velocour;
    std::unique_ptr<SessionPrioritiesViewModel> model;
};

TEST_F(PrioritiesDemoService, NinetyDaysLoadWithTheirPrices)
{
    load();
    ASSERT_TRUE(model->errors().isEmpty()) << model->errors().first().toStdString();
    const std::optional<SessionCatalog> catalog = model->catalog(club.id);
    ASSERT_TRUE(catalog);
    QDateTime last;
    bool priced = false;
    // Finds the latest start over all session types and whether at least one type shows an amount.
    for (const QList<Session> &sessions : catalog->sessionsByKey) {
        for (const Session &session : sessions)
            last = std::max(last, QDateTime::fromMSecsSinceEpoch(session.startTimestamp, Qt::UTC));
        const std::optional<QString> price = SessionCatalog::priceText(sessions);
        // A bare "$" marks a paid type whose amount is not known, so it does not count as a price.
        priced = priced || (price && *price != QStringLiteral("$"));
    }
    EXPECT_TRUE(priced) << "some paid session type shows its price";
    EXPECT_GT(last, clock.now().addDays(60)) << "the schedule reaches past 60 days";
    const auto entry = cacheStore.entry(club.id);
    ASSERT_TRUE(entry);
    // The system clock has moved on since the load, so a full ninety days from now would just be
    // missed. One day of slack covers that.
    EXPECT_GE(entry->coversUntil, clock.now().addDays(89));
    EXPECT_TRUE(entry->pricesCheckedAt.has_value());
}

TEST_F(PrioritiesDemoService, AServerErrorShowsTheClientsText)
{
    const QJsonObject fault{{QStringLiteral("path"), schedulePath},
                            {QStringLiteral("status"), 500},
                            {QStringLiteral("body"), QStringLiteral("{\"error\": \"down\"}")},
                            {QStringLiteral("contentType"), QStringLiteral("application/json")}};
    injectFault(fault);
    const VelocourAuth auth = QCoro::waitFor(
        velocour->validAuth(config.velocourEmail(), config.velocourPassword(), RunContext{}));
    const QDateTime now = clock.now();
    // The expected text comes from the client itself, by making it fail on the same schedule path
    // over ninety days. The test then holds even if the wording of the client changes.
    const QString clientText = QCoro::waitFor(errorText(velocour->fetchSchedule(
        auth, club.location, club.timezone, now, now.addDays(90), RunContext{})));
    ASSERT_FALSE(clientText.isEmpty());

    // The direct fetch above ran against its own fault; the model's load gets a fresh one.
    injectFault(fault);
    load();
    // The model adds only its prefix and leaves the client's text unchanged.
    EXPECT_EQ(model->errors().value(club.id),
              SessionPrioritiesViewModel::loadFailedPrefix + clientText);
    // A failed load must also end the loading state, or the club would seem to load forever.
    EXPECT_FALSE(model->loadingIds().contains(club.id));
}

TEST_F(PrioritiesDemoService, PageRequestsWaitBehindForegroundOnesAndRunTwoAtMost)
{
    const VelocourAuth auth = QCoro::waitFor(
        velocour->validAuth(config.velocourEmail(), config.velocourPassword(), RunContext{}));
    // Holds each of the seven profile requests for 600 ms, long enough for the gate to stay full
    // while the load starts.
    injectFault({{QStringLiteral("path"), profilePath},
                 {QStringLiteral("delayMs"), 600},
                 {QStringLiteral("times"), 7}});
    // Six foreground requests fill the gate; a seventh waits for a slot.
    std::vector<QCoro::Task<>> foreground;
    for (int index = 0; index < 7; ++index)
        foreground.push_back(profileIgnoringErrors(velocour.get(), auth));
    // The load may start only once the seventh request is waiting. Earlier, a background request
    // could find a free slot and the test would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([this] { return gate.waitingForeground() == 1; }, 5'000));

    int mostInBackground = 0;
    bool backgroundBesideWaitingForeground = false;
    QTimer probe;
    // Samples the gate about every millisecond, since the overlap looked for can exist only while
    // requests are running and cannot be seen afterwards.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        mostInBackground = std::max(mostInBackground, gate.runningBackground());
        if (gate.waitingForeground() > 0 && gate.runningBackground() > 0)
            backgroundBesideWaitingForeground = true;
    });
    probe.start(1);
    // Returns at once and runs as a background task, so the test waits on the task count.
    model->startLoad(club, config, false);
    ASSERT_TRUE(QTest::qWaitFor([this] { return model->runningTasks() == 0; }, 30'000));
    // The foreground tasks use the service through a bare pointer, so they must end before the
    // fixture is torn down.
    for (QCoro::Task<> &task : foreground)
        QCoro::waitFor(std::move(task));
    probe.stop();

    EXPECT_FALSE(backgroundBesideWaitingForeground);
    // Shows that the probe did catch background requests; without it, the upper limit below would
    // also pass if none had been seen.
    EXPECT_GE(mostInBackground, 1);
    EXPECT_LE(mostInBackground, 2);
    EXPECT_TRUE(model->catalogs().contains(club.id));
}
