/*
 * Runs a whole session fetch against the fake club and checks the merged sessions, warnings,
 * summary lines and requests that come out of it. Each test first fills the club's lists and
 * faults, then lets the fixture's fetch() drive the coroutine to its end, and only then looks at
 * the result. Two tests call the capacity look-up and the size derivation directly, and one
 * catches the exception of a fetch that fails as a whole. The club, settings, clock and catalogue
 * cache belong to the fixture, so what a test sets there must be in place before the fetch starts.
 */
#include "EngineFixture.h"

#include "Services/Network/VCError.h"
#include "Services/Sync/RunErrorText.h"
#include "Stores/SessionCatalogCacheStore.h"

namespace {

const QString wanted = QStringLiteral("Open Play 3.0-4.0");
const QString tooLow = QStringLiteral("Open Play 2.0-2.5");

// The settings are a local of this coroutine, so they stay alive in its frame until the awaited
// fetch has ended.
QCoro::Task<SessionFetch::FetchedSessions> fetchOrThrow(SessionFetch *fetch, VelocourAuth auth,
                                                        BotConfigStore *config, AppStore *appState,
                                                        RunContext context, QStringList *steps)
{
    const RunSettings settings = BotConfigValues::of(*config);
    co_return co_await fetch->fetchAndMergeSessions(
        auth, settings, appState, [steps](const QString &step) { steps->append(step); }, context);
}

// A task's result type cannot be an exception pointer itself.
struct Failure
{
    // Null when the task ended without throwing.
    std::exception_ptr error;
};

// Turns a thrown exception into a plain result that a test can wait for and inspect. The task is
// taken by value, so this coroutine's frame owns it while it runs.
template<typename T>
QCoro::Task<Failure> failureOf(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        co_return Failure{std::current_exception()};
    }
    co_return Failure{};
}

class FetchTest : public EngineFixture
{
protected:
    // Blocks until the fetch ends while events keep being processed, which the fake club needs
    // because its answers first yield to the event loop. An exception from the fetch comes out of
    // this call.
    SessionFetch::FetchedSessions fetch()
    {
        return QCoro::waitFor(
            fetchOrThrow(&parts.sessionFetch, auth, &config, &appState, context, &steps));
    }

    // Other clubs of the table in three zones, none of them the home club.
    QList<Club> others() const
    {
        // The order matters: the first test makes the club at index 1 fail and expects Denver,
        // index 2, ahead of Los Angeles, index 0.
        return {clubIn(QStringLiteral("America/Los_Angeles")),
                clubIn(QStringLiteral("America/Chicago")),
                clubIn(QStringLiteral("America/Denver"))};
    }

    VelocourAuth auth{QStringLiteral("tok"), QStringLiteral("sso"), QStringLiteral("party"),
                      QStringLiteral("77")};
    RunContext context;
    QStringList steps;
};

