/*
 * Drives whole Book Now and Book Missed runs of the sync engine against the fake club service and
 * a manual clock, then checks what the member would see. Each test fills the club's schedule, may
 * script a fault, a Stop or a picker choice, and runs the engine to its end. The results are read
 * from the club's booked ids, the newest log entry, the app state's flags and the settings pages
 * asked for. Clock and token are shared by a fixture's helpers, so a session that moves the clock
 * has to be built before anything that reads the time.
 */
#include "EngineFixture.h"
#include "GateSleeper.h"

#include "Platform/IcuDateTime.h"
#include "SessionClassifier/LogSummary.h"

#include <QTest>

namespace {

const QString wanted = QStringLiteral("Open Play 3.0-4.0");

// Base of the Book Now tests. It plays the starter's part, setting the flags a run expects to
// find, and holds the checks on what a finished run leaves behind.
class BookNowRunTest : public EngineFixture
{
protected:
    // Works on its own copy of the session and replaces only the opening time, so start, end and
    // id stay as the caller built them.
    Session opensAt(Session session, const QDateTime &opens)
    {
        session.bookingOpensAt = IcuDateTime::iso8601(opens);
        return session;
    }

    // An evening session of the home club whose window opened that long ago: the clock moves to
    // that moment (the club opens booking 190 hours before the start).
    Session openedAgo(const QString &id, const QString &name, qint64 seconds)
    {
        // The session starts at 18:00 ten days on, and 190 hours is 7 days and 22 hours, so its
        // window opens at 20:00 on the second day. With `seconds` at 299 the clock then stands at
        // 20:04:59.
        const Session result = evening(id, name, 10);
        clock.set(result.startDate().addSecs(-190 * 3600 + seconds));
        return result;
    }

    void bookNow()
    {
        // The app state has to hold the same token the run gets, because the tests stop a run
        // through the app state and not through the engine.
        appState.bookNowTask = token;
        appState.setIsBooking(true);
        // A marker that no real ETA equals; expectEnded() looks for its disappearance to prove
        // that the missed state was computed again.
        appState.setMissedSessionsNextETA(QStringLiteral("stale"));
        QCoro::waitFor(engine.runBookNow(&appState, &config, token));
        // The refresh goes on in the background after the run itself has returned, so checks made
        // before the count reaches zero could still see the marker.
        EXPECT_TRUE(QTest::qWaitFor([&] { return engine.backgroundTasks() == 0; }, 2000));
    }

