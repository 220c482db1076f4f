/*
 * Checks the log text for overlapping sessions: a line for the open group, one for the upcoming
 * group, and an arrow line for the user's pick. The expected strings are complete, so counts,
 * order and line breaks are all pinned.
 */
#include "Services/Booking/ConflictLogText.h"

#include "Platform/IcuDateTime.h"
#include "support/BookingSessions.h"

#include <gtest/gtest.h>

using namespace BookingSessions;

namespace {

// Formats the start of a group as the expected text shows it, with a comma between date and time.
QString start(const QDateTime &instant)
{
    return IcuDateTime::format(instant, QStringLiteral("EEE MMM d, h:mm a"), {}, {});
}

Session named(Session session, const QString &name)
{
    session.name = name;
    return session;
}

TEST(ConflictLogTextTest, TwoOpenSessionsAndAPick)
{
    // Level is listed first but starts at 18, while Drills starts at 17:30. The line shows the
    // earliest start, yet keeps the names in the order given.
    const Session level =
        named(session("a", hour(18), hour(20)), QStringLiteral("Pickleball Open Play : 3.0-3.5"));
    const Session drills = named(session("b", hour(17, 30), hour(19)), QStringLiteral("Drills"));
    EXPECT_EQ(ConflictLogText::text({level, drills}, {}, drills, std::nullopt),
              QStringLiteral("2 open sessions overlap ") + start(hour(17, 30)) +
                  QStringLiteral(": 3.0-3.5, Drills\n  → Booking now: Drills (your pick)"));
}

TEST(ConflictLogTextTest, OneOpenAndTwoUpcomingWithTheWaitedPick)
{
    // A group of one reads session, a group of two sessions, and each line carries its own group's
    // start: 18 for the open one and 19 for the upcoming ones.
    const Session open = session("open", hour(18), hour(20));
    const Session upcomingA = session("upA", hour(19), hour(21));
    const Session upcomingB = session("upB", hour(19), hour(20));
    // The fourth argument is the pick among upcoming sessions and gives Waiting for; the third,
    // for open sessions, gives Booking now.
    const QString text =
        ConflictLogText::text({open}, {upcomingA, upcomingB}, std::nullopt, upcomingB);
    EXPECT_EQ(text, QStringLiteral("1 open session overlap ") + start(hour(18)) +
                        QStringLiteral(": open\n2 upcoming sessions overlap ") + start(hour(19)) +
                        QStringLiteral(": upA, upB\n  → Waiting for: upB (your pick)"));
}

TEST(ConflictLogTextTest, NothingToSayIsEmpty)
{
    // Qt treats null and empty strings as equal, so this only requires that there is no text.
    EXPECT_EQ(ConflictLogText::text({}, {}, std::nullopt, std::nullopt), QString());
}

TEST(ConflictLogTextTest, NamesOnlyLoseTheExactPrefix)
{
    // The name is nothing but the prefix, so it is cut to an empty string and the list starts with
    // a bare comma.
    const Session bare =
        named(session("x", hour(9), hour(10)), QStringLiteral("Pickleball Open Play : "));
    // Without the space before the colon the prefix does not match, and the name stays whole.
    const Session unspaced = named(session("y", hour(9), hour(10)),
                                   QStringLiteral("Pickleball Open Play: 3.0-3.75 DUPR"));
    EXPECT_EQ(ConflictLogText::text({bare, unspaced}, {}, std::nullopt, std::nullopt),
              QStringLiteral("2 open sessions overlap ") + start(hour(9)) +
                  QStringLiteral(": , Pickleball Open Play: 3.0-3.75 DUPR"));
}

} // namespace
