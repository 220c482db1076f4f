/*
 * Checks the pieces a sync is built from one at a time: run ids and the start line of the debug
 * log, the wording and sorting of errors, the DUPR refresh, the choice of home club, the
 * reservation retry and the missed-sessions state. The asynchronous parts are coroutines that the
 * tests drive to their end with QCoro::waitFor. Settings are read from the config as a snapshot
 * just before a call, so a test changes the config first. Planted failures are used up one request
 * at a time, and requests, pauses and log entries add up within a test.
 */
#include "EngineFixture.h"

#include "Platform/IcuDateTime.h"
#include "Services/EventStore/CalendarError.h"
#include "Services/Network/Cancellation.h"
#include "Services/Network/KorvelError.h"
#include "Services/Network/VCError.h"
#include "Services/Sync/RunErrorText.h"
#include "SessionClassifier/LogSummary.h"

namespace {

// Puts an error into the form a catch block would pass on. The type is deduced from the argument,
// so the pointer holds that very type and can be caught as it.
template<typename E>
std::exception_ptr pointerTo(E error)
{
    return std::make_exception_ptr(std::move(error));
}

// Turns a task that throws into an empty value, so a test can check for failure without a try
// block; which error it was is lost. The task is taken by value, so it lives in the coroutine's
// own frame while it waits.
template<typename T>
QCoro::Task<std::optional<T>> valueOf(QCoro::Task<T> task)
{
    try {
        co_return co_await std::move(task);
    } catch (...) {
        co_return std::nullopt;
    }
}

struct RunIdCase
{
    const char *name;
    quint32 draw;
    const char *id;
};

class RunIds : public EngineFixture, public ::testing::WithParamInterface<RunIdCase>
{};

// The id is the prefix, "#" and the drawn number in hexadecimal, padded with zeros to four digits:
// 255 is FF and becomes 00FF, and 65,535 is the largest number that fits.
TEST_P(RunIds, HaveFourUpperCaseDigits)
{
    random.value = GetParam().draw;
    EXPECT_EQ(engine.makeRunId(QStringLiteral("sync")), QString::fromLatin1(GetParam().id));
}

INSTANTIATE_TEST_SUITE_P(SyncService, RunIds,
                         ::testing::Values(RunIdCase{"Zero", 0, "sync#0000"},
                                           RunIdCase{"Byte", 255, "sync#00FF"},
                                           RunIdCase{"Largest", 65'535, "sync#FFFF"}),
                         [](const auto &param) { return std::string(param.param.name); });

TEST_F(EngineFixture, TheRunStartLineHoldsTheMaskedSettingsAndNoSecret)
{
    // Stored first, so that there is a real token that could slip into the settings text.
    VelocourAuth{QStringLiteral("club-token-123"), QStringLiteral("sso"), QStringLiteral("p"),
                 QStringLiteral("m")}
        .save(keychain, defaults, clock);
    engine.logRunStart(SyncService::syncTitle(SyncTrigger::syncNow, false, false), config,
                       *BotConfigValues::of(config), QStringLiteral("sync#00FF"));
    // Lines still waiting are written out before the log is read back.
    debugLog.flush();
    const QString log = debugLog.combinedLog();

    EXPECT_EQ(log.count(QStringLiteral("[run]")), 1);
    // The settings follow on a new, indented line as a JSON object, after the run id and the title
    // with both sides.
    EXPECT_TRUE(log.contains(QStringLiteral("[INFO] [sync#00FF] [run] Sync Now (calendar false, "
                                            "reminders false) started; settings:\n    {")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("s3cret-pass")));
    EXPECT_FALSE(log.contains(QStringLiteral("club-token-123")));
    EXPECT_FALSE(log.contains(QStringLiteral("ada@example.com")));
}

// These titles go to the debug log and differ from the summaries in the activity log, where a
// launch run is called "Launch Sync Now".
TEST(SyncService, TitlesNameTheTriggerAndBothSides)
{
    EXPECT_EQ(SyncService::syncTitle(SyncTrigger::launch, true, false),
              QStringLiteral("Launch sync (calendar true, reminders false)"));
    EXPECT_EQ(SyncService::syncTitle(SyncTrigger::background, false, true),
              QStringLiteral("Background sync (calendar false, reminders true)"));
}

// Compares addresses, not contents: with a copy of the log or the cache, what a booking writes
// would not be seen by the engine.
TEST_F(EngineFixture, TheBookingExecutorSharesTheEnginesCollaborators)
{
    EXPECT_EQ(&parts.booking.velocourService(), &velocour);
    EXPECT_EQ(&parts.booking.reminderSyncService(), &reminders);
    EXPECT_EQ(&parts.booking.logStore(), &logStore);
    EXPECT_EQ(&parts.booking.sessionCache(), &sessions);
    EXPECT_EQ(&parts.booking.sleeper(), &sleepService);
}

// An error with its two texts: a long one that explains and a short one that fits into a warning
// line. The error is built by a function, so it is made when the test runs.
struct WordingCase
{
    const char *name;
    std::function<std::exception_ptr()> error;
    const char *described;
    const char *shortText;
};

class ErrorWording : public ::testing::TestWithParam<WordingCase>
{};

TEST_P(ErrorWording, DescribesAndShortens)
{
    const std::exception_ptr error = GetParam().error();
    EXPECT_EQ(RunErrorText::describe(error), QString::fromUtf8(GetParam().described));
    EXPECT_EQ(RunErrorText::shortError(error), QString::fromUtf8(GetParam().shortText));
}

// The cases at 499 and 500 mark the border. From 500 on, the text blames the server, names the
// step in plain words and drops the body; below that, the raw context, status and body are shown.
// A missing sign-in has one text for both uses.
INSTANTIATE_TEST_SUITE_P(
    SyncService, ErrorWording,
    ::testing::Values(
        WordingCase{"ServerErrorAt500",
                    [] {
                        return pointerTo(VCError::httpError(QStringLiteral("fetchReservations"),
                                                            500, QStringLiteral("x")));
                    },
                    "Velocour's servers are having trouble right now (reservations, HTTP 500). "
                    "Try again in a little while.",
                    "Velocour server error, HTTP 500"},
        WordingCase{"ClientErrorAt499",
                    [] {
                        return pointerTo(VCError::httpError(QStringLiteral("fetchSchedule"), 499,
                                                            QStringLiteral("body")));
                    },
                    "fetchSchedule HTTP 499: body", "HTTP 499"},
        WordingCase{"NotFoundFromTheSchedule",
                    [] {
                        return pointerTo(VCError::httpError(QStringLiteral("fetchSchedule"), 404,
                                                            QStringLiteral("gone")));
                    },
                    "fetchSchedule HTTP 404: gone", "HTTP 404"},
        WordingCase{"TimedOut", [] { return pointerTo(URLError::timedOut()); },
                    "Velocour didn't answer in time. Try again in a little while.", "timed out"},
        WordingCase{"AuthRequired", [] { return pointerTo(VCError::authRequired()); },
                    "Authentication required — check credentials in Settings.",
                    "Authentication required — check credentials in Settings."},
        WordingCase{"UnmatchedContextKeepsItsCase",
                    [] {
                        // No step matches this context, so it appears as it was given. The capital
                        // S shows that lower case is used for matching only.
                        return pointerTo(
                            VCError::httpError(QStringLiteral("registerSession"), 503, {}));
                    },
                    "Velocour's servers are having trouble right now (registerSession, HTTP 503). "
                    "Try again in a little while.",
                    "Velocour server error, HTTP 503"}),
    [](const auto &param) { return std::string(param.param.name); });

// The context is searched without regard to case and the first match in the table wins:
// "RESERVATION schedule" contains two known words and gives "reservations". A context without a
// known word comes back unchanged.
TEST(SyncService, StepsAreTakenFromTheContextInTableOrder)
{
    EXPECT_EQ(RunErrorText::step(QStringLiteral("Velocour login")), QStringLiteral("signing in"));
    EXPECT_EQ(RunErrorText::step(QStringLiteral("RESERVATION schedule")),
              QStringLiteral("reservations"));
    EXPECT_EQ(RunErrorText::step(QStringLiteral("fetchRegistrationDetail(7)")),
              QStringLiteral("booking"));
    EXPECT_EQ(RunErrorText::step(QStringLiteral("fetchProfile")), QStringLiteral("profile"));
    EXPECT_EQ(RunErrorText::step(QStringLiteral("fetchEventDetail(X)")),
              QStringLiteral("fetchEventDetail(X)"));
}

// A run ends differently for each kind: a stop is logged as stopped, a lost connection shows an
// alert, and other errors count as failures. A timeout must therefore not pass for a stop, even
// though it is the same error type as a cancelled request.
TEST(SyncService, StoppedAndOfflineErrorsAreToldApart)
{
    EXPECT_TRUE(Cancellation::isCancellation(pointerTo(CancellationError())));
    EXPECT_TRUE(Cancellation::isCancellation(pointerTo(URLError::cancelled())));
    EXPECT_FALSE(Cancellation::isCancellation(pointerTo(URLError::timedOut())));
    const auto offline =
        pointerTo(URLError(URLError::Code::notConnectedToInternet, 0, QStringLiteral("offline")));
    EXPECT_TRUE(SyncService::isNotConnected(offline));
    EXPECT_FALSE(Cancellation::isCancellation(offline));
    EXPECT_TRUE(StorePhases::isNoPermission(pointerTo(CalendarError::noPermission())));
}

// DUPR refresh.
class DUPRPhase : public EngineFixture
{
protected:
    // Sets up a remembered player id with a saved doubles rating and no singles rating, so the
    // tests can tell a new value from a kept one.
    void SetUp() override
    {
        EngineFixture::SetUp();
        config.setDuprSource(DUPRSource::duprId);
        config.setRememberDUPRId(true);
        config.setDuprPlayerInput(QStringLiteral("DM4QX7"));
        config.setDuprDoubles(QStringLiteral("4.100"));
        config.setDuprSingles(QString());
    }

    // Takes a new snapshot of the settings on each call, so a second call starts from the ratings
    // the first one stored.
    QString line()
    {
        const RunSettings settings = BotConfigValues::of(config);
        return QCoro::waitFor(engine.runDUPRPhase(&config, &appState, settings, RunContext{})).line;
    }
};

TEST_F(DUPRPhase, ARefreshStoresTheRatingsAndStrikesTheChangedOne)
{
    club.players = {FakeClubService::player(QStringLiteral("Ada"), QStringLiteral("DM4QX7"), 4.25,
                                            std::nullopt)};
    const QString text = line();
    EXPECT_TRUE(text.startsWith(QStringLiteral("🏆 DUPR updated")));
    // The old value is struck through and the new one written with three decimals, so 4.25 from
    // the service becomes 4.250.
    EXPECT_TRUE(text.contains(QStringLiteral("Doubles: ~~4.100~~ → 4.250"))) << text.toStdString();
    EXPECT_EQ(config.duprDoubles(), QStringLiteral("4.250"));
    EXPECT_EQ(config.duprPlayerName(), QStringLiteral("Ada"));
    EXPECT_EQ(config.duprRatingsLookedUpAt(), clock.now());
    EXPECT_EQ(appState.syncPhaseLabel(), QStringLiteral("Refreshing DUPR…"));

    // The same answer again changes nothing, so the line says "refreshed" instead of "updated".
    EXPECT_TRUE(line().startsWith(QStringLiteral("🏆 DUPR refreshed")));
}

// Two ways to fail: the service refuses the lookup, or it finds a player who has no rating. In
// both the saved values stay.
TEST_F(DUPRPhase, FailuresKeepTheSavedRatingsAndGiveTheReason)
{
    // The service's own detail text is added to the message in brackets. The failure holds for one
    // request, so the next lookup reaches the player list.
    club.fail(
        QStringLiteral("/search"),
        FakeClubService::json(429, {{QStringLiteral("detail"), QStringLiteral("slow down")}}));
    EXPECT_TRUE(line().contains(QStringLiteral(
        "Too many DUPR lookups right now; try again in a few minutes. (slow down)")));

    club.players = {
        FakeClubService::player(QString(), QStringLiteral("DM4QX7"), std::nullopt, std::nullopt)};
    EXPECT_TRUE(line().contains(QStringLiteral(
        "DUPR lookup gave an unexpected answer: the player has no DUPR rating yet.")));
    EXPECT_EQ(config.duprDoubles(), QStringLiteral("4.100"));
    // A player without ratings counts as a failed lookup as a whole, so the name is not taken over
    // either.
    EXPECT_EQ(config.duprPlayerName(), QString());
}

// With a rating entered by hand, the line still reports the saved value, but no request is made
// and no phase label appears.
TEST_F(DUPRPhase, WithoutASyncedIdNothingIsAsked)
{
    config.setDuprSource(DUPRSource::manual);
    EXPECT_TRUE(line().contains(QStringLiteral("4.100")));
    EXPECT_TRUE(club.requests.isEmpty());
    EXPECT_EQ(appState.syncPhaseLabel(), std::nullopt);
}

// Home club from the member profile.
struct HomeCase
{
    const char *name;
    // Whether the config already has a home club when the profile is read.
    bool saved;
    std::optional<int> profileClub; // 0: a club of the table
    bool profileFails;
    // Whether a home club is known afterwards, wherever it came from.
    bool result;
    // How many entries the step itself adds to the activity log.
    int entries;
};

class HomeClub : public EngineFixture, public ::testing::WithParamInterface<HomeCase>
{};

// A saved club wins over the one in the profile; the profile's club is taken only if none is saved
// and the table knows it.
TEST_P(HomeClub, IsKeptTakenOrMissing)
{
    const HomeCase &c = GetParam();
    const Club &tableClub = clubIn(QStringLiteral("America/Chicago"));
    if (!c.saved)
        config.setHomeClubId(std::nullopt);
    // A 0 in the case stands for the table club's id, which is not known when the cases are
    // written down; another number is used as it is, and no number means the profile names no
    // club.
    club.profileHomeClubId =
        c.profileClub ? std::optional<int>(*c.profileClub == 0 ? tableClub.id : *c.profileClub)
                      : std::nullopt;
    club.availableClubIds = {tableClub.id, homeClub.id};
    if (c.profileFails)
        club.fail(QStringLiteral("/user-profile/profile"), URLError::timedOut());

    const VelocourAuth auth{QStringLiteral("t"), QStringLiteral("s"), QStringLiteral("p"),
                            QStringLiteral("m")};
    // Read after the config has been changed, or the snapshot would still hold the home club
    // removed above.
    const RunSettings settings = BotConfigValues::of(config);
    EXPECT_EQ(QCoro::waitFor(parts.signIn.resolveHomeClub(auth, &config, settings, RunContext{}))
                  ->homeClubId.has_value(),
              c.result);
    EXPECT_EQ(logStore.entries().size(), c.entries);
    if (c.saved) {
        EXPECT_EQ(config.homeClubId(), homeClub.id);
    } else if (c.result) {
        EXPECT_EQ(config.homeClubId(), tableClub.id);
        // Taking over a club fills in its location and time zone as well, so the three settings
        // always describe the same club here.
        EXPECT_EQ(config.homeLocation(), tableClub.location);
        EXPECT_EQ(config.homeTimezone(), tableClub.timezone);
    }
    // The list of available clubs is stored whenever the profile arrives, even if the home club
    // stays as it was or none is found.
    if (!c.profileFails) {
        EXPECT_EQ(config.availableClubIds(), (QList<int>{tableClub.id, homeClub.id}));
    }
}

// Only an id that the table lacks is worth an entry, as the user can be told which one it was. A
// profile without a club, or one that could not be fetched, adds none at this step.
INSTANTIATE_TEST_SUITE_P(
    SyncService, HomeClub,
    ::testing::Values(HomeCase{"SavedClubStays", true, 0, false, true, 0},
                      HomeCase{"ProfileClubTaken", false, 0, false, true, 0},
                      HomeCase{"ProfileClubNotInTheTable", false, 987'654, false, false, 1},
                      HomeCase{"NoClubAnywhere", false, std::nullopt, false, false, 0},
                      HomeCase{"FailedProfileWithASavedClub", true, 0, true, true, 0},
                      HomeCase{"FailedProfileWithout", false, 0, true, false, 0}),
    [](const auto &param) { return std::string(param.param.name); });

// Reservations with one retry.
class ReservationRetry : public EngineFixture
{
protected:
    // Asks for the 30 days from now on; a fetch that fails in the end gives no value.
    std::optional<QList<Session>> fetch()
    {
        return QCoro::waitFor(valueOf(parts.booking.fetchReservationsWithRetry(
            auth, BotConfigValues::of(config), homeClub.timezone, clock.now(),
            clock.now().addDays(30), RunContext{})));
    }

    // The token "old" can be told from "tok", the one the fake service hands out at a new sign-in.
    VelocourAuth auth{QStringLiteral("old"), QStringLiteral("sso"), QStringLiteral("p"),
                      QStringLiteral("m")};
};

// One planted 503 is overcome by the second attempt, two are not, and a 400 is not tried again at
// all, since it is not a server error.
TEST_F(ReservationRetry, AServerErrorIsRetriedOnceAfterOneSecond)
{
    club.reservations = {evening(QStringLiteral("r"), QStringLiteral("Open Play 3.0-4.0"), 2)};
    club.fail(QStringLiteral("/v3/reservations"), FakeClubService::json(503, {}));
    const auto list = fetch();
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->size(), 1);
    // Exactly one pause was asked for, between the two attempts.
    EXPECT_EQ(sleeper.pauses(), std::vector<std::chrono::milliseconds>{std::chrono::seconds(1)});

    club.fail(QStringLiteral("/v3/reservations"), FakeClubService::json(503, {}), 2);
    EXPECT_FALSE(fetch().has_value());
    // Requests add up over the test: two from the first fetch and two from this one. The 400 below
    // adds just one, which makes five.
    EXPECT_EQ(club.requestsTo(QStringLiteral("/v3/reservations")).size(), 4);

    club.fail(QStringLiteral("/v3/reservations"), FakeClubService::json(400, {}));
    EXPECT_FALSE(fetch().has_value());
    EXPECT_EQ(club.requestsTo(QStringLiteral("/v3/reservations")).size(), 5);
}

TEST_F(ReservationRetry, ARefusedLoginSignsInAgainForTheSecondFetch)
{
    // Saved so that the keychain starts with the old token and the last check can show that it was
    // replaced.
    auth.save(keychain, defaults, clock);
    club.fail(QStringLiteral("/v3/reservations"), FakeClubService::json(401, {}));
    ASSERT_TRUE(fetch().has_value());
    const QList<HTTPRequest> asked = club.requestsTo(QStringLiteral("/v3/reservations"));
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].header("X-VCF-JWE"), QByteArrayLiteral("old"));
    // The second fetch must carry the new token; repeating the old one would be refused again.
    EXPECT_EQ(asked[1].header("X-VCF-JWE"), QByteArrayLiteral("tok"));
    EXPECT_EQ(club.requestsTo(QStringLiteral("/auth/v2/login")).size(), 1);
    EXPECT_EQ(VelocourAuth::load(keychain, defaults)->token, QStringLiteral("tok"));
}

// Missed-sessions state.
class MissedState : public EngineFixture
{
protected:
    // The state is worked out from the cached sessions, so they are merged into the cache before
    // the update.
    void update(const QList<Session> &cached)
    {
        sessions.merge(cached, {}, true, homeClub.location);
        QCoro::waitFor(engine.updateMissedState(&appState, &config));
    }

