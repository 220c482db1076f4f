/*
 * Drives the booking client and the rating look-up over real HTTP against a demo service on
 * loopback, from sign-in to a finished booking and through refusals, broken answers and
 * cancellation. Tests start each call with run(), which blocks until it ends and gives back either
 * its value or its error as text, so failures are compared as strings. Faults are planted in the
 * demo before the call that should meet them. After failed and cancelled calls the tests also
 * check that the request gate holds no slot.
 */
#include "DemoClubService.h"

#include "Platform/DebugLogService.h"
#include "Platform/KeychainService.h"
#include "Platform/SystemClock.h"
#include "Platform/UserDefaults.h"
#include "Services/Network/CurlHTTPService.h"
#include "Services/Network/JSONReadError.h"
#include "Services/Network/KorvelDUPRService.h"
#include "Services/Network/KorvelError.h"
#include "Services/Network/LoggingHTTPService.h"
#include "Services/Network/RequestGateService.h"
#include "Services/Network/VCError.h"
#include "Services/Network/VelocourService.h"
#include "Stores/SessionAttributeStore.h"
#include "support/InMemorySecretStore.h"
#include "support/TemporaryHome.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <variant>

namespace {

// What an awaited call ended with: its value, or the text of the error it threw.
template<typename T>
using Outcome = std::variant<T, QString>;

// Turns the four known error types into text with the type's name in front, so a test can check
// which type was thrown as well as its message. Any other exception passes through and fails the
// test. T must not be QString, because the variant would then hold the same type twice and could
// not be queried by type.
template<typename T>
QCoro::Task<Outcome<T>> capture(QCoro::Task<T> task)
{
    try {
        co_return co_await std::move(task);
    } catch (const VCError &error) {
        co_return QStringLiteral("VCError: ") + error.description();
    } catch (const KorvelError &error) {
        co_return QStringLiteral("KorvelError: ") + error.description();
    } catch (const JSONReadError &error) {
        co_return QStringLiteral("JSONReadError: ") + error.description();
    } catch (const URLError &error) {
        co_return QStringLiteral("URLError: ") + error.description();
    }
}

// Blocks the test but keeps the event loop turning, so network replies arrive and single-shot
// timers fire while it waits.
template<typename T>
Outcome<T> run(QCoro::Task<T> task)
{
    return QCoro::waitFor(capture(std::move(task)));
}

// Gives a null string for a success, so a check for a particular error text fails when the call
// unexpectedly worked.
template<typename T>
QString errorOf(const Outcome<T> &outcome)
{
    return std::holds_alternative<QString>(outcome) ? std::get<QString>(outcome) : QString();
}

// The client over the real HTTP layer, talking to the demo service on 127.0.0.1.
class VelocourServiceIntegration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The port is chosen by the system, so the address for the environment can be read only
        // once the server listens.
        ASSERT_TRUE(demo.listenOnLoopback(0).has_value());
        qputenv("ONDREL_RELAY_URL", demo.baseUrl().toString().toUtf8());
        service = std::make_unique<VelocourService>(http, attributes, gate, log, keychain, defaults,
                                                    clock);
    }

    void TearDown() override { qunsetenv("ONDREL_RELAY_URL"); }

    VelocourAuth signIn()
    {
        auto outcome =
            run(service->login(demo.member().email(), QStringLiteral("pickle-demo"), context));
        // A fatal assertion is not allowed in a function that returns a value. A failed sign-in is
        // therefore recorded here and the test goes on with an empty auth.
        EXPECT_TRUE(std::holds_alternative<VelocourAuth>(outcome))
            << errorOf(outcome).toStdString();
        return std::holds_alternative<VelocourAuth>(outcome) ? std::get<VelocourAuth>(outcome)
                                                             : VelocourAuth{};
    }

    // Asks the demo to answer the next request to `path` with this fault.
    void injectFault(const QJsonObject &fault)
    {
        HTTPRequest request;
        request.url = QUrl(demo.baseUrl().toString() + QStringLiteral("/_demo/faults"));
        request.method = QByteArrayLiteral("POST");
        request.headers = {
            {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")},
            {DemoControlGate::tokenHeader.toByteArray(), demo.controlToken()}};
        request.body = QJsonDocument(fault).toJson(QJsonDocument::Compact);
        // Goes through curl directly, so planting a fault leaves no line in the log that tests
        // search.
        const auto outcome = run(curl.data(request, context));
        ASSERT_TRUE(std::holds_alternative<HTTPResponse>(outcome));
        ASSERT_EQ(std::get<HTTPResponse>(outcome).statusCode, 200);
    }

    Club homeClub() const { return DemoSchedule::demoClubs().first(); }

    // Later members hold references to earlier ones, so this order is also a rule about lifetime:
    // the client is destroyed before the gate, the stores and the HTTP layers.
    TemporaryHome home;
    DemoClubService demo{DemoClubService::Options{}};
    DebugLogService log{home.filePath(QStringLiteral("logs"))};
    SystemClock clock;
    CurlHTTPService curl;
    LoggingHTTPService http{curl, log};
    InMemorySecretStore secrets;
    KeychainService keychain{secrets};
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    SessionAttributeStore attributes{home.filePath(QStringLiteral("sessionAttributes.json")),
                                     clock};
    RequestGateService gate{6, 2};
    std::unique_ptr<VelocourService> service;
    RunContext context;
};

