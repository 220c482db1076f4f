/*
 * Runs the booking service against a fake club and checks what reaches the club and what is
 * written afterwards to the cache, the reminders and the log. Simple cases settle a booking task
 * to its end and count the requests. The timed cases start the task, move the clock, release the
 * sleeper or a held moment, and only then settle it, so the order of those steps is part of each
 * test. The last two show that writing gives way while another booking is near.
 */
#include "EngineFixture.h"
#include "GateSleeper.h"
#include "Settled.h"

#include "Platform/IcuDateTime.h"
#include "Services/Network/VCError.h"
#include "SessionClassifier/LogSummary.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <curl/curl.h>

namespace {

const QString wanted = QStringLiteral("Open Play 3.0-4.0");
using Kind = VelocourService::BookingResult::Kind;

class BookingExecutorTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        // The base has to set up first; the schedule is then replaced by one session, and tests
        // that need a second one append it.
        EngineFixture::SetUp();
        club.schedule = {evening(QStringLiteral("open"), wanted, 10)};
    }

    BookingService &executor() { return parts.booking; }

    VelocourAuth signIn()
    {
        // Expects the login to succeed. Each call sends one request to /auth/v2/login, which
        // counts in tests that number the sign-ins.
        return *settle(velocour.login(config.velocourEmail(), config.velocourPassword(), {})).value;
    }

    static std::string describe(std::exception_ptr error)
    {
        try {
            // Rethrowing a null pointer is undefined, so it is checked first; without an error the
            // text is empty.
            if (error)
                std::rethrow_exception(error);
        } catch (const std::exception &failure) {
            return failure.what();
        } catch (...) {
            return "unknown error";
        }
        return {};
    }

    // The cache and one reminder for each session of the schedule, as a sync leaves them.
    void seedCacheAndReminders()
    {
        // Changes the club's own sessions and not copies, so the cache, the reminders and the club
        // all hold the same records.
        for (Session &session : club.schedule)
            session.bookingOpensAt = IcuDateTime::iso8601(clock.now().addDays(1));
        sessions.merge(club.schedule, {}, true, homeClub.location);
        store.addSource(QStringLiteral("On This Computer"), StoreSource::Kind::local);
        ReminderSyncService::SyncOptions options;
        options.lookAheadDays = 14;
        options.offsetMinutes = 1;
        options.gymTimezone = homeClub.timezone;
        options.homeLocation = homeClub.location;
        const auto synced = settle(reminders.sync(club.schedule, options));
        // Ends this helper only; the calling test runs on, though it is marked as failed.
        ASSERT_FALSE(synced.error) << describe(synced.error);
    }

    // Holds one body for each registration sent, including those that were refused or lost their
    // answer, so its size is the number of attempts.
    QList<QJsonObject> registrationBodies() const
    {
        QList<QJsonObject> bodies;
        for (const HTTPRequest &request : club.requestsTo(QStringLiteral("/ux/event")))
            bodies.append(QJsonDocument::fromJson(request.body).object());
        return bodies;
    }
};

struct WaitlistCase
{
    const char *name;
    const char *cta;
    bool booked;
    bool waitlist;
};

class WaitlistFlagTest : public BookingExecutorTest,
                         public testing::WithParamInterface<WaitlistCase>
{};

TEST_P(WaitlistFlagTest, OnlyAnUnbookedWaitlistSessionAsksForTheWaitlist)
{
    Session session = club.schedule.first();
    session.cta = QString::fromUtf8(GetParam().cta);
    session.booked = GetParam().booked;
    // The result is left aside, since the test is about the request that went out.
    settle(executor().bookSession(session, signIn(), BotConfigValues::of(config), RunContext{}));
    ASSERT_EQ(registrationBodies().size(), 1);
    // A missing flag reads as false, so the service may either leave it out or send false.
    EXPECT_EQ(registrationBodies().first().value(QStringLiteral("waitlist")).toBool(false),
              GetParam().waitlist);
}

