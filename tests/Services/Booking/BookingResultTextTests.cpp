/*
 * Checks the text, summary and success flag that a booking run leaves in the log. The table covers
 * the lines for a single outcome, and the later tests cover whole entries, where conflict text,
 * outcome lines and context are joined and the booked count picks the summary. Expected times are
 * formatted through ICU at run time, so the strings hold no fixed dates.
 */
#include "Services/Booking/BookingResultText.h"

#include "Platform/IcuDateTime.h"
#include "SessionClassifier/LogSummary.h"
#include "support/BookingSessions.h"

#include <gtest/gtest.h>

using namespace BookingSessions;
using BookingResult = VelocourService::BookingResult;

namespace {

// Builds the expected time line, with the three-space indent that the detail lines share.
QString when(const Session &s)
{
    const auto format = [](const QDateTime &instant, const char *pattern) {
        return IcuDateTime::format(instant, QString::fromLatin1(pattern), {}, {});
    };
    return QStringLiteral("   ") + format(s.startDate(), "EEE MMM d") + QStringLiteral(" · ") +
           format(s.startDate(), "h:mm a") + QStringLiteral(" – ") + format(s.endDate(), "h:mm a");
}

// Leaves an unknown count as nullopt, which is not the same as 0: zero spots are printed, unknown
// spots are not.
Session known(std::optional<int> spots, std::optional<int> waitlist)
{
    Session s = session("x", hour(18), hour(20));
    s.reservationRemainingSpots = spots;
    s.waitlistCount = waitlist;
    return s;
}

struct OutcomeCase
{
    const char *name;
    BookingResult result;
    std::optional<int> spots;
    std::optional<int> waitlist;
    // "{when}" stands for the session's when line.
    std::vector<const char *> lines;
};

class OutcomeLinesTest : public testing::TestWithParam<OutcomeCase>
{};

TEST_P(OutcomeLinesTest, Lines)
{
    const Session s = known(GetParam().spots, GetParam().waitlist);
    QStringList expected;
    // The time depends on the session, so the table holds a placeholder that is filled in here.
    for (const char *line : GetParam().lines)
        expected.append(QString::fromUtf8(line).replace(QStringLiteral("{when}"), when(s)));
    // Compares whole lists, so an extra, missing or misplaced line fails too.
    EXPECT_EQ(BookingResultText::outcomeLines({s, GetParam().result}), expected);
}

// Too soon and full outcomes have no time line. Counts show for booked, waitlisted, failed and
// full, but not for skipped, too soon or already booked, even where the row supplies them. A
// waitlist of 0 is left out while 0 spots stays. A failure counts as skipped only with a capital
// S, as the lower-case row shows.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, OutcomeLinesTest,
    testing::Values(
        OutcomeCase{"Booked",
                    BookingResult::booked(42),
                    3,
                    2,
                    {"✓ Booked: x", "{when}  [regId: 42]", "   3 spot(s) left  ·  2 on waitlist"}},
        OutcomeCase{"BookedNothingKnown",
                    BookingResult::booked(42),
                    std::nullopt,
                    std::nullopt,
                    {"✓ Booked: x", "{when}  [regId: 42]"}},
        OutcomeCase{"Waitlisted",
                    BookingResult::waitlisted(7),
                    0,
                    0,
                    {"⏳ x: added to waitlist", "{when}  [regId: 7]", "   0 spot(s) left"}},
        OutcomeCase{"Failed",
                    BookingResult::failed(QStringLiteral("HTTP 500")),
                    std::nullopt,
                    4,
                    {"✗ x: HTTP 500", "{when}", "   4 on waitlist"}},
        OutcomeCase{"Skipped",
                    BookingResult::failed(QStringLiteral("Skipped: paid class")),
                    5,
                    5,
                    {"⏭️ x: Skipped: paid class", "{when}"}},
        OutcomeCase{"LowerCaseSkippedIsAFailure",
                    BookingResult::failed(QStringLiteral("skipped")),
                    std::nullopt,
                    std::nullopt,
                    {"✗ x: skipped", "{when}"}},
        OutcomeCase{"TooSoon",
                    BookingResult::tooSoon(),
                    5,
                    std::nullopt,
                    {"⏰ x: booking window not open yet"}},
        OutcomeCase{"Full",
                    BookingResult::full(),
                    0,
                    8,
                    {"🚫 x: session full", "   0 spot(s) left  ·  8 on waitlist"}},
        OutcomeCase{"AlreadyBooked",
                    BookingResult::alreadyBooked(),
                    5,
                    std::nullopt,
                    {"✓ Already registered: x", "{when}"}}),
    [](const testing::TestParamInfo<OutcomeCase> &param) { return std::string(param.param.name); });

