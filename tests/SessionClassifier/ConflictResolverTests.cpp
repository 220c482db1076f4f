/*
 * Checks how a set of scheduled sessions is thinned until none overlap. Sessions are taken by the
 * position of their type in a preference list, then by start, and one that overlaps an earlier
 * pick is dropped. The survivors come back in start order, so the order of selection and the order
 * of the result differ, and the tests cover both.
 */
#include "QtPrinting.h"

#include "SessionClassifier/ConflictResolver.h"

#include <gtest/gtest.h>

namespace {

const QDateTime day = QDateTime::fromSecsSinceEpoch(1'785'024'000, Qt::UTC);

ScheduledSession scheduled(const char *type, int fromHour, int fromMinute, int toHour, int toMinute)
{
    return {QString::fromUtf8(type), day.addSecs(fromHour * 3600 + fromMinute * 60),
            day.addSecs(toHour * 3600 + toMinute * 60)};
}

// Builds a list of one to three types; null arguments are skipped, and repeats are kept because
// one test needs them.
QStringList types(const char *a, const char *b = nullptr, const char *c = nullptr)
{
    QStringList result{QString::fromUtf8(a)};
    for (const char *more : {b, c}) {
        if (more)
            result << QString::fromUtf8(more);
    }
    return result;
}

TEST(ConflictResolver, KeepsByPriorityThenReturnsInStartOrder)
{
    const ScheduledSession a = scheduled("Y", 18, 0, 19, 30);
    const ScheduledSession b = scheduled("X", 19, 0, 20, 0);
    const ScheduledSession c = scheduled("Y", 20, 0, 21, 0);
    EXPECT_EQ(ConflictResolver::resolve({a, b}, types("X", "Y")), (QList{b}));
    // X is taken first, which drops the Y at 18:00 because it runs until 19:30. The Y at 20:00
    // starts as X ends and stays.
    EXPECT_EQ(ConflictResolver::resolve({c, a, b}, types("X", "Y")), (QList{b, c}));
}

TEST(ConflictResolver, EqualRanksPreferTheEarlierStart)
{
    const ScheduledSession early = scheduled("X", 18, 0, 19, 30);
    const ScheduledSession late = scheduled("X", 19, 0, 20, 30);
    EXPECT_EQ(ConflictResolver::resolve({late, early}, types("X")), (QList{early}));
    // With an empty preference list all types rank equally, so the start alone decides.
    EXPECT_EQ(ConflictResolver::resolve({late, early}, {}), (QList{early}));
}

TEST(ConflictResolver, UnlistedTypesComeLast)
{
    const ScheduledSession unlistedEarly = scheduled("Z", 17, 0, 18, 30);
    const ScheduledSession unlistedLate = scheduled("W", 18, 0, 19, 0);
    const ScheduledSession listed = scheduled("X", 18, 15, 19, 0);
    const ScheduledSession free = scheduled("Q", 20, 0, 21, 0);
    // The listed session starts last of the three that clash, yet removes both others. An unlisted
    // type is not rejected as such: the one at 20:00 is free and stays.
    EXPECT_EQ(ConflictResolver::resolve({unlistedLate, free, unlistedEarly, listed}, types("X")),
              (QList{listed, free}));
    // Z and W are both unlisted and share one rank, so the earlier start wins.
    EXPECT_EQ(ConflictResolver::resolve({unlistedLate, unlistedEarly}, types("X")),
              (QList{unlistedEarly}));
}

TEST(ConflictResolver, RepeatedTypeTakesItsLastPosition)
{
    const ScheduledSession x = scheduled("X", 18, 0, 19, 0);
    const ScheduledSession y = scheduled("Y", 18, 30, 19, 30);
    // X stands at positions 0 and 2, and the later one counts, which puts Y at position 1 ahead of
    // it.
    EXPECT_EQ(ConflictResolver::resolve({x, y}, types("X", "Y", "X")), (QList{y}));
}

TEST(ConflictResolver, NonOverlappingSessionsAllStay)
{
    const ScheduledSession first = scheduled("X", 18, 0, 19, 0);
    const ScheduledSession touching = scheduled("Y", 19, 0, 20, 0);
    const ScheduledSession later = scheduled("X", 21, 0, 22, 0);
    EXPECT_EQ(ConflictResolver::resolve({later, touching, first}, types("Y", "X")),
              (QList{first, touching, later}));
    EXPECT_TRUE(ConflictResolver::resolve({}, types("X")).isEmpty());
}

TEST(ConflictResolver, EqualStartsKeepSelectionOrder)
{
    // Start and end are equal, so these sessions take no time and do not overlap. Both survive,
    // and sorting by start must leave tied sessions in the order they were picked.
    const ScheduledSession shortOne = scheduled("Y", 18, 0, 18, 0);
    const ScheduledSession other = scheduled("X", 18, 0, 18, 0);
    EXPECT_EQ(ConflictResolver::resolve({shortOne, other}, types("X", "Y")),
              (QList{other, shortOne}));
}

} // namespace
