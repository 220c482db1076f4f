/*
 * Checks which settings a run works with once it is under way. The first suite changes one setting
 * in the live store when the club's schedule is first asked for, and expects the run to finish
 * with the value it started with. The second covers the opposite case: a rating or home club that
 * the run itself writes must reach its later phases. Both judge by effects, namely the sessions
 * booked at the club and the reminders in the store.
 */
#include "EngineFixture.h"

#include "Platform/IcuDateTime.h"

#include <QTest>

#include <functional>
#include <ostream>

namespace {

const QString wanted = QStringLiteral("Open Play 3.0-4.0");
const QString schedulePath = QStringLiteral("/schedules/classes");

enum class RunKind
{
    sync,
    bookNow,
    bookMissed
};

// A setting the member changes while a run waits for the club's schedule, and what the run does
// when it keeps the value it started with: the sessions it books, or how many reminders a sync
// writes (one: the first session is open already, the second opens tomorrow).
struct MidRunCase
{
    // Becomes the end of the generated test name, so it must be unique and made of letters, digits
    // or underscores.
    const char *name;
    RunKind run;
    // Applied once to the live settings store, in the middle of the run.
    std::function<void(BotConfigStore &)> change;
    QStringList booked;
    // Compared for sync runs only.
    qsizetype reminders;

    friend void PrintTo(const MidRunCase &midRun, std::ostream *out) { *out << midRun.name; }
};

class MidRunChange : public EngineFixture, public testing::WithParamInterface<MidRunCase>
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // Opened two minutes ago: inside Book Now's threshold of five.
        const Session first = evening(QStringLiteral("s1"), wanted, 1);
        const Session second = evening(QStringLiteral("s2"), wanted, 2);
        // The clock must be set before opened() is called, because that derives the opening time
        // from the clock.
        clock.set(first.startDate().addSecs(-190 * 3600 + 120));
        club.schedule = {opened(first), opened(second)};
    }

    Session opened(Session session) const
    {
        session.bookingOpensAt = IcuDateTime::iso8601(clock.now().addSecs(-120));
        return session;
    }

    // Starts the run the way its kind requires and returns only when no background work is left.
    void run(RunKind kind)
    {
        // Book Now books one session; a second would make its choice the subject.
        if (kind == RunKind::bookNow)
            club.schedule.removeLast();
        switch (kind) {
        case RunKind::sync:
            sync(false, true);
            break;
        case RunKind::bookNow:
            appState.bookNowTask = token;
            appState.setIsBooking(true);
            QCoro::waitFor(engine.runBookNow(&appState, &config, token));
            break;
        case RunKind::bookMissed:
            // Nothing is awaited here; the end of this run shows only in the task counts polled
            // below.
            engine.startBookMissed(appState, config, {QStringLiteral("s1"), QStringLiteral("s2")},
                                   {});
            break;
        }
        // Without this wait the expectations could read the bookings and reminders before the run
        // had finished writing them. It gives up after five seconds and fails the test.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return engine.backgroundTasks() == 0 && parts.booking.backgroundTasks() == 0; },
            5000));
    }

    qsizetype reminderCount()
    {
        return store.reminders(store.predicateForReminders(std::nullopt)).size();
    }
};

TEST_P(MidRunChange, TheRestOfTheRunKeepsTheValueItStartedWith)
{
    // Limits the change to the first schedule request, and proves afterwards that it took place;
    // otherwise a run that never asked for the schedule could pass.
    bool changed = false;
    club.onRequest = [&](const HTTPRequest &request) {
        if (!changed && request.url.path().contains(schedulePath)) {
            changed = true;
            GetParam().change(config);
        }
    };
    run(GetParam().run);
    ASSERT_TRUE(changed);
    EXPECT_EQ(club.booked, GetParam().booked);
    if (GetParam().run == RunKind::sync) {
        EXPECT_EQ(reminderCount(), GetParam().reminders);
    }
}

// Each new value would alter the outcome if the run picked it up. A rating of 2.0 no longer fits a
// 3.0-4.0 session, so nothing would be booked or reminded. A threshold of 1 minute would rule out
// a session opened 2 minutes ago. A maximum of 1 would stop after s1, leaving s2 unbooked.
INSTANTIATE_TEST_SUITE_P(
    Runs, MidRunChange,
    testing::Values(
        MidRunCase{"SyncFiltersByTheStartRating",
                   RunKind::sync,
                   [](BotConfigStore &config) { config.setDuprDoubles(QStringLiteral("2.0")); },
                   {},
                   1},
        MidRunCase{"SyncRemindsWithinTheStartLookAhead",
                   RunKind::sync,
                   [](BotConfigStore &config) { config.setReminderLookAheadDays(7); },
                   {},
                   1},
        MidRunCase{"BookNowKeepsTheStartThreshold",
                   RunKind::bookNow,
                   [](BotConfigStore &config) { config.setBookNowThreshold(1); },
                   {QStringLiteral("s1")},
                   0},
        MidRunCase{"BookNowFiltersByTheStartRating",
                   RunKind::bookNow,
                   [](BotConfigStore &config) { config.setDuprDoubles(QStringLiteral("2.0")); },
                   {QStringLiteral("s1")},
                   0},
        MidRunCase{"BookMissedKeepsTheStartMaximum",
                   RunKind::bookMissed,
                   [](BotConfigStore &config) { config.setBookMissedMaxPerRun(1); },
                   {QStringLiteral("s1"), QStringLiteral("s2")},
                   0}),
    [](const testing::TestParamInfo<MidRunCase> &param) { return std::string(param.param.name); });

// What a run writes itself reaches its later phases: the home club taken from the profile and
// the rating the look-up brought.
class RunOwnWrites : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        club.schedule = {evening(QStringLiteral("s1"), wanted, 10)};
    }
};

// The stored 2.0 would filter out the only session, so the single reminder shows that the
// looked-up 3.5 was already in use when this same sync filtered.
TEST_F(RunOwnWrites, TheRatingLookedUpFiltersTheSessionsOfTheSameSync)
{
    config.setDuprSource(DUPRSource::duprId);
    config.setRememberDUPRId(true);
    // Has to equal the id of the player below for the look-up to find a rating.
    config.setDuprPlayerInput(QStringLiteral("DM4QX7"));
    config.setDuprDoubles(QStringLiteral("2.0"));
    club.players = {FakeClubService::player(QStringLiteral("Ada"), QStringLiteral("DM4QX7"), 3.5,
                                            std::nullopt)};
    sync(false, true);
    EXPECT_EQ(config.duprDoubles(), QStringLiteral("3.500"));
    EXPECT_EQ(store.reminders(store.predicateForReminders(std::nullopt)).size(), 1);
}

// With neither a home club id nor a location stored, the sync has to take the club from the
// member's profile before it can fetch a schedule. The reminder shows that the fetched session
// went through the later phases too.
TEST_F(RunOwnWrites, TheHomeClubTakenFromTheProfileIsTheOneTheSyncFetches)
{
    config.setHomeClubId(std::nullopt);
    config.setHomeLocation(QString());
    sync(false, true);
    EXPECT_EQ(config.homeClubId(), homeClub.id);
    EXPECT_FALSE(club.requestsTo(schedulePath).isEmpty());
    EXPECT_EQ(store.reminders(store.predicateForReminders(std::nullopt)).size(), 1);
}

} // namespace