TEST_F(VelocourServiceIntegration, SignInToBooking)
{
    const VelocourAuth auth = signIn();
    EXPECT_EQ(auth.memberId, QString::number(demo.member().memberId()));
    // Login must also save what it returns, since loading from the keychain and the defaults has
    // to give an equal value.
    EXPECT_EQ(VelocourAuth::load(keychain, defaults), auth);

    const auto profile = run(service->fetchProfile(auth, context));
    ASSERT_TRUE(std::holds_alternative<VelocourService::Profile>(profile))
        << errorOf(profile).toStdString();
    EXPECT_EQ(std::get<VelocourService::Profile>(profile).homeClubId, demo.member().homeClubId());

    const Club club = homeClub();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QElapsedTimer timer;
    timer.start();
    const auto schedule = run(
        service->fetchSchedule(auth, club.location, club.timezone, now, now.addDays(90), context));
    const qint64 elapsed = timer.elapsed();
    ASSERT_TRUE(std::holds_alternative<QList<Session>>(schedule))
        << errorOf(schedule).toStdString();
    const QList<Session> sessions = std::get<QList<Session>>(schedule);
    ASSERT_FALSE(sessions.isEmpty());
    // The time is only reported, with no limit set on it, so a slow machine cannot fail the test.
    RecordProperty("ninetyDayScheduleFetchMs", static_cast<int>(elapsed));
    std::cout << "90-day schedule of " << club.name.toStdString() << ": " << sessions.size()
              << " sessions in " << elapsed << " ms\n";

    // An open session that asks for the agreement: registration, read and completion.
    const DemoSession *target = nullptr;
    for (const DemoSession &candidate : demo.schedule().sessions()) {
        // Each condition rules out another outcome: a cancelled, started, full or not yet open
        // session could not be booked directly, and one already held would prove nothing about
        // registering.
        if (candidate.club.id == club.id && !candidate.canceled &&
            candidate.completion == DemoSession::Completion::Agreement &&
            candidate.bookingOpens() <= now && candidate.start > now &&
            candidate.registered < candidate.capacity && !demo.member().holding(candidate.id)) {
            target = &candidate;
            break;
        }
    }
    ASSERT_NE(target, nullptr);
    // Registration takes the client's parsed session, not the demo's own object, so the target is
    // looked up by id in the fetched list. This also shows that the client's reading of the
    // opening time agrees with the demo's.
    const auto listed = std::find_if(sessions.begin(), sessions.end(),
                                     [target](const Session &s) { return s.id == target->id; });
    ASSERT_NE(listed, sessions.end());
    EXPECT_TRUE(listed->isBookingOpen(now));

    const auto booking = run(service->registerSession(auth, *listed, false, context));
    ASSERT_TRUE(std::holds_alternative<VelocourService::BookingResult>(booking))
        << errorOf(booking).toStdString();
    EXPECT_EQ(std::get<VelocourService::BookingResult>(booking).kind,
              VelocourService::BookingResult::Kind::booked);

    const auto reservations =
        run(service->fetchAndParseReservations(auth, club.timezone, now, now.addDays(30), context));
    ASSERT_TRUE(std::holds_alternative<QList<Session>>(reservations))
        << errorOf(reservations).toStdString();
    const QList<Session> held = std::get<QList<Session>>(reservations);
    // Comparing the start in milliseconds since the epoch catches a time zone mistake in parsing,
    // which a match on the id alone would miss.
    EXPECT_TRUE(std::any_of(held.begin(), held.end(), [target](const Session &s) {
        return s.id == target->id && s.booked &&
               s.startTimestamp == target->start.toMSecsSinceEpoch();
    }));

    const auto detail = run(service->fetchRegistrationDetail(target->id, auth, context));
    ASSERT_TRUE(std::holds_alternative<VelocourService::RegistrationDetail>(detail))
        << errorOf(detail).toStdString();
    EXPECT_TRUE(std::get<VelocourService::RegistrationDetail>(detail).totalSpots.has_value());

    // Flushed first so that lines still waiting to be written are part of the text searched below.
    log.flush();
    EXPECT_TRUE(
        log.combinedLog().contains(QStringLiteral("[network] POST velocour /auth/v2/login → 200")));
    // The login request carried this password, so its absence shows that the logging layer keeps
    // request secrets out of the log.
    EXPECT_FALSE(log.combinedLog().contains(QStringLiteral("pickle-demo")));
}