    // Holds after success, failure and cancellation alike. It relies on bookNow() having planted
    // the marker, so it says nothing about the refresh when a run was started another way.
    void expectEnded()
    {
        EXPECT_FALSE(appState.isBooking());
        EXPECT_EQ(appState.bookNowCountdown(), std::nullopt);
        EXPECT_NE(appState.missedSessionsNextETA(), QStringLiteral("stale"))
            << "the missed state is recomputed";
    }
};

// One opening age and its outcome. `opensLogs` also decides the expected bookings: the logs open
// just when nothing was booked.
struct ThresholdCase
{
    const char *name;
    int openedSecondsAgo;
    const char *summary;
    bool opensLogs;
};

class BookNowThresholdTest : public BookNowRunTest,
                             public testing::WithParamInterface<ThresholdCase>
{};

TEST_P(BookNowThresholdTest, OnlyAWindowOpenedWithinTheThresholdIsBooked)
{
    // openedAgo() moves the clock as well as building the session, so this line sets the run's
    // "now" too.
    club.schedule = {openedAgo(QStringLiteral("open"), wanted, GetParam().openedSecondsAgo)};
    bookNow();
    EXPECT_EQ(latest().summary, QString::fromUtf8(GetParam().summary));
    EXPECT_EQ(club.booked.size(), GetParam().opensLogs ? 0 : 1);
    EXPECT_EQ(settingsWindow.opened.contains(SettingsTab::logs), GetParam().opensLogs);
    expectEnded();
}

// The ages lie one second either side of 300: at 299 the earlier opening is still booked, at 301
// it is left alone and the logs open instead.
INSTANTIATE_TEST_SUITE_P(
    Openings, BookNowThresholdTest,
    testing::Values(ThresholdCase{"Within", 299, "Book Now — Booked Previous", false},
                    ThresholdCase{"Beyond", 301, "Book Now — Nothing to book", true}),
    [](const testing::TestParamInfo<ThresholdCase> &param) {
        return std::string(param.param.name);
    });

TEST_F(BookNowRunTest, ARefusedLoginFailsWithTheErrorAloneAndOpensTheLogs)
{
    club.fail(QStringLiteral("/auth/v2/login"), FakeClubService::json(401, {}));
    bookNow();
    EXPECT_EQ(latest().summary, LogSummary::bookNowFailed);
    EXPECT_FALSE(latest().success);
    // A single line means the error stands alone, with no session lists or results around it.
    EXPECT_FALSE(latest().output.contains(QLatin1Char('\n')));
    EXPECT_EQ(settingsWindow.opened, QList<SettingsTab>{SettingsTab::logs});
    expectEnded();
}

TEST_F(BookNowRunTest, StopDuringTheReservationsFetchIsACancellation)
{
    club.schedule = {opensAt(evening(QStringLiteral("open"), wanted, 10), clock.now())};
    // The fake calls this hook before it suspends, so the Stop lands while the reservations
    // request is still outstanding.
    club.onRequest = [&](const HTTPRequest &request) {
        if (request.url.path().endsWith(QStringLiteral("/v3/reservations")))
            appState.cancelBookNow();
    };
    bookNow();
    EXPECT_EQ(latest().summary, LogSummary::bookNowCancelled);
    // The wording is the countdown's even though the Stop came during a fetch; both count as the
    // same stage for the entry.
    EXPECT_EQ(latest().output, QStringLiteral("Cancelled by user during countdown."));
    // A member's own Stop is not a failure: the entry is marked successful and the logs stay
    // closed.
    EXPECT_TRUE(latest().success);
    EXPECT_TRUE(settingsWindow.opened.isEmpty());
    EXPECT_TRUE(club.booked.isEmpty());
    expectEnded();
}

// Covers a Stop followed at once by a new start, while the old run has yet to unwind. The old run
// must clear the shared flags only while they are still its own.
TEST_F(BookNowRunTest, AStoppedRunLeavesANewerRunsFlags)
{
    club.schedule = {opensAt(evening(QStringLiteral("open"), wanted, 10), clock.now())};
    const CancellationToken newer;
    club.onRequest = [&](const HTTPRequest &request) {
        if (!request.url.path().endsWith(QStringLiteral("/v3/reservations")))
            return;
        // The order matters: cancelling first hits the old run's token, and only then does the
        // newer token take its place. Swapped, the Stop would go to the newer run.
        appState.cancelBookNow();
        appState.bookNowTask = newer;
        appState.setIsBooking(true);
        appState.setBookNowCountdown(QStringLiteral("Booking in 0:42…"));
    };
    bookNow();
    EXPECT_EQ(latest().summary, LogSummary::bookNowCancelled);
    // expectEnded() would be wrong here, since the flag and the countdown now belong to the newer
    // run and have to survive.
    EXPECT_TRUE(appState.isBooking());
    EXPECT_EQ(appState.bookNowCountdown(), QStringLiteral("Booking in 0:42…"));
}

TEST_F(BookNowRunTest, WithoutAHomeClubTheGeneralPageOpensAndNothingIsBooked)
{
    // The fixture sets the home club in both places. The profile's copy has to go too, or the
    // sign-in would still offer the engine a club id.
    config.setHomeClubId(std::nullopt);
    club.profileHomeClubId = std::nullopt;
    club.schedule = {opensAt(evening(QStringLiteral("open"), wanted, 10), clock.now())};
    bookNow();
    EXPECT_EQ(latest().summary, LogSummary::homeClubNotSet);
    EXPECT_EQ(settingsWindow.opened, QList<SettingsTab>{SettingsTab::general});
    EXPECT_TRUE(club.booked.isEmpty());
    expectEnded();
}

// Pairs the two schedule settings with the sides the entry should name. A side shows just when its
// own setting is false, whatever the other one says.
struct PoolCase
{
    const char *name;
    bool prevRespectsSchedule;
    bool nextRespectsSchedule;
    bool showsPrevious;
    bool showsNext;
};

class BookNowPoolTest : public BookNowRunTest, public testing::WithParamInterface<PoolCase>
{};

// With every weekday switched off nothing can be booked; a side that ignores the schedule still
// names its session in the entry.
TEST_P(BookNowPoolTest, ASideIgnoringTheScheduleNamesSessionsOutsideIt)
{
    // The days are changed in a copy, which takes effect only when it is handed back to the
    // config.
    BotConfigStore::WeekdaySchedule schedule = DayScheduleEntry::defaultWeekdaySchedule();
    for (DayScheduleEntry &day : schedule)
        day.enabled = false;
    config.setWeekdaySchedule(schedule);
    config.setBookNowPrevRespectSchedule(GetParam().prevRespectsSchedule);
    config.setBookNowNextRespectSchedule(GetParam().nextRespectsSchedule);
    // Booking opened an hour ago for the first and opens in two hours for the second.
    club.schedule = {openedAgo(QStringLiteral("earlier"), wanted, 3600),
                     session(QStringLiteral("later"), wanted, homeClub,
                             QDateTime(start.date().addDays(10), QTime(21, 0)))};

    bookNow();

    EXPECT_EQ(latest().summary, LogSummary::bookNowNothingToBook);
    EXPECT_TRUE(club.booked.isEmpty());
    const QString &output = latest().output;
    EXPECT_EQ(output.contains(QStringLiteral("⬅️ Previous: ")), GetParam().showsPrevious)
        << output.toStdString();
    EXPECT_EQ(output.contains(QStringLiteral("➡️ Next: ")), GetParam().showsNext)
        << output.toStdString();
    // With both sides empty the entry has no session to name, so the whole output is this one
    // sentence and not just a part of it.
    if (!GetParam().showsPrevious && !GetParam().showsNext) {
        EXPECT_EQ(output, QStringLiteral("No upcoming sessions found on your rating."));
    }
    expectEnded();
}

// All four combinations of the two settings, so that a mix-up of the previous and next sides shows
// in the two uneven cases.
INSTANTIATE_TEST_SUITE_P(Pools, BookNowPoolTest,
                         testing::Values(PoolCase{"BothRespect", true, true, false, false},
                                         PoolCase{"PreviousIgnores", false, true, true, false},
                                         PoolCase{"NextIgnores", true, false, false, true},
                                         PoolCase{"BothIgnore", false, false, true, true}),
                         [](const testing::TestParamInfo<PoolCase> &param) {
                             return std::string(param.param.name);
                         });

// Two overlapping sessions of the same evening: booking opened a minute ago for the first and
// opens in a minute for the second.
class BookNowConflictTest : public BookNowRunTest
{
protected:
    void SetUp() override
    {
        // The base set-up stores the login and the home club; without it the run would not get as
        // far as the conflict.
        BookNowRunTest::SetUp();
        // Overlaps are then put to the picker instead of being settled by the engine, which these
        // tests need to see it shown.
        config.setAutoResolveConflicts(false);
        club.schedule = {openedAgo(QStringLiteral("prev"), wanted, 60),
                         session(QStringLiteral("next"), wanted, homeClub,
                                 QDateTime(start.date().addDays(10), QTime(18, 2)))};
        // Read after openedAgo() has moved the clock. The starts are 18:00 and 18:02, so the
        // openings are 120 seconds apart; 60 have passed and 60 remain.
        nextOpening = clock.now().addSecs(60);
        // The picks the scripted picker answers with, unless a test makes it cancel or stops the
        // run while it is up.
        picker.prevId = QStringLiteral("prev");
        picker.nextId = QStringLiteral("next");
    }

