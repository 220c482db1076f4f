/*
 * Checks how sessions are sorted into those that opened recently and those that open next, and
 * when the member must choose between them. Small helpers build sessions from a clock time and an
 * opening offset, then call the planner with fixed windows. Previous candidates come from the
 * recent window, and next candidates must overlap one of them. The choice is asked for when
 * candidates overlap, not merely because there are several.
 */
#include "QtPrinting.h"

#include "SessionClassifier/ConflictPlanner.h"

#include <gtest/gtest.h>

namespace {

const QDateTime t = QDateTime::fromSecsSinceEpoch(1'785'000'000, Qt::UTC);
// Midnight UTC, 24,000 seconds after t, so the sessions take place the day after the planner's
// current time.
const QDateTime day = QDateTime::fromSecsSinceEpoch(1'785'024'000, Qt::UTC);

// Turns a time of day into an instant, for example 19:30 into midnight plus 70,200 seconds.
QDateTime clock(int hour, int minute)
{
    return day.addSecs(hour * 3600 + minute * 60);
}

// opensIn is in seconds from t, and nullopt leaves the opening unset. Sessions start out bookable
// and without the pre-open flag, so a test that needs other values changes those fields
// afterwards.
ConflictInput input(const char *id, int rank, std::optional<qint64> opensIn,
                    std::pair<int, int> from, std::pair<int, int> to)
{
    return {QString::fromUtf8(id),
            opensIn ? std::optional<QDateTime>(t.addSecs(*opensIn)) : std::nullopt,
            clock(from.first, from.second),
            clock(to.first, to.second),
            true,
            false,
            rank};
}

ConflictPlan plan(const QList<ConflictInput> &sessions, const QList<ConflictInput> &booked = {},
                  const QSet<QString> &completed = {})
{
    // 300 seconds is how far back an opening counts as previous, and 86,400 seconds, one day, is
    // how far ahead one counts as next.
    return ConflictPlanner::plan(sessions, booked, completed, t, 300, 86'400);
}

ConflictCandidateId entry(const char *id, int rank)
{
    return {QString::fromUtf8(id), rank};
}

TEST(ConflictPlanner, OverlappingPreviousSessionsNeedAChoice)
{
    // The two share 19:00 to 19:30. P2 is listed second but has the better rank, so it comes first
    // in the result.
    const ConflictPlan result =
        plan({input("P1", 1, -120, {18, 0}, {19, 30}), input("P2", 0, -60, {19, 0}, {20, 30})});
    EXPECT_EQ(result.prevCandidates, (QList{entry("P2", 0), entry("P1", 1)}));
    EXPECT_TRUE(result.nextCandidates.isEmpty());
    EXPECT_TRUE(result.needsPicker);
}

TEST(ConflictPlanner, TouchingSessionsDoNotOverlap)
{
    // An end equal to a start is no overlap, so both stay candidates without a choice. Rank and
    // opening are equal here, and the later start is placed first.
    const ConflictPlan result =
        plan({input("P1", 0, -60, {18, 0}, {19, 30}), input("P3", 0, -60, {19, 30}, {21, 0})});
    EXPECT_EQ(result.prevCandidates, (QList{entry("P3", 0), entry("P1", 0)}));
    EXPECT_FALSE(result.needsPicker);
}

// N1 opens first, at 3600 seconds, and sets the group. N3 overlaps P1 but opens 400 seconds after
// N1 and is left out, while N2 is close enough at 100 seconds but does not overlap P1.
TEST(ConflictPlanner, NextOpeningGroupAgainstPreviousSessions)
{
    ConflictInput n1 = input("N1", 2, 3600, {18, 30}, {20, 0});
    // Before its opening a session can qualify through the pre-open flag alone.
    n1.canBook = false;
    n1.isPreOpenBookable = true;
    const ConflictPlan result =
        plan({input("P1", 1, -120, {18, 0}, {19, 30}), n1, input("N2", 0, 3700, {21, 0}, {22, 0}),
              input("N3", 1, 4000, {18, 0}, {19, 0})});
    EXPECT_EQ(result.prevCandidates, (QList{entry("P1", 1)}));
    EXPECT_EQ(result.nextCandidates, (QList{entry("N1", 2)}));
    EXPECT_TRUE(result.needsPicker);
}

TEST(ConflictPlanner, NextCandidatesKeepPreferenceOrder)
{
    // The group still takes in an opening 300 seconds after the first, 3900 against 3600. Rank
    // decides the order, and in the rank 1 tie the session that opens sooner and starts later goes
    // ahead.
    const ConflictPlan result =
        plan({input("P1", 0, -10, {18, 0}, {21, 0}), input("late", 1, 3650, {18, 0}, {19, 0}),
              input("best", 0, 3900, {19, 0}, {20, 0}), input("first", 1, 3600, {20, 0}, {21, 0})});
    EXPECT_EQ(result.nextCandidates,
              (QList{entry("best", 0), entry("first", 1), entry("late", 1)}));
}

TEST(ConflictPlanner, WindowEdges)
{
    struct Case
    {
        const char *what;
        std::optional<qint64> opensIn;
        bool canBook;
        bool preOpen;
        bool previous;
        bool next;
    };
    // Both windows include their far ends: minus 300 is previous and minus 301 is not, 86,400 is
    // next and 86,401 is not. An opening at exactly zero belongs to the previous side.
    const Case cases[] = {
        {"opened exactly at the threshold", -300, true, false, true, false},
        {"opened just before the threshold", -301, true, false, false, false},
        {"opens exactly now", 0, true, false, true, false},
        {"opens at the end of the next window", 86'400, true, false, false, true},
        {"opens after the next window", 86'401, true, false, false, false},
        {"no opening time", std::nullopt, true, false, false, false},
        {"previous needs canBook", -10, false, true, false, false},
        {"upcoming takes pre-open bookable", 10, false, true, false, true},
        {"upcoming needs one of the two", 10, false, false, false, false},
    };
    // Next candidates need a previous session to overlap, so this one opened a second ago and
    // spans 17:00 to 23:00, around the probe. Without it the next column could not be true for any
    // row.
    const ConflictInput anchor = input("anchor", 5, -1, {17, 0}, {23, 0});
    for (const Case &c : cases) {
        ConflictInput probe = input("probe", 0, c.opensIn, {18, 0}, {19, 0});
        probe.canBook = c.canBook;
        probe.isPreOpenBookable = c.preOpen;
        const ConflictPlan result = plan({anchor, probe});
        // Looks for the probe by id and rank, so the anchor's own entry does not affect the check.
        EXPECT_EQ(result.prevCandidates.contains(entry("probe", 0)), c.previous) << c.what;
        EXPECT_EQ(result.nextCandidates.contains(entry("probe", 0)), c.next) << c.what;
    }
}

TEST(ConflictPlanner, BookedAndCompletedSessions)
{
    // It opened far outside the previous window, yet its hours still block others: a session at
    // 18:30 is dropped, while one starting at 19:00 just touches it and stays.
    const ConflictInput booked = input("booked", 0, -9999, {18, 0}, {19, 0});
    const ConflictPlan result =
        plan({input("overlapsBooked", 0, -10, {18, 30}, {19, 30}),
              input("touchesBooked", 0, -10, {19, 0}, {20, 0}),
              input("done", 0, -10, {21, 0}, {22, 0}), input("doneNext", 0, 60, {19, 0}, {20, 0}),
              input("nextOverBooked", 0, 120, {18, 0}, {18, 30})},
             {booked}, {QStringLiteral("done"), QStringLiteral("doneNext")});
    // doneNext overlaps touchesBooked and opens in time, so its completed id is what keeps it out
    // of the next list.
    EXPECT_EQ(result.prevCandidates, (QList{entry("touchesBooked", 0)}));
    EXPECT_TRUE(result.nextCandidates.isEmpty());
    EXPECT_FALSE(result.needsPicker);
}

TEST(ConflictPlanner, NoPreviousSessionNeedsNoChoice)
{
    // N and M overlap each other, but two upcoming sessions alone produce neither candidates nor a
    // choice.
    const ConflictPlan empty =
        plan({input("N", 0, 60, {18, 0}, {19, 0}), input("M", 0, 61, {18, 0}, {19, 0})});
    EXPECT_TRUE(empty.prevCandidates.isEmpty());
    EXPECT_TRUE(empty.nextCandidates.isEmpty());
    EXPECT_FALSE(empty.needsPicker);

    // N starts just as P ends, so P stands alone.
    const ConflictPlan single =
        plan({input("P", 0, -10, {18, 0}, {19, 0}), input("N", 0, 60, {19, 0}, {20, 0})});
    EXPECT_EQ(single.prevCandidates, (QList{entry("P", 0)}));
    EXPECT_TRUE(single.nextCandidates.isEmpty());
    EXPECT_FALSE(single.needsPicker);
}

} // namespace