    // Moves the opening of booking to the given number of seconds from now, whatever the evening
    // itself implies; a negative number means booking is already open.
    Session opening(const QString &id, const QString &name, qint64 secondsAhead)
    {
        Session result = evening(id, name, 10);
        result.bookingOpensAt = IcuDateTime::iso8601(clock.now().addSecs(secondsAhead));
        return result;
    }
};

// Booking opened an hour ago and the session is not booked, so it counts as missed and no next
// opening is named.
TEST_F(MissedState, AnOpenWantedSessionIsACandidate)
{
    update({opening(QStringLiteral("a"), QStringLiteral("Open Play 3.0-4.0"), -3600)});
    EXPECT_TRUE(appState.hasMissedSessions());
    EXPECT_EQ(appState.missedSessionsNextETA(), std::nullopt);
}

TEST_F(MissedState, OtherwiseTheNextOpeningIsNamed)
{
    // Opens in a minute, before the others, but is marked full, so it must be passed over.
    Session full = opening(QStringLiteral("full"), QStringLiteral("Open Play 3.0-4.0"), 60);
    full.cta = QStringLiteral("Full");
    // Session "b" opens in 7,540 seconds. That is 2 hours, 5 minutes and 40 seconds, shown as "2h
    // 5m" because seconds are dropped. The part of its name before the colon is left out, and "c"
    // opens later and is not named.
    update({full,
            opening(QStringLiteral("b"), QStringLiteral("Pickleball Open Play : Open Play 3.0-4.0"),
                    2 * 3600 + 5 * 60 + 40),
            opening(QStringLiteral("c"), QStringLiteral("Open Play 3.0-4.0 late"), 3 * 3600)});
    EXPECT_FALSE(appState.hasMissedSessions());
    EXPECT_EQ(appState.missedSessionsNextETA(),
              QStringLiteral("Next: Open Play 3.0-4.0 opens in 2h 5m"));

    // At 3,599 seconds the hours are left out and the minutes are cut, not rounded, so the text
    // says 59m and not 60m. This opening is also sooner than those merged before, so it is the one
    // named.
    update({opening(QStringLiteral("d"), QStringLiteral("Open Play 3.0-4.0"), 59 * 60 + 59)});
    EXPECT_EQ(appState.missedSessionsNextETA(),
              QStringLiteral("Next: Open Play 3.0-4.0 opens in 59m"));
}

} // namespace
