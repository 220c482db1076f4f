#include "EngineFixture.h"
#include "GateSleeper.h"

#include "Services/Network/VCError.h"
#include "SessionClassifier/LogSummary.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString wanted = QStringLiteral("Open Play 3.0-4.0");
using Kind = VelocourService::BookingResult::Kind;

class BookingExecutorTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        club.schedule = {evening(QStringLiteral("open"), wanted, 10)};
    }

    BookingService &executor() { return engine.bookingExecutor(); }

    VelocourAuth signIn()
    {
        return QCoro::waitFor(
            velocour.login(config.velocourEmail(), config.velocourPassword(), {}));
    }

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
    QCoro::waitFor(executor().bookSession(session, signIn(), &config, {}));
    ASSERT_EQ(registrationBodies().size(), 1);
    EXPECT_EQ(registrationBodies().first().value(QStringLiteral("waitlist")).toBool(false),
              GetParam().waitlist);
}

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
    club.fail(QStringLiteral("/ux/event"), FakeClubService::json(401, {}), 2);
    std::optional<VCError> error;
    try {
        QCoro::waitFor(executor().bookSession(club.schedule.first(), first, &config, {}));
    } catch (const VCError &refusal) {
        error = refusal;
    }
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->status(), 401);
    EXPECT_EQ(club.requestsTo(QStringLiteral("/auth/v2/login")).size(), 2);
    EXPECT_EQ(registrationBodies().size(), 2);
    EXPECT_TRUE(VelocourAuth::load(keychain, defaults).has_value());
}

class CountdownTest : public BookingExecutorTest
{
protected:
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
    QCoro::Task<BookingService::Result> run = waiting.waitAndBook(
        club.schedule.first(), auth, &appState, opening.addSecs(2), &config, RunContext{});
    EXPECT_EQ(appState.bookNowCountdown(), std::nullopt);

    clock.set(opening.addMSecs(-1500));
    EXPECT_TRUE(QTest::qWaitFor([&] { return appState.bookNowCountdown().has_value(); }, 1500));
    EXPECT_EQ(appState.bookNowCountdown(), QStringLiteral("Booking in 0:01…"));
    clock.set(opening);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return appState.bookNowCountdown() == QStringLiteral("Booking now…"); }, 1500));

    gate.release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return gate.waiting == 1 && gate.released == 0; }, 500));
    EXPECT_TRUE(club.booked.isEmpty()) << "two seconds after the opening, not before";
    clock.set(opening.addMSecs(2000));
    gate.release();
    const BookingService::Result result = QCoro::waitFor(std::move(run));
    EXPECT_EQ(result.second.kind, Kind::booked);
    EXPECT_EQ(result.first.id, QStringLiteral("open"));
    EXPECT_GE(sentAt, opening.addSecs(2));
}

TEST_F(CountdownTest, StopEndsTheWaitWithNothingBookedAndNoCountdownAfterwards)
{
    const CancellationToken stop;
    QCoro::Task<BookingService::Result> run =
        waiting.waitAndBook(club.schedule.first(), signIn(), &appState, clock.now().addSecs(60),
                            &config, RunContext{std::nullopt, RequestLane::foreground, stop});
    EXPECT_TRUE(QTest::qWaitFor([&] { return appState.bookNowCountdown().has_value(); }, 1500));
    stop.cancel();
    EXPECT_THROW(QCoro::waitFor(std::move(run)), CancellationError);
    QSignalSpy writes(&appState, &AppStore::bookNowCountdownChanged);
    QTest::qWait(1200);
    EXPECT_EQ(writes.count(), 0);
    EXPECT_TRUE(club.booked.isEmpty());
}

TEST_F(BookingExecutorTest, ABookingMarksTheCacheAndCompletesTheReminderAWaitlistPlaceDoesNot)
{
    club.schedule.append(evening(QStringLiteral("queue"), wanted, 12));
    club.schedule.last().cta = QStringLiteral("Waitlist");
    sync(false, true);
    const VelocourAuth auth = signIn();
    for (const Session &session : club.schedule) {
        QCoro::waitFor(
            executor().waitAndBook(session, auth, &appState, clock.now().addSecs(-5), &config, {}));
    }
    const QSet<QString> completed = QCoro::waitFor(reminders.completedSessionIds());
    EXPECT_TRUE(completed.contains(QStringLiteral("open")));
    EXPECT_FALSE(completed.contains(QStringLiteral("queue")));
    QStringList bookedInCache;
    for (const Session &session : sessions.all()) {
        if (session.booked)
            bookedInCache.append(session.id);
    }
    EXPECT_EQ(bookedInCache, QStringList{QStringLiteral("open")});
    EXPECT_EQ(appState.bookNowCountdown(), std::nullopt) << "answered within the first second";
}

TEST_F(BookingExecutorTest, TheEntrySyncsRemindersOnlyAfterABookingAndKeepsOtherReminders)
{
    club.schedule.append(evening(QStringLiteral("other"), wanted, 12));
    sync(false, true);
    const int remindersBefore = reminders.allPickleballLists().isEmpty()
                                    ? 0
                                    : QCoro::waitFor(reminders.fetchExistingReminders(
                                                         reminders.allPickleballLists().first()))
                                          .size();
    ASSERT_EQ(remindersBefore, 2);
    Session open = club.schedule.first();
    executor().finishBooking({.results = {{open, VelocourService::BookingResult::waitlisted(3)}},
                              .all = {open},
                              .config = &config,
                              .gymTZ = homeClub.timezone});
    EXPECT_EQ(executor().backgroundTasks(), 0);
    EXPECT_EQ(latest().summary, LogSummary::bookNowIssues);
    EXPECT_FALSE(latest().success);

    executor().finishBooking({.results = {{open, VelocourService::BookingResult::booked(4)}},
                              .all = {open},
                              .config = &config,
                              .gymTZ = homeClub.timezone,
                              .successSummary = [](int) { return LogSummary::bookNowBookedNext; }});
    EXPECT_EQ(latest().summary, LogSummary::bookNowBookedNext);
    EXPECT_TRUE(latest().success);
    EXPECT_TRUE(QTest::qWaitFor([&] { return executor().backgroundTasks() == 0; }, 2000));
    const auto left =
        QCoro::waitFor(reminders.fetchExistingReminders(reminders.allPickleballLists().first()));
    EXPECT_TRUE(left.contains(QStringLiteral("other"))) << "the sweep stays off";
}

} // namespace
