/*
 * Pins the text BookNowContextService builds about the last booked, previous and next sessions,
 * along with the eta and agoLabel wording inside it. Each message test builds sessions, marks them
 * booked or gives them an opening, and passes them through the message helper, which fills in the
 * same fixed now. The checks then compare the whole string, its ending, or a fragment of it. The
 * two span suites at the end skip the message and call the label functions directly with distances
 * in seconds.
 */
#include "Services/Booking/BookNowContextService.h"

#include "Platform/IcuDateTime.h"
#include "support/BookingSessions.h"

#include <gtest/gtest.h>

using namespace BookingSessions;

namespace {

// Every age and countdown below is measured from this instant, so hour(10) reads as 2h ago and
// hour(14, 5) as in 2h 5m.
const QDateTime now = hour(12);

QString when(const QDateTime &instant)
{
    // The quotes keep the word at as literal text; unquoted, ICU would read its a as the AM/PM
    // field.
    return IcuDateTime::format(instant, QStringLiteral("EEE MMM d 'at' h:mm a"), {}, {});
}

// Takes a copy, so it can wrap opening(session(...)) in one expression and leaves the caller's
// session as it was.
Session booked(Session session)
{
    session.booked = true;
    return session;
}

Session withCta(Session session, const QString &cta)
{
    session.cta = cta;
    return session;
}

// A pool left at nullopt differs from an empty list: without a pool, that side is chosen from the
// sessions in from.
QString message(QList<Session> from, QSet<QString> completed = {},
                std::optional<QList<Session>> prevPool = std::nullopt,
                std::optional<QList<Session>> nextPool = std::nullopt)
{
    // Designated initialisers must follow the order in which the input struct declares its fields,
    // so reordering that struct breaks this call.
    return BookNowContextService::message({.from = std::move(from),
                                           .completedIds = std::move(completed),
                                           .now = now,
                                           .prevPool = std::move(prevPool),
                                           .nextPool = std::move(nextPool)});
}

TEST(BookNowContextServiceTest, NothingKnownSaysSo)
{
    EXPECT_EQ(message({}), QStringLiteral("No upcoming sessions found on your rating."));
}

TEST(BookNowContextServiceTest, BookedYesterdayAloneGivesOnlyTheLastBookedLines)
{
    // The booking opened 24 hours before now. A booked session gets no Booking opened line and
    // does not show up a second time as Previous.
    const Session played = booked(opening(session("A", hour(36), hour(38)), hour(-12)));
    EXPECT_EQ(message({played}), QStringLiteral("Nothing to book right now.\n"
                                                "✅ Last booked: A\n"
                                                "   Session:       ") +
                                     when(hour(36)));
}

TEST(BookNowContextServiceTest, AllThreeBlocksWithTheirLabels)
{
    // Last opened at 11, later than Prev at 10, yet being booked it fills its own block and leaves
    // Previous to Prev.
    const Session last = booked(opening(session("Last", hour(30), hour(32)), hour(11)));
    const Session previous = opening(session("Prev", hour(20), hour(22)), hour(10));
    const Session next = opening(session("Next", hour(40), hour(42)), hour(14, 5));
    EXPECT_EQ(message({last, previous, next}),
              QStringLiteral("Nothing to book right now.\n"
                             "✅ Last booked: Last\n"
                             "   Session:       ") +
                  when(hour(30)) +
                  QStringLiteral("\n⬅️ Previous: Prev\n"
                                 "   Session:       ") +
                  when(hour(20)) + QStringLiteral("\n   Booking opened: ") + when(hour(10)) +
                  QStringLiteral(" (2h ago) [not booked]\n"
                                 "➡️ Next:     Next\n"
                                 "   Session:       ") +
                  when(hour(40)) + QStringLiteral("\n   Booking opens: ") + when(hour(14, 5)) +
                  QStringLiteral(" (in 2h 5m)"));
}

TEST(BookNowContextServiceTest, PreviousOverlappingABookedSessionIsPassedOverButTouchingIsTaken)
{
    // Clash opened most recently, an hour before now, so it would win if overlap were ignored; 19
    // to 21 cuts into 18 to 20. Touch starts at 20, exactly when Mine ends, and that shared edge
    // is no overlap.
    const Session mine = booked(opening(session("Mine", hour(18), hour(20)), hour(1)));
    const Session clashing = opening(session("Clash", hour(19), hour(21)), hour(11));
    const Session touching = opening(session("Touch", hour(20), hour(21)), hour(10));
    const QString text = message({mine, clashing, touching});
    EXPECT_TRUE(text.contains(QStringLiteral("⬅️ Previous: Touch"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Clash")));
}

TEST(BookNowContextServiceTest, PreviousReasonFollowsTheCompletedReminder)
{
    // Opened at 11:59:30, 30 seconds before now, which is under a minute and so has no count. The
    // reason changes only because the session's id is in the completed set.
    const Session previous = opening(session("P", hour(20), hour(22)), hour(11, 59).addSecs(30));
    EXPECT_TRUE(message({previous}).endsWith(QStringLiteral(" (just now) [not booked]")));
    EXPECT_TRUE(message({previous}, {QStringLiteral("P")})
                    .endsWith(QStringLiteral(" (just now) [reminder marked complete]")));
}

struct NextReasonCase
{
    const char *name;
    const char *cta;
    // The expected end of the message. As it is matched with endsWith, a suffix that stops at the
    // round bracket also proves that no square bracket follows.
    const char *suffix;
};

class NextReasonTest : public testing::TestWithParam<NextReasonCase>
{};

TEST_P(NextReasonTest, BracketsOnlyWithAReason)
{
    // Opens 30 minutes after now, so the cases differ only in the reason.
    const Session next = withCta(opening(session("N", hour(40), hour(42)), hour(12, 30)),
                                 QString::fromUtf8(GetParam().cta));
    EXPECT_TRUE(message({next}).endsWith(QString::fromUtf8(GetParam().suffix)))
        << message({next}).toStdString();
}

// Register and an empty call to action give no reason. Full and Waitlist have wording of their
// own, and other text is shown in lower case, as Closed Soon becomes closed soon.
INSTANTIATE_TEST_SUITE_P(
    Cta, NextReasonTest,
    testing::Values(NextReasonCase{"Register", "Register", "(in 30m)"},
                    NextReasonCase{"Full", "Full", "(in 30m) [session full]"},
                    NextReasonCase{"Waitlist", "Waitlist", "(in 30m) [waitlist only]"},
                    NextReasonCase{"Other", "Closed Soon", "(in 30m) [closed soon]"},
                    NextReasonCase{"Empty", "", "(in 30m)"}),
    [](const testing::TestParamInfo<NextReasonCase> &param) {
        // GoogleTest builds the test name from this, so it must be unique in the suite and free of
        // spaces and punctuation.
        return std::string(param.param.name);
    });

TEST(BookNowContextServiceTest, SameOpeningTakesTheEarlierInItsPool)
{
    // Both upcoming sessions open at 13 and both past ones at 9, so the opening time cannot
    // decide. First and PrevA come earlier in the list and also start earlier.
    const Session first = opening(session("First", hour(40), hour(42)), hour(13));
    const Session second = opening(session("Second", hour(44), hour(46)), hour(13));
    const Session prevA = opening(session("PrevA", hour(20), hour(21)), hour(9));
    const Session prevB = opening(session("PrevB", hour(22), hour(23)), hour(9));
    const QString text = message({prevA, prevB, first, second});
    EXPECT_TRUE(text.contains(QStringLiteral("➡️ Next:     First")));
    EXPECT_TRUE(text.contains(QStringLiteral("⬅️ Previous: PrevA")));
}

TEST(BookNowContextServiceTest, PoolsReplaceTheRunsSessionsForTheirSideOnly)
{
    // Mine is in the run's sessions but not in the previous pool, so no Last booked line appears.
    // It still blocks overlaps: Clashing opens at 12:30, before PoolNext at 13, but runs 19 to 20
    // inside Mine's 18 to 20 and is passed over.
    const Session mine = booked(opening(session("Mine", hour(18), hour(20)), hour(1)));
    const Session poolPrevious = opening(session("PoolPrev", hour(30), hour(31)), hour(11));
    const Session poolNext = opening(session("PoolNext", hour(50), hour(51)), hour(13));
    const Session poolNextClashing = opening(session("Clashing", hour(19), hour(20)), hour(12, 30));
    const QString text = message({mine}, {}, QList<Session>{poolPrevious},
                                 QList<Session>{poolNextClashing, poolNext});
    EXPECT_FALSE(text.contains(QStringLiteral("Last booked"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("⬅️ Previous: PoolPrev")));
    EXPECT_TRUE(text.contains(QStringLiteral("➡️ Next:     PoolNext")));
}

struct SpanCase
{
    const char *name;
    // Distance from now without a direction: EtaTest adds it and AgoLabelTest subtracts it.
    qint64 seconds;
    const char *expected;
};

class EtaTest : public testing::TestWithParam<SpanCase>
{};

TEST_P(EtaTest, Text)
{
    EXPECT_EQ(BookNowContextService::eta(now.addSecs(GetParam().seconds), now).toStdString(),
              GetParam().expected);
}

// Part minutes are dropped, so 30 seconds is 0m. Hours never roll over into days here: 90000
// seconds is 25h 0m, and the zero minutes stay.
INSTANTIATE_TEST_SUITE_P(
    Seconds, EtaTest,
    testing::Values(SpanCase{"HalfMinute", 30, "in 0m"}, SpanCase{"Minute", 60, "in 1m"},
                    SpanCase{"Hour", 3600, "in 1h 0m"}, SpanCase{"OverADay", 90000, "in 25h 0m"}),
    [](const testing::TestParamInfo<SpanCase> &param) { return std::string(param.param.name); });

class AgoLabelTest : public testing::TestWithParam<SpanCase>
{};

TEST_P(AgoLabelTest, Text)
{
    EXPECT_EQ(BookNowContextService::agoLabel(now.addSecs(-GetParam().seconds), now).toStdString(),
              GetParam().expected);
}

// Unlike eta, this label uses days and leaves out a zero second part: 3600 seconds is 1h, 86400 is
// 1d, and 90000 is 1d 1h.
INSTANTIATE_TEST_SUITE_P(
    Seconds, AgoLabelTest,
    testing::Values(SpanCase{"UnderAMinute", 59, "just now"}, SpanCase{"Minute", 60, "1m ago"},
                    SpanCase{"Hour", 3600, "1h ago"}, SpanCase{"HourAndMinute", 3660, "1h 1m ago"},
                    SpanCase{"Day", 86400, "1d ago"}, SpanCase{"DayAndHour", 90000, "1d 1h ago"},
                    SpanCase{"TwoDaysTwoHours", 180000, "2d 2h ago"}),
    [](const testing::TestParamInfo<SpanCase> &param) { return std::string(param.param.name); });

} // namespace