TEST(BookingResultTextTest, AvailabilityPrefersTheRegistrationCounts)
{
    Session s = session("x", hour(1), hour(2));
    // The three spot counts differ so that the text reveals which one was used: 1, from the
    // registration. The registration's waitlist of 0 likewise beats the 3, and being zero it drops
    // that part of the line.
    s.spotsRemaining = 9;
    s.reservationRemainingSpots = 5;
    s.registrationRemainingSpots = 1;
    s.waitlistCount = 3;
    s.registrationTotalWaitlisted = 0;
    EXPECT_EQ(BookingResultText::availability(s), QStringLiteral("   1 spot(s) left"));
}

TEST(BookingResultTextTest, NothingAtAllSaysHowManyWereBooked)
{
    // With no input at all, the entry falls back to the Book Now issues summary and is no success.
    const auto entry = BookingResultText::entry({});
    EXPECT_EQ(entry.output, QStringLiteral("Booked 0 session(s)."));
    EXPECT_EQ(entry.summary, LogSummary::bookNowIssues);
    EXPECT_FALSE(entry.success);
}

TEST(BookingResultTextTest, OnlyWaitlistPlacesAreNoSuccess)
{
    const Session s = session("w", hour(1), hour(2));
    // The one result is a waitlist place, which does not count as booked, so the failure summary
    // is used although a success summary is supplied.
    const auto entry = BookingResultText::entry(
        {.results = {{s, BookingResult::waitlisted(1)}},
         .successSummary = [](int count) { return LogSummary::bookMissedBooked(count); },
         .failureSummary = LogSummary::bookMissedIssues});
    EXPECT_FALSE(entry.success);
    EXPECT_EQ(entry.summary, LogSummary::bookMissedIssues);
}

TEST(BookingResultTextTest, SuccessSummaryGetsTheBookedCount)
{
    const Session a = session("a", hour(1), hour(2));
    const Session b = session("b", hour(3), hour(4));
    // Already booked counts like booked, so the callback receives 2.
    const auto entry = BookingResultText::entry(
        {.results = {{a, BookingResult::booked(1)}, {b, BookingResult::alreadyBooked()}},
         .successSummary = [](int count) { return LogSummary::bookMissedBooked(count); }});
    EXPECT_TRUE(entry.success);
    EXPECT_EQ(entry.summary, QStringLiteral("Book Missed — 2 Booked"));
    // Without a callback, a success gets the Book Now summary.
    EXPECT_EQ(BookingResultText::entry({.results = {{a, BookingResult::booked(1)}}}).summary,
              LogSummary::bookNowBooked);
}

TEST(BookingResultTextTest, ConflictTextResultsAndContextInThatOrder)
{
    const Session a = session("a", hour(1), hour(2));
    // Blank lines separate the three parts. The context loses its first line, Nothing to book
    // right now, and starts at the Next block.
    const auto entry = BookingResultText::entry(
        {.results = {{a, BookingResult::tooSoon()}},
         .conflictContext = QStringLiteral("1 open session overlap …"),
         .contextText =
             QStringLiteral("Nothing to book right now.\n➡️ Next:     n\n   Session:   "
                            "    s\n   Booking opens: o (in 5m)")});
    EXPECT_EQ(entry.output, QStringLiteral("1 open session overlap …\n\n⏰ a: booking window not "
                                           "open yet\n\n➡️ Next:     n\n   Session:       s\n"
                                           "   Booking opens: o (in 5m)"));
}

TEST(BookingResultTextTest, ContextWithoutNothingToBookIsKeptWhole)
{
    // This context does not begin with the nothing to book line, so nothing is cut. The line break
    // before it stays even though no text comes first.
    const auto entry = BookingResultText::entry(
        {.contextText = QStringLiteral("No upcoming sessions found on your rating.")});
    EXPECT_EQ(entry.output, QStringLiteral("\nNo upcoming sessions found on your rating."));
    // Once its only line is removed the context is empty, so the output falls back to the booked
    // count.
    const auto onlyNothing =
        BookingResultText::entry({.contextText = QStringLiteral("Nothing to book right now.")});
    EXPECT_EQ(onlyNothing.output, QStringLiteral("Booked 0 session(s)."));
}

} // namespace