// The flag needs the exact text "Waitlist" and a session not yet booked: the lower-case spelling
// registers normally, and so does a session that is already booked.
INSTANTIATE_TEST_SUITE_P(Sessions, WaitlistFlagTest,
                         testing::Values(WaitlistCase{"Waitlist", "Waitlist", false, true},
                                         WaitlistCase{"WaitlistBooked", "Waitlist", true, false},
                                         WaitlistCase{"LowerCase", "waitlist", false, false},
                                         WaitlistCase{"Register", "Register", false, false}),
                         [](const testing::TestParamInfo<WaitlistCase> &param) {
                             return std::string(param.param.name);
                         });

TEST_F(BookingExecutorTest, ARefusedLoginSignsInOnceAndThrowsTheSecondRefusal)
{
    const VelocourAuth first = signIn();
    // Two refusals are set up, one for the first attempt and one for the attempt after the new
    // sign-in.
    club.fail(QStringLiteral("/ux/event"), FakeClubService::json(401, {}), 2);
    const auto outcome = settle(executor().bookSession(club.schedule.first(), first,
                                                       BotConfigValues::of(config), RunContext{}));
    ASSERT_TRUE(outcome.threw<VCError>());
    try {
        std::rethrow_exception(outcome.error);
    } catch (const VCError &refusal) {
        EXPECT_EQ(refusal.status(), 401);
    }
    // One sign-in by the test and one by the service after the first 401. Two registrations match
    // that: the second refusal is thrown and starts no third attempt.
    EXPECT_EQ(club.requestsTo(QStringLiteral("/auth/v2/login")).size(), 2);
    EXPECT_EQ(registrationBodies().size(), 2);
    // The login saved by the second sign-in stays stored even though the club refused it.
    EXPECT_TRUE(VelocourAuth::load(keychain, defaults).has_value());
}

// The connection breaks after the club took the registration, or before: the reservations are
// read once, and the registration is never sent a second time.
struct LostAnswerCase
{
    const char *name;
    const char *cta;
    bool accepted;
    // Empty when the reservations do not show the session; the caller then gets the connection's
    // error.
    std::optional<Kind> reported;
};

class LostRegistrationAnswerTest : public BookingExecutorTest,
                                   public testing::WithParamInterface<LostAnswerCase>
{};

TEST_P(LostRegistrationAnswerTest, TheReservationsTellWhetherTheBookingWasMade)
{
    Session session = club.schedule.first();
    session.cta = QString::fromUtf8(GetParam().cta);
    club.fail(QStringLiteral("/ux/event"), URLError(URLError::Code::other, CURLE_RECV_ERROR,
                                                    QStringLiteral("Connection reset by peer")));
    // Runs when the request arrives, so the club can hold the reservation although the answer is
    // lost. In the case that was not accepted it adds nothing.
    club.onRequest = [&](const HTTPRequest &request) {
        if (!GetParam().accepted || !request.url.path().endsWith(QStringLiteral("/ux/event")))
            return;
        Session held = session;
        // A position in the queue is what makes the reservation read back as waitlisted and not as
        // booked.
        if (session.cta == QStringLiteral("Waitlist"))
            held.waitlistPosition = 3;
        club.reservations.append(held);
    };
    const VelocourAuth auth = signIn();

    const auto outcome =
        settle(executor().bookSession(session, auth, BotConfigValues::of(config), RunContext{}));
    // A second registration could book twice or be refused as a duplicate, so the service reads
    // the reservations instead of trying again.
    EXPECT_EQ(registrationBodies().size(), 1);
    EXPECT_EQ(club.requestsTo(QStringLiteral("/v3/reservations")).size(), 1);
    if (!GetParam().reported) {
        ASSERT_TRUE(outcome.threw<URLError>());
        return;
    }
    ASSERT_TRUE(outcome.value) << describe(outcome.error);
    EXPECT_EQ(outcome.value->kind, *GetParam().reported);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, LostRegistrationAnswerTest,
    testing::Values(LostAnswerCase{"Booked", "Register", true, Kind::booked},
                    LostAnswerCase{"Waitlisted", "Waitlist", true, Kind::waitlisted},
                    LostAnswerCase{"NotThere", "Register", false, std::nullopt}),
    [](const testing::TestParamInfo<LostAnswerCase> &param) {
        return std::string(param.param.name);
    });