    QDateTime nextOpening;
};

TEST_F(BookNowConflictTest, CancelAtThePickerBooksNothing)
{
    picker.cancels = true;
    bookNow();
    // Asserted and not merely expected, since first() on an empty list is not allowed and the
    // checks below depend on it.
    ASSERT_EQ(picker.shown.size(), 1);
    ASSERT_EQ(picker.shown.first().prev.size(), 1);
    EXPECT_EQ(picker.shown.first().prev.first().id(), QStringLiteral("prev"));
    ASSERT_EQ(picker.shown.first().next.size(), 1);
    EXPECT_EQ(picker.shown.first().next.first().id(), QStringLiteral("next"));
    EXPECT_EQ(latest().summary, QStringLiteral("Book Now cancelled"));
    EXPECT_TRUE(latest().output.startsWith(QStringLiteral("Cancelled at conflict picker.\n\n")));
    EXPECT_TRUE(latest().success);
    EXPECT_TRUE(club.booked.isEmpty());
    EXPECT_TRUE(settingsWindow.opened.isEmpty());
    expectEnded();
}

TEST_F(BookNowConflictTest, StopWhileThePickerWaitsClosesItAndTheEntrySaysWhere)
{
    // The picker itself answers nothing here; the Stop comes from the app state while the run is
    // waiting for it.
    picker.whileShown = [this] { appState.cancelBookNow(); };
    bookNow();
    ASSERT_EQ(picker.shown.size(), 1);
    EXPECT_EQ(latest().summary, QStringLiteral("Book Now cancelled"));
    EXPECT_TRUE(latest().output.startsWith(QStringLiteral("Cancelled at conflict picker.\n\n")))
        << latest().output.toStdString();
    // Both kinds of cancellation share a summary, so only this text tells a Stop at the picker
    // from one during the wait.
    EXPECT_FALSE(latest().output.contains(QStringLiteral("during countdown")));
    EXPECT_TRUE(club.booked.isEmpty());
    EXPECT_TRUE(settingsWindow.opened.isEmpty());
    expectEnded();
}

TEST_F(BookNowConflictTest, BothPicksAreBookedWithTheConflictAboveTheResults)
{
    bookNow();
    // The order counts: the session already open is booked at once, the other only after its
    // opening has come.
    EXPECT_EQ(club.booked, (QStringList{QStringLiteral("prev"), QStringLiteral("next")}));
    EXPECT_EQ(latest().summary, LogSummary::bookNowBooked);
    const QString &output = latest().output;
    EXPECT_TRUE(output.startsWith(QStringLiteral("1 open session overlap ")))
        << output.toStdString();
    EXPECT_LT(output.indexOf(QStringLiteral("  → Waiting for: ")),
              output.indexOf(QStringLiteral("✓ Booked: ")))
        << output.toStdString();
    expectEnded();
}

// One way for the second pick to end. `ownText` is the part the ending itself adds to the entry,
// below the report of the booking already made.
struct InterruptedCase
{
    const char *name;
    bool stops;
    const char *summary;
    const char *ownText;
    bool opensLogs;
};

// The wait for the second pick is held until the test stops the run or lets the booking fail.
class BookNowInterruptedTest : public BookNowConflictTest,
                               public testing::WithParamInterface<InterruptedCase>
{
protected:
    // Hides the fixture's request gate of the same name. The fixture's club client was built with
    // that other gate and goes on using it.
    GateSleeper gate;
    // Each of these members refers to the ones above it, so their order has to stay: they are
    // built downwards and destroyed upwards.
    TaskSleepService heldSleep{clock, gate};
    SyncEngineParts heldParts{{velocour, calendar, reminders, sessions, catalogs, logStore,
                               settingsWindow, picker, heldSleep, debugLog, keychain, defaults,
                               clock, random}};
    // A second engine that differs from the fixture's in its sleep service. It shares the club,
    // log store, picker and clock, so latest() and club.booked report on it as well.
    SyncService heldEngine{
        heldParts.forEngine(),
        {KorvelDUPRService(club, QUrl(QStringLiteral("http://rating.test/api/dupr"))), logStore,
         settingsWindow, alert, debugLog, defaults, clock, random}};
};

TEST_P(BookNowInterruptedTest, TheEntryStillReportsTheSessionAlreadyBooked)
{
    appState.bookNowTask = token;
    appState.setIsBooking(true);
    // The task starts running on this call and comes back at its first suspension. It is kept in a
    // variable so the test can act in the middle of the run, which bookNow() does not allow.
    QCoro::Task<> run = heldEngine.runBookNow(&appState, &config, token);
    // One waiter at the gate means the first pick is done and the run is held before the second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.waiting == 1; }, 2000));
    EXPECT_EQ(club.booked, QStringList{QStringLiteral("prev")});
    if (GetParam().stops) {
        appState.cancelBookNow();
    } else {
        // The fault is set only now, after the first booking went through, so that it strikes the
        // second. It and the clock have to be in place before the gate opens, because the run goes
        // on from there.
        club.fail(QStringLiteral("/ux/event"), FakeClubService::json(500, {}));
        clock.set(nextOpening.addSecs(2));
        gate.release();
    }
    QCoro::waitFor(std::move(run));
    // The fixture's TearDown() watches only its own engine and parts, so this engine's background
    // work is waited for here.
    EXPECT_TRUE(QTest::qWaitFor([&] { return heldEngine.backgroundTasks() == 0; }, 2000));

    EXPECT_EQ(latest().summary, QString::fromUtf8(GetParam().summary));
    const QString &output = latest().output;
    EXPECT_TRUE(output.startsWith(QStringLiteral("✓ Booked: "))) << output.toStdString();
    const qsizetype own = output.indexOf(QString::fromUtf8(GetParam().ownText));
    // Zero would mean that the ending's text had pushed out the booking report, and -1 that it is
    // absent.
    EXPECT_GT(own, 0) << output.toStdString();
    // Takes the two characters just before the text: if it begins at 40, those at 38 and 39.
    EXPECT_EQ(output.mid(own - 2, 2), QStringLiteral("\n\n")) << "a blank line before its own text";
    EXPECT_EQ(club.booked, QStringList{QStringLiteral("prev")});
    EXPECT_EQ(settingsWindow.opened.contains(SettingsTab::logs), GetParam().opensLogs);
    // Checked directly, since this test starts the run itself and plants no stale ETA for
    // expectEnded().
    EXPECT_FALSE(appState.isBooking());
}

INSTANTIATE_TEST_SUITE_P(
    Endings, BookNowInterruptedTest,
    testing::Values(InterruptedCase{"Stopped", true, "Book Now — Cancelled",
                                    "Cancelled by user during countdown.", false},
                    InterruptedCase{"Failed", false, "Book Now — Failed",
                                    "Velocour's servers are having trouble", true}),
    [](const testing::TestParamInfo<InterruptedCase> &param) {
        return std::string(param.param.name);
    });

// Runs Book Missed with the ids the member ticked: `selected` to book now, `waitFor` to book once
// their windows open.
class BookMissedRunTest : public BookNowRunTest
{
protected:
    void bookMissed(QStringList selected, QStringList waitFor)
    {
        // Set beforehand so a test can tell whether the missed state was refreshed: it stays true
        // only if nothing recomputed it or something is still missed.
        appState.setHasMissedSessions(true);
        QCoro::waitFor(engine.performBookMissed(
            &appState, &config, BotConfigValues::of(config), selected, waitFor,
            RunContext{QStringLiteral("bookmissed#0001"), RequestLane::foreground, token}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return engine.backgroundTasks() == 0; }, 2000));
    }
};