TEST_F(VelocourServiceIntegration, AWrongPasswordIsRefusedWithTheLoginContext)
{
    const auto outcome =
        run(service->login(demo.member().email(), QStringLiteral("wrong"), context));
    EXPECT_TRUE(errorOf(outcome).startsWith(QStringLiteral("VCError: Velocour login HTTP 401: ")))
        << errorOf(outcome).toStdString();
}

// One row of the table below. The name becomes part of the test's name, so it may hold only
// letters, digits and underscores.
struct BadAnswer
{
    const char *name;
    int status;
    QByteArray body;
    QString expectedStart;
};

// Adds the row to the normal fixture, so each row runs with its own demo server, home folder and
// gate.
class VelocourServiceBadAnswer : public VelocourServiceIntegration,
                                 public ::testing::WithParamInterface<BadAnswer>
{};

TEST_P(VelocourServiceBadAnswer, GivesTheNamedError)
{
    // Signs in before planting the fault, so the only thing that can go wrong afterwards is the
    // schedule request.
    const VelocourAuth auth = signIn();
    injectFault({{QStringLiteral("path"),
                  QStringLiteral("/velocour/ux/web-schedules/v2/schedules/classes")},
                 {QStringLiteral("status"), GetParam().status},
                 {QStringLiteral("body"), QString::fromLatin1(GetParam().body)}});
    const Club club = homeClub();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto outcome = run(
        service->fetchSchedule(auth, club.location, club.timezone, now, now.addDays(7), context));
    EXPECT_TRUE(errorOf(outcome).startsWith(GetParam().expectedStart))
        << errorOf(outcome).toStdString();
    // A slot kept after a failed answer would shrink the gate for good and in the end block
    // further requests.
    EXPECT_EQ(gate.running(), 0);
}