class CountdownTest : public BookingExecutorTest
{
protected:
    // The sleeper, the sleep service on top of it and the booking service are built in this order,
    // each from the one before. This second booking service shares the fixture's stores and clock,
    // but its sleep ends only when a test releases the gate.
    GateSleeper gate;
    TaskSleepService slowSleep{clock, gate};
    BookingService waiting{velocour, sessions, reminders, logStore, slowSleep,
                           keychain, defaults, clock,     debugLog};
};

TEST_F(CountdownTest, CountsDownToTheOpeningAndBooksTwoSecondsAfterIt)
{
    const QDateTime opening = clock.now().addSecs(10);
    QDateTime sentAt;
    club.onRequest = [&](const HTTPRequest &request) {
        if (request.url.path().endsWith(QStringLiteral("/ux/event")))
            sentAt = clock.now();
    };
    const VelocourAuth auth = signIn();
    QCoro::Task<BookingService::Result> run =
        waiting.waitAndBook(club.schedule.first(), auth, &appState, opening.addSecs(2),
                            BotConfigValues::of(config), RunContext{});
    EXPECT_EQ(appState.bookNowCountdown(), std::nullopt);

    // 1.5 seconds before the opening the text shows 0:01, so the part of a second is cut off. It
    // counts to the opening and not to the booking, which is still 3.5 seconds away.
    clock.set(opening.addMSecs(-1500));
    EXPECT_TRUE(QTest::qWaitFor([&] { return appState.bookNowCountdown().has_value(); }, 1500));
    EXPECT_EQ(appState.bookNowCountdown(), QStringLiteral("Booking in 0:01…"));
    // The text changes at the opening, while the request is held back for two more seconds.
    clock.set(opening);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return appState.bookNowCountdown() == QStringLiteral("Booking now…"); }, 1500));

    // Wakes the sleep too early, with the clock still at the opening. The service must look at the
    // clock and go back to sleep: one sleeper waiting and no release left over show that it did.
    gate.release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return gate.waiting == 1 && gate.released == 0; }, 500));
    EXPECT_TRUE(club.booked.isEmpty()) << "two seconds after the opening, not before";
    // The clock moves before the gate opens; the other way round the service would wake, find the
    // moment not reached and sleep again.
    clock.set(opening.addMSecs(2000));
    gate.release();
    const BookingService::Result result = *settle(std::move(run)).value;
    EXPECT_EQ(result.second.kind, Kind::booked);
    EXPECT_EQ(result.first.id, QStringLiteral("open"));
    EXPECT_GE(sentAt, opening.addSecs(2));
}

TEST_F(CountdownTest, OpensTheConnectionAFewSecondsBeforeTheMomentAndBooksOnIt)
{
    const QDateTime moment = clock.now().addSecs(60);
    std::optional<QDateTime> warmedAt;
    std::optional<QDateTime> sentAt;
    club.onRequest = [&](const HTTPRequest &request) {
        // The profile request stands for the warm-up. It is sent ahead so that the connection is
        // already open when the registration has to leave.
        if (request.url.path().endsWith(QStringLiteral("/user-profile/profile")))
            warmedAt = clock.now();
        if (request.url.path().endsWith(QStringLiteral("/ux/event")))
            sentAt = clock.now();
    };
    QCoro::Task<BookingService::Result> run =
        waiting.waitAndBook(club.schedule.first(), signIn(), &appState, moment,
                            BotConfigValues::of(config), RunContext{});

    // The first release ends the sleep up to the warm-up, the second the rest of the wait. In
    // between, no registration may have been sent.
    clock.set(moment.addSecs(-3));
    gate.release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return warmedAt.has_value(); }, 1500));
    EXPECT_FALSE(sentAt);
    clock.set(moment);
    gate.release();
    EXPECT_EQ(settle(std::move(run)).value->second.kind, Kind::booked);
    EXPECT_EQ(warmedAt, moment.addSecs(-3));
    // Sent at the very moment passed in: the warm-up neither delays the booking nor brings it
    // forward.
    EXPECT_EQ(sentAt, moment);
}

