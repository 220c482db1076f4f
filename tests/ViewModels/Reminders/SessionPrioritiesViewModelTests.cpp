/*
 * Checks how a load moves from a cached catalog to a fetched one, when it sends requests at all,
 * and which events it asks for a price. SessionLoadTest appends a ClubState on each changed
 * signal, so tests can compare the whole sequence of published states and not just the final one.
 * Cached data is aged against the fixed clock before load() runs, and the outcome is read from the
 * model, the cache entry and the recorded requests. The parameterised suites pick ages on either
 * side of a limit.
 */
#include "SessionPrioritiesFixture.h"

#include "Platform/CancellationToken.h"
#include "Platform/IcuDateTime.h"

#include <QFile>

namespace {

// One published state of a club, as the status line reads it.
struct ClubState
{
    bool catalog = false;
    bool cachedAt = false;
    bool loading = false;
    bool error = false;

    // Lets EXPECT_EQ compare whole lists of states.
    bool operator==(const ClubState &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ClubState; without it a failed comparison would print raw bytes.
void PrintTo(const ClubState &state, std::ostream *out)
{
    *out << "{catalog " << state.catalog << ", cachedAt " << state.cachedAt << ", loading "
         << state.loading << ", error " << state.error << "}";
}

// Compared with the start and end items of schedule requests, which carry a day and no time.
QString dateText(const QDateTime &instant)
{
    return IcuDateTime::format(instant, QStringLiteral("M/d/yyyy"), QString(), QString());
}

} // namespace

class SessionLoadTest : public SessionPrioritiesTest
{
protected:
    SessionLoadTest()
    {
        // Both sessions have the same name and time and differ in the day, 10 and 11 January, so a
        // full fetch yields two sessions.
        listed = {{QStringLiteral("s1")},
                  {QStringLiteral("s2"), QStringLiteral("Open Play 3.0-3.5"),
                   QStringLiteral("2025-01-11")}};
        // Connected before any load, so the first published state is recorded too.
        QObject::connect(&model, &SessionPrioritiesViewModel::changed, &model,
                         [this] { states.append(state()); });
    }

    ClubState state() const
    {
        return {model.catalogs().contains(club.id), model.cachedAt().contains(club.id),
                model.loadingIds().contains(club.id), model.errors().contains(club.id)};
    }

    // A cache entry whose head (up to `headDays` ahead) and tail were fetched that long ago.
    void cacheEntry(qint64 headAge, qint64 tailAge, int headDays = 90)
    {
        const QDateTime now = clock.now();
        // The sessions lie 3 and 30 days ahead. With headDays at 14 the first belongs to the head
        // and the second to the tail; with the default of 90 both are in the head.
        const QList<Session> sessions{cachedSession(QStringLiteral("c1"), now.addDays(3)),
                                      cachedSession(QStringLiteral("c2"), now.addDays(30))};
        // The whole window is saved first with the tail's age, then the head is saved over it with
        // its own age, so the two parts can differ.
        cacheStore.saveAll(club.id, sessions, now.addDays(90), now.addSecs(-tailAge));
        cacheStore.saveHead(club.id, sessions, now.addDays(headDays), now.addSecs(-headAge));
    }