TEST_F(FetchTest, OtherClubsAreAskedTogetherAndOneFailureOnlyWarns)
{
    const QList<Club> clubs = others();
    // The last id matches none of the three clubs. The request count at the end leaves no room for
    // a request on its behalf.
    config.setOtherClubIds({clubs[0].id, clubs[1].id, clubs[2].id, 987'654});
    club.schedule = {evening(QStringLiteral("home"), wanted, 3)};
    for (const Club &other : clubs)
        club.schedule.append(evening(QString::number(other.id), wanted, 4, &other));
    // Samples how many requests are under way as each schedule page is asked for; the arriving
    // request is counted too, so a lone one reads 1.
    QList<int> outstanding;
    club.onRequest = [&](const HTTPRequest &request) {
        if (request.url.path().endsWith(QStringLiteral("/schedules/classes")))
            outstanding.append(club.outstanding);
    };
    const QString failing = clubs[1].location;
    // Only one request fails, which is this club's first page.
    club.fail(QStringLiteral("location=") + failing, FakeClubService::json(503, {}));

    const auto fetched = fetch();

    EXPECT_EQ(steps, (QStringList{QStringLiteral("Fetching schedule…"),
                                  QStringLiteral("Fetching reservations…"),
                                  QStringLiteral("Fetching open spots…")}));
    // The home club alone first, then the three others' first pages all under way at once.
    EXPECT_EQ(outstanding.mid(0, 5), (QList<int>{1, 1, 1, 2, 3}));
    EXPECT_TRUE(fetched.hasWarnings);
    EXPECT_EQ(fetched.summaryLines.first(),
              QStringLiteral("⚠️ Schedule fetch failed for ") + failing +
                  QStringLiteral(": Velocour server error, HTTP 503"));
    QStringList ids;
    for (const Session &session : fetched.sessions)
        ids.append(session.id);
    // In start order: 18:00 in Denver comes before 18:00 in Los Angeles.
    EXPECT_EQ(ids, (QStringList{QStringLiteral("home"), QString::number(clubs[2].id),
                                QString::number(clubs[0].id)}));
    // A club whose schedule arrived gets a catalogue entry; the one that failed gets none.
    EXPECT_TRUE(catalogs.entry(clubs[0].id).has_value());
    EXPECT_FALSE(catalogs.entry(clubs[1].id).has_value());
    EXPECT_TRUE(catalogs.entry(homeClub.id).has_value());
    // Two pages for the home club and two for each of the three others, less the second page of
    // the failing club, which is not asked for after its first page failed: 7 requests.
    EXPECT_EQ(club.requestsTo(QStringLiteral("/schedules/classes")).size(), 2 + 3 * 2 - 1);
}

TEST_F(FetchTest, AReservationFailureWarnsAfterTheScheduleWarningsAndRemovesNothing)
{
    club.schedule = {evening(QStringLiteral("a"), wanted, 3)};
    club.fail(QStringLiteral("/v3/reservations"), FakeClubService::json(400, {}));

    const auto fetched = fetch();

    // This flag tells a failed reservation fetch from a member who simply has none, since the
    // count line reads 0 reservations either way.
    EXPECT_FALSE(fetched.reservationsFetched);
    EXPECT_TRUE(fetched.hasWarnings);
    ASSERT_EQ(fetched.summaryLines.size(), 3);
    EXPECT_EQ(fetched.summaryLines[0], QStringLiteral("⚠️ Reservation fetch failed: HTTP 400"));
    EXPECT_EQ(fetched.summaryLines[1],
              QStringLiteral("📋 Fetched 1 session(s), 1 after filter, 0 reservation(s), 0 "
                             "booked, 0/1 capacity detail(s)."));
}

TEST_F(FetchTest, OpenSpotsAreAskedInBatchesOfSixAndAFailedBatchEndsTheLookUps)
{
    for (int index = 0; index < 7; ++index)
        club.schedule.append(evening(QStringLiteral("s%1").arg(index), wanted, 2));
    // Six faults use up the whole first batch, so the seventh session is never asked about. A
    // seventh request would have found no fault left and been answered.
    club.fail(QStringLiteral("/registration"), FakeClubService::json(502, {}), 6);

    const auto fetched = fetch();

    EXPECT_EQ(club.requestsTo(QStringLiteral("/registration")).size(), 6);
    EXPECT_EQ(fetched.summaryLines[0],
              QStringLiteral("📋 Fetched 7 session(s), 7 after filter, 0 reservation(s), 0 booked, "
                             "0/7 capacity detail(s) (Velocour server error, HTTP 502; kept the "
                             "last numbers)."));
}

TEST_F(FetchTest, CapacityLookupRecordsDetailsFailuresAndSkips)
{
    // Eight targets need two batches, six and then two.
    QList<Session> targets;
    for (int index = 0; index < 8; ++index)
        targets.append(evening(QStringLiteral("t%1").arg(index), wanted, 2));
    club.registrations[QStringLiteral("t0")] = {{QStringLiteral("totalWaitlisted"), 2}};
    club.registrations[QStringLiteral("t1")] = {{QStringLiteral("remainingSpots"), 3},
                                                {QStringLiteral("totalSpots"), 16}};
    // One time-out among six does not end the look-ups, unlike a batch in which all six fail: the
    // second batch still goes out, giving 8 requests.
    club.fail(QStringLiteral("/t2/registration"), URLError::timedOut());

    const auto lookup =
        QCoro::waitFor(parts.sessionFetch.fetchCapacityDetails(targets, auth, RunContext{}));

    // The club has no registration numbers for t3 to t7. Their answers bring no detail, yet they
    // count neither as failed nor as skipped.
    EXPECT_EQ(lookup.details.keys(), (QStringList{QStringLiteral("t0"), QStringLiteral("t1")}));
    EXPECT_EQ(lookup.details[QStringLiteral("t1")].totalSpots, 16);
    EXPECT_EQ(lookup.failedIds, QSet<QString>{QStringLiteral("t2")});
    EXPECT_TRUE(lookup.skippedIds.isEmpty());
    EXPECT_EQ(lookup.firstError, QStringLiteral("timed out"));
    EXPECT_EQ(club.requestsTo(QStringLiteral("/registration")).size(), 8);
}

// A size is the remaining spots plus the registered count. For a that is 3 + 9 = 12. The club is
// asked about b as well, but a registered count of 0 gives no size. Nothing is asked for c, whose
// remaining spots are unknown.
TEST_F(FetchTest, SizesAreDerivedFromTheRegisteredCountWhenPositive)
{
    using Detail = SessionFetch::RegistrationDetail;
    club.registeredCounts = {{QStringLiteral("a"), 9}, {QStringLiteral("b"), 0}};
    const QMap<QString, Detail> details = {{QStringLiteral("a"), Detail{3, std::nullopt, {}}},
                                           {QStringLiteral("b"), Detail{0, std::nullopt, {}}},
                                           {QStringLiteral("c"), Detail{std::nullopt, 4, {}}}};

    const auto sizes = QCoro::waitFor(parts.sessionFetch.deriveSizes(details, auth, RunContext{}));

    EXPECT_EQ(sizes, (QMap<QString, int>{{QStringLiteral("a"), 12}}));
    EXPECT_EQ(club.requestsTo(QStringLiteral("/events/")).size(), 2) << "c has no spots left";
}

TEST_F(FetchTest, OpenSessionsAreEnrichedAndBookedOnesTheFilterDropsStay)
{
    // Both sessions fall on the same evening, so their starts are equal and the order of the
    // result rests on the booked flag alone.
    Session open = evening(QStringLiteral("open"), wanted, 2);
    Session held = evening(QStringLiteral("held"), tooLow, 2);
    held.booked = true;
    club.schedule = {open, held};
    club.reservations = {held};
    club.registrations[QStringLiteral("open")] = {{QStringLiteral("remainingSpots"), 2},
                                                  {QStringLiteral("totalWaitlisted"), 0}};
    club.registeredCounts[QStringLiteral("open")] = 10;

    const auto fetched = fetch();

    ASSERT_EQ(fetched.sessions.size(), 2);
    EXPECT_EQ(fetched.sessions[0].id, QStringLiteral("held")) << "booked first at equal starts";
    EXPECT_TRUE(fetched.sessions[0].booked);
    // Derived, as the club's registration names no total: 2 remaining plus 10 registered.
    EXPECT_EQ(fetched.sessions[1].registrationTotalSpots, 12);
    EXPECT_EQ(fetched.sessions[1].registrationRemainingSpots, 2);
    EXPECT_TRUE(fetched.reservationsFetched);
    EXPECT_EQ(fetched.classifiedReservations.size(), 1);
    EXPECT_EQ(fetched.outOfRatingRangeIds, QSet<QString>{}) << "held without a waitlist place";
    // The filter keeps only the open session, while the capacity count is out of both merged
    // sessions; the club has registration numbers for just one of them.
    EXPECT_EQ(fetched.summaryLines[0],
              QStringLiteral("📋 Fetched 2 session(s), 1 after filter, 1 reservation(s), 1 booked, "
                             "1/2 capacity detail(s)."));
}

TEST_F(FetchTest, PhaseTimingsAreRoundedToWholeSeconds)
{
    // The clock moves only while a request arrives, so each phase lasts exactly what its own
    // requests add. The home schedule takes two pages, 2 × 1,250 = 2,500 ms, which rounds up to 3
    // s; the reservations' 400 ms round down to 0 s.
    club.onRequest = [this](const HTTPRequest &request) {
        if (request.url.path().endsWith(QStringLiteral("/schedules/classes")))
            clock.advance(1'250);
        if (request.url.path().endsWith(QStringLiteral("/v3/reservations")))
            clock.advance(400);
    };

    const auto fetched = fetch();

    EXPECT_EQ(fetched.summaryLines.last(),
              QStringLiteral("⏱ schedule 3s · reservations 0s · open spots 0s"));
}

// Unlike another club's failure, which only adds a warning, a failed home schedule ends the fetch
// with an exception.
TEST_F(FetchTest, AFailedHomeScheduleFailsTheFetch)
{
    club.fail(QStringLiteral("/schedules/classes"), FakeClubService::json(500, {}));
    const SessionFetch::StepReporter ignore = [](const QString &) {};
    // The settings passed here are a temporary that lives until the end of the statement. Waiting
    // inside that same statement keeps them alive for as long as the task runs.
    const std::exception_ptr failure =
        QCoro::waitFor(failureOf(parts.sessionFetch.fetchAndMergeSessions(
                           auth, BotConfigValues::of(config), &appState, ignore, context)))
            .error;
    // A fetch that ended normally would leave a null pointer here, so this must hold before the
    // text is described.
    ASSERT_TRUE(failure);
    EXPECT_EQ(RunErrorText::describe(failure),
              QStringLiteral("Velocour's servers are having trouble right now (schedule, HTTP "
                             "500). Try again in a little while."));
}

} // namespace