TEST_F(CountdownTest, StopEndsTheWaitWithNothingBookedAndNoCountdownAfterwards)
{
    const CancellationToken stop;
    // The token travels in the RunContext, and cancelling it ends the sleep although the gate is
    // never released.
    QCoro::Task<BookingService::Result> run = waiting.waitAndBook(
        club.schedule.first(), signIn(), &appState, clock.now().addSecs(60),
        BotConfigValues::of(config), RunContext{std::nullopt, RequestLane::foreground, stop});
    EXPECT_TRUE(QTest::qWaitFor([&] { return appState.bookNowCountdown().has_value(); }, 1500));
    stop.cancel();
    EXPECT_TRUE(settle(std::move(run)).threw<CancellationError>());
    // Attached after the task has ended, so clearing the countdown does not count. The wait of 1.2
    // seconds leaves a left-over countdown time to write once more.
    QSignalSpy writes(&appState, &AppStore::bookNowCountdownChanged);
    QTest::qWait(1200);
    EXPECT_EQ(writes.count(), 0);
    EXPECT_TRUE(club.booked.isEmpty());
}

TEST_F(BookingExecutorTest, ABookingMarksTheCacheAndCompletesTheReminderAWaitlistPlaceDoesNot)
{
    club.schedule.append(evening(QStringLiteral("queue"), wanted, 12));
    // Set before seeding, so the cache and the reminders know the session as a waitlist one too.
    club.schedule.last().cta = QStringLiteral("Waitlist");
    seedCacheAndReminders();
    const VelocourAuth auth = signIn();
    for (const Session &session : club.schedule) {
        const auto booked =
            settle(executor().waitAndBook(session, auth, &appState, clock.now().addSecs(-5),
                                          BotConfigValues::of(config), RunContext{}));
        ASSERT_FALSE(booked.error) << describe(booked.error);
    }
    const QSet<QString> completed = *settle(reminders.completedSessionIds()).value;
    EXPECT_TRUE(completed.contains(QStringLiteral("open")));
    EXPECT_FALSE(completed.contains(QStringLiteral("queue")));
    QStringList bookedInCache;
    for (const Session &session : sessions.all()) {
        if (session.booked)
            bookedInCache.append(session.id);
    }
    // A place on the waitlist is not a booking: marking it or completing its reminder would hide a
    // session the member may still have to act on.
    EXPECT_EQ(bookedInCache, QStringList{QStringLiteral("open")});
    EXPECT_EQ(appState.bookNowCountdown(), std::nullopt) << "answered within the first second";
}