TEST_F(BookMissedRunTest, NothingTickedDoesNothing)
{
    bookMissed({}, {});
    EXPECT_TRUE(logStore.entries().isEmpty());
    // The run gives up before the sign-in, so the club sees no request at all.
    EXPECT_TRUE(club.requests.isEmpty());
    EXPECT_TRUE(appState.hasMissedSessions()) << "not even the refresh";
}

TEST_F(BookMissedRunTest, TheMaximumBooksTheEarliestWithPausesBetween)
{
    QStringList ids;
    // Sessions are added latest first, s5 down to s1, so a run that merely kept the given order
    // would book s5, s4 and s3.
    for (int day = 5; day >= 1; --day) {
        const QString id = QStringLiteral("s%1").arg(day);
        club.schedule.append(opensAt(evening(id, wanted, day), clock.now().addSecs(-3600)));
        ids.append(id);
    }
    config.setBookMissedMaxPerRun(3);
    bookMissed(ids, {});
    EXPECT_EQ(club.booked,
              (QStringList{QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3")}));
    // Three bookings have two gaps, so two pauses of 3000 ms: none before the first and none after
    // the last.
    EXPECT_EQ(sleeper.pauses(),
              (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(3000),
                                                      std::chrono::milliseconds(3000)}));
    EXPECT_EQ(latest().summary, QStringLiteral("Book Missed — 3 Booked"));
    EXPECT_FALSE(appState.isBookingMissed());
}

// A Stop that arrives while the reservations fetch fails is still a Stop: the failure may be
// worked around, the member's Stop may not.
TEST_F(BookMissedRunTest, StopWhileTheReservationsFetchFailsBooksNothing)
{
    club.schedule.append(
        opensAt(evening(QStringLiteral("s1"), wanted, 1), clock.now().addSecs(-3600)));
    club.fail(QStringLiteral("/v3/reservations"), FakeClubService::json(400, {}), 3);
    // The token is cancelled directly, because Book Missed carries it in the RunContext and not in
    // the app state's Book Now task.
    club.onRequest = [&](const HTTPRequest &request) {
        if (request.url.path().endsWith(QStringLiteral("/v3/reservations")))
            token.cancel();
    };
    bookMissed({QStringLiteral("s1")}, {});
    EXPECT_TRUE(club.booked.isEmpty());
    EXPECT_TRUE(club.requests.last().url.path().endsWith(QStringLiteral("/v3/reservations")))
        << "nothing is asked of the club after the Stop";
    EXPECT_FALSE(appState.isBookingMissed());
}

TEST_F(BookMissedRunTest, ANegativeMaximumBooksNothing)
{
    club.schedule = {opensAt(evening(QStringLiteral("s"), wanted, 2), clock.now().addSecs(-60))};
    // A negative maximum counts as room for none, not as no limit.
    config.setBookMissedMaxPerRun(-1);
    bookMissed({QStringLiteral("s")}, {});
    EXPECT_TRUE(club.booked.isEmpty());
    EXPECT_EQ(latest().summary, LogSummary::bookMissedIssues);
}

TEST_F(BookMissedRunTest, WaitsGoInOpeningOrderAndAPassedOpeningIsBookedAtOnce)
{
    // Openings two hours ahead, ten minutes ahead and a minute past, listed and ticked in the
    // reverse of the order they must be booked in.
    club.schedule = {
        opensAt(evening(QStringLiteral("late"), wanted, 9), clock.now().addSecs(7200)),
        opensAt(evening(QStringLiteral("soon"), wanted, 8), clock.now().addSecs(600)),
        opensAt(evening(QStringLiteral("passed"), wanted, 7), clock.now().addSecs(-60))};
    bookMissed({}, {QStringLiteral("late"), QStringLiteral("soon"), QStringLiteral("passed")});
    EXPECT_EQ(club.booked, (QStringList{QStringLiteral("passed"), QStringLiteral("soon"),
                                        QStringLiteral("late")}));
    EXPECT_EQ(appState.bookNowCountdown(), std::nullopt);
    EXPECT_EQ(latest().summary, QStringLiteral("Book Missed — 3 Booked"));
}

TEST_F(BookMissedRunTest, AThrownBookingIsAFailedLineAndTheRunGoesOn)
{
    club.schedule = {opensAt(evening(QStringLiteral("a"), wanted, 2), clock.now().addSecs(-60)),
                     opensAt(evening(QStringLiteral("b"), wanted, 3), clock.now().addSecs(-60))};
    // The failure is used up by `a`, the earlier of the two, so `b` meets a working club.
    club.fail(QStringLiteral("/ux/event"), FakeClubService::json(500, {}));
    bookMissed({QStringLiteral("a"), QStringLiteral("b")}, {});
    EXPECT_EQ(club.booked, QStringList{QStringLiteral("b")});
    EXPECT_TRUE(
        latest().output.contains(QStringLiteral("✗ Open Play 3.0-4.0: registerSession HTTP 500")))
        << latest().output.toStdString();
    EXPECT_EQ(latest().summary, QStringLiteral("Book Missed — 1 Booked"));
}

TEST_F(BookMissedRunTest, AFailedSignInWritesTheFailureAndOpensTheLogs)
{
    club.fail(QStringLiteral("/auth/v2/login"), FakeClubService::json(401, {}));
    // The id matches no session in the schedule; the refused login ends the run before that could
    // matter.
    bookMissed({QStringLiteral("x")}, {});
    EXPECT_EQ(latest().summary, LogSummary::bookMissedFailed);
    EXPECT_FALSE(latest().success);
    EXPECT_EQ(settingsWindow.opened, QList<SettingsTab>{SettingsTab::logs});
    EXPECT_FALSE(appState.isBookingMissed());
    // bookMissed() had set this to true, so even a failed run refreshes the missed state.
    EXPECT_FALSE(appState.hasMissedSessions());
}

TEST_F(BookMissedRunTest, NoCandidatesBeforeTheFirstMerge)
{
    // A second store over the same file and defaults as the fixture's `sessions`, standing for
    // data saved earlier. The engine must not offer it until its own store has merged.
    SessionStore earlier{home.filePath(QStringLiteral("sessions.json")), defaults, clock};
    earlier.merge({opensAt(evening(QStringLiteral("open"), wanted, 3), clock.now().addSecs(-60))},
                  {}, true, homeClub.location);
    const auto before = QCoro::waitFor(engine.computeMissedCandidates(&config));
    EXPECT_TRUE(before.candidates.isEmpty());
    // The same session goes in again, so the merge into the engine's store is the only thing that
    // differs between the two results.
    sessions.merge({opensAt(evening(QStringLiteral("open"), wanted, 3), clock.now().addSecs(-60))},
                   {}, true, homeClub.location);
    const auto after = QCoro::waitFor(engine.computeMissedCandidates(&config));
    ASSERT_EQ(after.candidates.size(), 1);
    EXPECT_EQ(after.candidates.first().id(), QStringLiteral("open"));
}

} // namespace