    QList<ClubState> states;
};

TEST_F(SessionLoadTest, WithoutALoginNothingIsFetchedAndTheMessageIsStored)
{
    load();

    EXPECT_TRUE(http.requests().isEmpty());
    EXPECT_EQ(model.errors().value(club.id), SessionPrioritiesViewModel::loginMissingMessage);
    // One state only: the missing login is reported without the club ever showing as loading.
    EXPECT_EQ(states, (QList<ClubState>{{false, false, false, true}}));
}

TEST_F(SessionLoadTest, WithoutALoginACachedCopyShowsWithItsDate)
{
    cacheEntry(7'200, 7'200);
    load();

    EXPECT_TRUE(http.requests().isEmpty());
    EXPECT_EQ(sessionCount(club.id), 2);
    // The date shown is when the copy was fetched, two hours before the clock, so 10:00.
    EXPECT_EQ(model.cachedAt().value(club.id), clock.now().addSecs(-7'200));
    EXPECT_EQ(model.errors().value(club.id), SessionPrioritiesViewModel::loginMissingMessage);
}

TEST_F(SessionLoadTest, AFirstFetchGoesThroughLoadingToLoaded)
{
    signIn();
    load();

    EXPECT_EQ(sessionCount(club.id), 2);
    // Two signals in all: loading goes on, then the catalog arrives and loading goes off together,
    // with no state in between.
    EXPECT_EQ(states, (QList<ClubState>{{false, false, true, false}, {true, false, false, false}}));
    const auto entry = cacheStore.entry(club.id);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->fetchedAt, clock.now());
    EXPECT_EQ(entry->coversUntil, clock.now().addSecs(SessionPrioritiesViewModel::horizonSeconds));
}

TEST_F(SessionLoadTest, ACachedCopyShowsWhileItIsRefreshed)
{
    signIn();
    cacheEntry(7'200, 7'200);
    load();

    // The old copy appears with its date, stays visible while loading is on, and is then replaced
    // by the fetched catalog, which carries no cache date.
    EXPECT_EQ(states, (QList<ClubState>{{true, true, false, false},
                                        {true, true, true, false},
                                        {true, false, false, false}}));
}

TEST_F(SessionLoadTest, AFreshHeadAndTailNeedNoRequest)
{
    signIn();
    cacheEntry(600, 600);
    load();

    EXPECT_TRUE(http.requests().isEmpty());
    EXPECT_EQ(sessionCount(club.id), 2);
    // A copy fetched ten minutes ago counts as current, so it shows without a date, unlike the
    // two-hour-old one.
    EXPECT_FALSE(model.cachedAt().contains(club.id));
}

TEST_F(SessionLoadTest, AFreshHeadWithAnOldTailFetchesOnlyTheTail)
{
    signIn();
    // The head reaches 14 days ahead and is ten minutes old; the tail behind it is two hours old.
    cacheEntry(600, 7'200, 14);
    const QDateTime headUntil = clock.now().addDays(14);
    // 1 February lies past the head's end on 15 January. The fake service does not filter by date,
    // so the listed session has to fall in the tail by itself.
    listed = {
        {QStringLiteral("t1"), QStringLiteral("Open Play 3.0-3.5"), QStringLiteral("2025-02-01")}};
    load();

    const auto pages = requestsTo(QStringLiteral("/schedules/classes"));
    ASSERT_EQ(pages.size(), 2); // one page per interest
    // The request starts where the head ends, not at the current time.
    EXPECT_EQ(query(pages.first(), QStringLiteral("start")), dateText(headUntil));
    EXPECT_EQ(query(pages.first(), QStringLiteral("end")),
              dateText(clock.now().addSecs(SessionPrioritiesViewModel::horizonSeconds)));
    const auto entry = cacheStore.entry(club.id);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->fetchedAt, clock.now().addSecs(-600)) << "the head stays";
    EXPECT_EQ(entry->tailFetchedAt, clock.now());
    QStringList ids;
    for (const Session &session : entry->sessions)
        ids.append(session.id);
    // c1 on 4 January is in the head and survives. c2 on 31 January is in the refetched tail and
    // is not listed any more, so t1 takes its place.
    EXPECT_EQ(ids, (QStringList{QStringLiteral("c1"), QStringLiteral("t1")}));
}

// The name becomes the suffix of the test name, so it may hold only characters GoogleTest allows
// there.
struct WholeWindowCase
{
    const char *name;
    qint64 headAge;
    bool force;
};

class WholeWindowTest : public SessionLoadTest,
                        public ::testing::WithParamInterface<WholeWindowCase>
{};

TEST_P(WholeWindowTest, FetchesFromNowAndReplacesTheEntry)
{
    signIn();
    // The tail is ten minutes old in both cases, so what triggers the fetch is the head's age or
    // the force flag.
    cacheEntry(GetParam().headAge, 600, 14);
    load(GetParam().force);

    const auto pages = requestsTo(QStringLiteral("/schedules/classes"));
    ASSERT_FALSE(pages.isEmpty());
    // Starting at the current time and not at the head's end 14 days on is what tells a
    // whole-window fetch from a tail fetch.
    EXPECT_EQ(query(pages.first(), QStringLiteral("start")), dateText(clock.now()));
    const auto entry = cacheStore.entry(club.id);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->fetchedAt, clock.now());
    // Only s1 and s2 remain; the cached c1 and c2 are dropped, not merged in.
    EXPECT_EQ(entry->sessions.size(), 2);
    EXPECT_EQ(entry->sessions.first().id, QStringLiteral("s1"));
}

// 1'860 seconds is 31 minutes, too old for a head, whereas the tests above accept 600. The forced
// case uses that accepted age, so only the flag can cause its requests.
INSTANTIATE_TEST_SUITE_P(Window, WholeWindowTest,
                         ::testing::Values(WholeWindowCase{"headHalfAnHourOld", 1'860, false},
                                           WholeWindowCase{"forced", 600, true}),
                         [](const auto &testCase) { return std::string(testCase.param.name); });

TEST_F(SessionLoadTest, ASecondLoadWithoutForceDoesNothingEvenAfterAFailure)
{
    signIn();
    // The cached copy matters here. With a catalog on show the second load sends nothing, while
    // with none, as in ASuccessfulLoadClearsAnEarlierError, an unforced second load does fetch
    // again.
    cacheEntry(7'200, 7'200);
    scheduleStatus = 500;
    load();
    const qsizetype afterFirst = http.requests().size();
    load();

    EXPECT_EQ(http.requests().size(), afterFirst);
}

TEST_F(SessionLoadTest, AFailedFetchKeepsTheCopyAndItsDate)
{
    signIn();
    cacheEntry(7'200, 7'200);
    scheduleStatus = 500;
    load();

    EXPECT_EQ(sessionCount(club.id), 2);
    EXPECT_EQ(model.cachedAt().value(club.id), clock.now().addSecs(-7'200));
    EXPECT_TRUE(
        model.errors().value(club.id).startsWith(SessionPrioritiesViewModel::loadFailedPrefix));
    // The message must be longer than its prefix, so it also has to carry a cause.
    EXPECT_GT(model.errors().value(club.id).size(),
              SessionPrioritiesViewModel::loadFailedPrefix.size());
    EXPECT_FALSE(model.loadingIds().contains(club.id));
    // Copy, date and error stand side by side, with loading switched off again.
    EXPECT_EQ(states.last(), (ClubState{true, true, false, true}));
}

TEST_F(SessionLoadTest, ASuccessfulLoadClearsAnEarlierError)
{
    signIn();
    scheduleStatus = 500;
    load();
    EXPECT_EQ(states.last(), (ClubState{false, false, false, true}));
    scheduleStatus.reset();
    // No force is needed: the failed first load left no catalog, so this one fetches.
    load();

    EXPECT_EQ(states.last(), (ClubState{true, false, false, false}));
}

struct LoginAgeCase
{
    const char *name;
    qint64 age;
    bool signsInAgain;
};

class LoginAgeTest : public SessionLoadTest, public ::testing::WithParamInterface<LoginAgeCase>
{};

TEST_P(LoginAgeTest, TheStoredLoginIsReusedUpToSixHours)
{
    // The credentials are set in both cases, so the one with the older login is able to sign in
    // again.
    signIn();
    storeLogin(GetParam().age);
    load();

    EXPECT_EQ(requestsTo(QStringLiteral("/auth/v2/login")).size(), GetParam().signsInAgain ? 1 : 0);
    EXPECT_EQ(sessionCount(club.id), 2);
}

// The limit is inclusive: at 21'600 seconds, exactly six hours, the stored login still serves, and
// one second more brings a login request.
INSTANTIATE_TEST_SUITE_P(Login, LoginAgeTest,
                         ::testing::Values(LoginAgeCase{"exactlySixHours", 21'600, false},
                                           LoginAgeCase{"oneSecondOlder", 21'601, true}),
                         [](const auto &testCase) { return std::string(testCase.param.name); });

TEST_F(SessionLoadTest, AnEmptySinglesRatingStillBuildsTheCatalog)
{
    signIn();
    config.setDuprDoubles(QStringLiteral("3.5"));
    // Only the singles rating is empty; the doubles rating is set, and both listed sessions must
    // still come through.
    config.setDuprSingles(QString());
    load();

    EXPECT_EQ(sessionCount(club.id), 2);
}

TEST_F(SessionLoadTest, ALoadCutShortByClosingThePagePublishesNothing)
{
    signIn();
    // Replaces the fixture's handler and cancels while the load is waiting for its first reply.
    // The replies themselves are well formed, so it is the cancellation that ends the load and not
    // a bad answer.
    http.setHandler([this](const HTTPRequest &request) -> FakeHTTPService::Answer {
        model.cancel();
        if (request.url.path().endsWith(QStringLiteral("/auth/v2/login")))
            return FakeHTTPService::answer(200, loginAnswer);
        return FakeHTTPService::answer(200, "{}");
    });
    EXPECT_TRUE(load());
    EXPECT_FALSE(model.catalogs().contains(club.id));
    // A cancelled load is not a failed one: no error is stored, and nothing is written to the
    // cache.
    EXPECT_FALSE(model.errors().contains(club.id));
    EXPECT_FALSE(model.loadingIds().contains(club.id));
    EXPECT_FALSE(cacheStore.entry(club.id));
}

TEST_F(SessionLoadTest, TheLoadRunsInTheBackgroundLane)
{
    signIn();
    load();

    // Without this check the loop below would pass on an empty list.
    ASSERT_FALSE(http.contexts().isEmpty());
    for (const RunContext &context : http.contexts()) {
        if (context.lane != RequestLane::background)
            ADD_FAILURE() << "a request outside the background lane";
    }
}

// Prices

class SessionPriceTest : public SessionPrioritiesTest
{
protected:
    void cachePrices(qint64 checkedAge)
    {
        Session priced = cachedSession(QStringLiteral("old"), clock.now().addDays(5));
        priced.name = QStringLiteral("Clinic A 3.0-3.5");
        priced.price = 12;
        // The catalog is two hours old, so the load refetches the schedule, while the time of the
        // price check is set separately. The cached price of 12 differs from what the service
        // answers, which shows whether it was kept or replaced.
        cacheStore.saveAll(club.id, {priced}, clock.now().addDays(90), clock.now().addSecs(-7'200),
                           clock.now().addSecs(-checkedAge));
    }
};

TEST_F(SessionPriceTest, OneRequestPerPaidNameAndEverySessionOfTheNameGetsThePrice)
{
    signIn();
    // a1 and a2 are paid and share a name, a3 has that name without the paid flag, and f1 is a
    // free session under another name.
    listed = {
        {QStringLiteral("a1"), QStringLiteral("Clinic A 3.0-3.5"), QStringLiteral("2025-01-10"),
         QStringLiteral("7:00 PM"), true},
        {QStringLiteral("a2"), QStringLiteral("Clinic A 3.0-3.5"), QStringLiteral("2025-01-11"),
         QStringLiteral("7:00 PM"), true},
        {QStringLiteral("a3"), QStringLiteral("Clinic A 3.0-3.5"), QStringLiteral("2025-01-12")},
        {QStringLiteral("f1"), QStringLiteral("Open Play 3.0-3.5")}};
    costs = {{QStringLiteral("a1"), 15}};
    load();

    const auto asked = requestsTo(QStringLiteral("/web-schedules/v2/events/"));
    ASSERT_EQ(asked.size(), 1);
    // The first paid session stands for its name, so a1 is asked and a2 is not.
    EXPECT_TRUE(asked.first().url.path().endsWith(QStringLiteral("/a1")));
    const auto entry = cacheStore.entry(club.id);
    ASSERT_TRUE(entry);
    // The 15 from a1 also reaches a2 and even a3, which is not marked as paid; f1 keeps no price.
    for (const Session &session : entry->sessions)
        EXPECT_EQ(session.price, session.name == QStringLiteral("Clinic A 3.0-3.5")
                                     ? std::optional<double>(15)
                                     : std::nullopt)
            << session.id.toStdString();
    EXPECT_EQ(entry->pricesCheckedAt, clock.now());
}

TEST_F(SessionPriceTest, AFailedPriceIsAskedAgainByTheNextFetch)
{
    signIn();
    listed = {{QStringLiteral("a1"), QStringLiteral("Clinic A 3.0-3.5"),
               QStringLiteral("2025-01-10"), QStringLiteral("7:00 PM"), true}};
    failingEvents = {QStringLiteral("a1")};
    load();
    EXPECT_FALSE(model.errors().contains(club.id)) << "a failed price never fails the load";
    failingEvents.clear();
    costs = {{QStringLiteral("a1"), 9}};
    // Forced, because the first load succeeded and left a catalog, so a plain load would send
    // nothing.
    load(true);

    // One failed request and one that brought the price: the failure was not remembered as an
    // answer.
    EXPECT_EQ(requestsTo(QStringLiteral("/events/a1")).size(), 2);
    EXPECT_EQ(cacheStore.entry(club.id)->pricesByName().value(QStringLiteral("Clinic A 3.0-3.5")),
              9);
}

struct PriceAgeCase
{
    const char *name;
    qint64 checkedAge;
    // The event ids expected to be asked for, in sorted order.
    QStringList asked;
    // Whether the time of the price check moves to the current time; if not, it keeps its old
    // value.
    bool checkedNow;
};

class PriceAgeTest : public SessionPriceTest, public ::testing::WithParamInterface<PriceAgeCase>
{};

TEST_P(PriceAgeTest, KnownPricesHoldForAWeek)
{
    signIn();
    cachePrices(GetParam().checkedAge);
    listed = {{QStringLiteral("a1"), QStringLiteral("Clinic A 3.0-3.5"),
               QStringLiteral("2025-01-10"), QStringLiteral("7:00 PM"), true},
              {QStringLiteral("b1"), QStringLiteral("Clinic B 3.5-4.0"),
               QStringLiteral("2025-01-10"), QStringLiteral("8:00 PM"), true}};
    costs = {{QStringLiteral("a1"), 14}, {QStringLiteral("b1"), 20}};
    load();

    QStringList asked;
    for (const HTTPRequest &request : requestsTo(QStringLiteral("/web-schedules/v2/events/")))
        asked.append(request.url.path().section(QLatin1Char('/'), -1));
    // Sorted so that the check does not depend on the order in which the price requests go out.
    asked.sort();
    EXPECT_EQ(asked, GetParam().asked);
    const auto entry = cacheStore.entry(club.id);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->pricesCheckedAt,
              GetParam().checkedNow ? clock.now() : clock.now().addSecs(-GetParam().checkedAge));
    EXPECT_EQ(entry->pricesByName().value(QStringLiteral("Clinic A 3.0-3.5")),
              GetParam().checkedNow ? 14 : 12);
}

// At six days only the unknown name is asked: Clinic A keeps 12, and the check time stays as it
// was, so a new name does not extend the life of older prices. At eight days both names are asked,
// Clinic A becomes 14 and the check time moves to now.
INSTANTIATE_TEST_SUITE_P(
    Prices, PriceAgeTest,
    ::testing::Values(
        PriceAgeCase{"sixDays", 6 * 86'400, {QStringLiteral("b1")}, false},
        PriceAgeCase{"eightDays", 8 * 86'400, {QStringLiteral("a1"), QStringLiteral("b1")}, true}),
    [](const auto &testCase) { return std::string(testCase.param.name); });