TEST_F(BookingExecutorTest, TheEntrySyncsRemindersOnlyAfterABookingAndKeepsOtherReminders)
{
    club.schedule.append(evening(QStringLiteral("other"), wanted, 12));
    seedCacheAndReminders();
    const int remindersBefore =
        reminders.allPickleballLists().isEmpty()
            ? 0
            : settle(reminders.fetchExistingReminders(reminders.allPickleballLists().first()))
                  .value->size();
    // One reminder for each session, so the check at the end cannot pass on an empty list.
    ASSERT_EQ(remindersBefore, 2);
    Session open = club.schedule.first();
    // A waitlist place alone starts no reminder sync and is logged as not successful.
    executor().finishBooking({.results = {{open, VelocourService::BookingResult::waitlisted(3)}},
                              .all = {open},
                              .settings = BotConfigValues::of(config),
                              .gymTZ = homeClub.timezone});
    EXPECT_EQ(executor().backgroundTasks(), 0);
    EXPECT_EQ(latest().summary, LogSummary::bookNowIssues);
    EXPECT_FALSE(latest().success);

    // Now a real booking, with a summary chosen by the caller. Its reminder sync runs in the
    // background, so the test waits for the count to fall to zero before it reads the list.
    executor().finishBooking({.results = {{open, VelocourService::BookingResult::booked(4)}},
                              .all = {open},
                              .settings = BotConfigValues::of(config),
                              .gymTZ = homeClub.timezone,
                              .successSummary = [](int) { return LogSummary::bookNowBookedNext; }});
    EXPECT_EQ(latest().summary, LogSummary::bookNowBookedNext);
    EXPECT_TRUE(latest().success);
    EXPECT_TRUE(QTest::qWaitFor([&] { return executor().backgroundTasks() == 0; }, 2000));
    const auto left =
        *settle(reminders.fetchExistingReminders(reminders.allPickleballLists().first())).value;
    // Only "open" was passed in .all, so a sync that removed reminders of unlisted sessions would
    // have deleted this one.
    EXPECT_TRUE(left.contains(QStringLiteral("other"))) << "the sweep stays off";
}

TEST_F(BookingExecutorTest, WhatABookingWritesWaitsUntilTheNextBookingsRequestHasLeft)
{
    seedCacheAndReminders();
    const VelocourAuth auth = signIn();
    // Stands for another booking due in half a second; while it is held, writing to the stores has
    // to wait.
    BookingMoments::Hold next = executor().moments().hold(clock.now().addMSecs(500));
    QCoro::Task<BookingService::Result> run =
        executor().waitAndBook(club.schedule.first(), auth, &appState, clock.now(),
                               BotConfigValues::of(config), RunContext{});
    // The registration itself is not held back, only what follows it. The short wait after this
    // gives a write that came too early time to show.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !club.booked.isEmpty(); }, 2000));
    QTest::qWait(50);
    EXPECT_FALSE(settle(reminders.completedSessionIds()).value->contains(QStringLiteral("open")));
    EXPECT_FALSE(sessions.all().first().booked);

    // Released before the task is settled, because the task ends only after its writes, and those
    // wait for the hold.
    next.release();
    ASSERT_FALSE(settle(std::move(run)).error);
    EXPECT_TRUE(settle(reminders.completedSessionIds()).value->contains(QStringLiteral("open")));
    EXPECT_TRUE(sessions.all().first().booked);
}

TEST_F(BookingExecutorTest, ASyncKeepsItsStorePhasesBackWhileABookingIsNear)
{
    BookingMoments::Hold due = executor().moments().hold(clock.now().addMSecs(1500));
    // performSync() is called here as from a running sync: the task and the flag are set
    // beforehand, and the same token goes into the context.
    appState.syncTask = token;
    appState.setIsSyncing(true);
    QCoro::Task<> run = engine.performSync(
        &appState, &config, BotConfigValues::of(config), true, true, SyncTrigger::syncNow,
        RunContext{QStringLiteral("sync#0001"), RequestLane::foreground, token});
    // Reading from the club goes on during the hold, so the sync reaches the reservations; it then
    // stays in progress without a single commit to the reminder store.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !club.requestsTo(QStringLiteral("/v3/reservations")).isEmpty(); }, 2000));
    QTest::qWait(100);
    EXPECT_TRUE(appState.isSyncing());
    EXPECT_EQ(store.commitCount(), 0);

    // Lets the sync go on to its end, which also clears the syncing flag.
    due.release();
    QCoro::waitFor(std::move(run));
    EXPECT_FALSE(appState.isSyncing());
}

} // namespace