// Produces the same bytes on every run from a fixed seed; the unsigned arithmetic wraps by
// definition. The top eight bits modulo 95 give 0 to 94, so each byte falls between 0x20 and 0x7e.
// For the first byte those bits are 162, which leaves 67 and gives 'c', a character no JSON text
// can start with.
QByteArray junk(int size)
{
    QByteArray bytes(size, '\0');
    quint32 state = 777;
    for (char &byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(0x20 + (state >> 24) % 0x5f); // printable, never JSON
    }
    return bytes;
}

// The 502 row must fail on its status, before any parsing, and quote the start of the body. The
// other rows answer 200, so their faults have to be met while the body is being read.
INSTANTIATE_TEST_SUITE_P(
    Integration, VelocourServiceBadAnswer,
    ::testing::Values(BadAnswer{"htmlErrorPage", 502,
                                "<!DOCTYPE html><html><body><h1>502 Bad Gateway</h1></body></html>",
                                QStringLiteral("VCError: fetchSchedule HTTP 502: <!DOCTYPE html>")},
                      BadAnswer{"twoMegabytesOfJunk", 200, junk(2 * 1024 * 1024),
                                QStringLiteral("JSONReadError: ")},
                      BadAnswer{"truncated", 200, R"({"results":[{"day":"2025-01-10","dayParts":[)",
                                QStringLiteral("JSONReadError: ")},
                      BadAnswer{"wrongTypes", 200, R"({"results":{"day":5}})", QString()}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

TEST_F(VelocourServiceIntegration, StoppingTheRunAbortsAWaitingRequestAndFreesItsSlot)
{
    const VelocourAuth auth = signIn();
    injectFault({{QStringLiteral("path"), QStringLiteral("/velocour/user-profile/profile")},
                 {QStringLiteral("delayMs"), 10'000}});
    // The captured copy shares its state with the context's token, so cancelling it reaches the
    // waiting request. It is scheduled after sign-in, which therefore cannot be the call that is
    // cancelled.
    QTimer::singleShot(100, [token = context.cancellation] { token.cancel(); });
    QElapsedTimer timer;
    timer.start();
    const auto outcome = run(service->fetchProfile(auth, context));
    EXPECT_EQ(errorOf(outcome), QStringLiteral("URLError: ") + URLError::cancelled().description());
    // Half the planted delay of ten seconds: a client that waited for the answer before noticing
    // the stop would exceed it.
    EXPECT_LT(timer.elapsed(), 5'000);
    EXPECT_EQ(gate.running(), 0);
    log.flush();
    EXPECT_TRUE(log.combinedLog().contains(
        QStringLiteral("[INFO] [network] GET velocour /user-profile/profile → cancelled (")));
}

TEST_F(VelocourServiceIntegration, RatingLookUpFindsThePlayerByDuprId)
{
    KorvelDUPRService korvel(http, QUrl(demo.baseUrl().toString() + QStringLiteral("/api/dupr")));
    const auto found = run(korvel.player(QStringLiteral("so3b8t"), context));
    ASSERT_TRUE(std::holds_alternative<KorvelDUPRService::Player>(found))
        << errorOf(found).toStdString();
    const auto player = std::get<KorvelDUPRService::Player>(found);
    EXPECT_EQ(player.name, QStringLiteral("Sam Okafor"));
    // Exact comparison works for these decimals as long as they are only parsed: the same digits
    // give the same nearest double.
    EXPECT_EQ(player.singles, 3.1);
    EXPECT_EQ(player.doubles, 3.45);

    const auto missing = run(korvel.player(QStringLiteral("ZZ9ZZ9"), context));
    // The expected text comes from the same factory the error uses, so rewording the message does
    // not break the test, but losing the id would.
    EXPECT_EQ(errorOf(missing), QStringLiteral("KorvelError: ") +
                                    KorvelError::notFound(QStringLiteral("ZZ9ZZ9")).description());
}

} // namespace
