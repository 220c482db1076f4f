/*
 * Checks how sessions are placed on a club's calendar: colours, days, month grid, dots, opening
 * month and month stepping, along with the month arithmetic beneath. Sessions hold UTC
 * milliseconds, while days and months are counted in the club's zone, so the cases sit near
 * midnight, month ends and the March clock change where the two disagree. Each calendar test
 * builds its own CalendarSessions from hand-made sessions, a chip list and the zone, then compares
 * instants.
 */
#include "Platform/IcuDateTime.h"
#include "ViewModels/Reminders/CalendarSessions.h"
#include "ViewModels/Reminders/SessionColors.h"

#include <gtest/gtest.h>

namespace {

const QString clubZone = QStringLiteral("America/Los_Angeles");

// Turns club wall time into a UTC instant: 14 March 2025 23:30 becomes 15 March 06:30 UTC. Left
// out, hour and minute are 0, so a bare date means the start of that club day.
QDateTime clubTime(int year, int month, int day, int hour = 0, int minute = 0)
{
    return IcuDateTime::instant({year, month, day, hour, minute}, clubZone)->toUTC();
}

// Each session lasts 5,400 seconds, or 90 minutes, so one that starts at 23:30 ends at 01:00 on
// the following day.
Session session(const QString &id, const QDateTime &start, const QString &name)
{
    Session result;
    result.id = id;
    result.name = name;
    result.sessionType = QStringLiteral("optionalMedium");
    result.startTimestamp = start.toMSecsSinceEpoch();
    result.endTimestamp = start.addSecs(5'400).toMSecsSinceEpoch();
    return result;
}

// Must stay below clubZone, because objects at namespace scope in one file are initialised in
// order and this one uses the zone.
const QDateTime now = clubTime(2025, 3, 10, 12);

} // namespace

TEST(SessionColorsTest, ChipsAreColouredByRankAndWrapAfterTen)
{
    QStringList chips;
    for (int i = 0; i < 12; ++i)
        chips.append(QString::number(i));
    // Rank 10 in a palette of ten wraps to 10 mod 10 = 0, and rank 11 to 1. A chip that is not in
    // the list gets the colour of rank 0 instead of failing.
    EXPECT_EQ(SessionColors::color(QStringLiteral("10"), chips), SessionColors::palette().at(0));
    EXPECT_EQ(SessionColors::color(QStringLiteral("11"), chips), SessionColors::palette().at(1));
    EXPECT_EQ(SessionColors::color(QStringLiteral("3"), chips), SessionColors::palette().at(3));
    EXPECT_EQ(SessionColors::color(QStringLiteral("missing"), chips),
              SessionColors::palette().at(0));
    EXPECT_EQ(SessionColors::palette().size(), 10);
}

TEST(CalendarSessionsTest, ALateEveningSessionLandsOnTheClubsDay)
{
    // 23:30 in the club is the next day in UTC and further east.
    const CalendarSessions data(
        {session(QStringLiteral("a"), clubTime(2025, 3, 14, 23, 30), QStringLiteral("Open Play"))},
        {}, clubZone);
    EXPECT_EQ(data.sessionsOn(clubTime(2025, 3, 14)).size(), 1);
    // The session runs on until 01:00 on the 15th, yet only the day of its start counts.
    EXPECT_TRUE(data.sessionsOn(clubTime(2025, 3, 15)).isEmpty());
}

// One month and its expected grid. The cell count is the blanks plus the days of the month, with
// no filler after the last day.
struct GridCase
{
    const char *name;
    int year;
    int month;
    int blanks;
    int cells;
};

class GridTest : public ::testing::TestWithParam<GridCase>
{};

TEST_P(GridTest, BlanksBeforeTheFirstAndNoneAfterTheLast)
{
    const CalendarSessions data({}, {}, clubZone);
    const auto cells = data.daysInGrid(clubTime(GetParam().year, GetParam().month, 1));
    // Stops here on a wrong size, because the lines below index into the list.
    ASSERT_EQ(cells.size(), GetParam().cells);
    for (int i = 0; i < GetParam().blanks; ++i)
        EXPECT_FALSE(cells[i]);
    ASSERT_TRUE(cells[GetParam().blanks]);
    EXPECT_EQ(*cells[GetParam().blanks], clubTime(GetParam().year, GetParam().month, 1));
    // March 2025 has a 23-hour day on the 9th. Stepping from the 1st by 24 hours would reach the
    // 31st at 01:00, so hour 0 proves calendar steps.
    EXPECT_EQ(IcuDateTime::components(*cells.last(), clubZone).hour, 0)
        << "every cell is the start of a club day";
}

// Weeks start on Sunday: 1 March 2025 is a Saturday, giving 6 + 31 = 37 cells, and 1 February 2024
// is a Thursday, giving 4 + 29 = 33.
INSTANTIATE_TEST_SUITE_P(Months, GridTest,
                         ::testing::Values(GridCase{"startsOnSunday", 2025, 6, 0, 30},
                                           GridCase{"startsOnSaturday", 2025, 3, 6, 37},
                                           GridCase{"leapFebruary", 2024, 2, 4, 33}),
                         [](const auto &testCase) { return std::string(testCase.param.name); });

TEST(CalendarSessionsTest, ADayShowsOneDotPerChipUpToFour)
{
    QList<Session> sessions;
    // Six sessions with five different names: the third repeats the first and must not add a dot,
    // and the fifth name goes past the limit of four.
    const QStringList names{
        QStringLiteral("Open Play 2.0-2.5"), QStringLiteral("Open Play 3.0-3.5"),
        QStringLiteral("Open Play 2.0-2.5"), QStringLiteral("Open Play 3.5-4.0"),
        QStringLiteral("Open Play 4.0-4.5"), QStringLiteral("Open Play 4.5-5.0")};
    for (int i = 0; i < names.size(); ++i)
        sessions.append(session(QString::number(i), clubTime(2025, 3, 12, 8 + i), names[i]));
    QStringList chips;
    for (const Session &each : sessions) {
        const CalendarSessions single({each}, {}, clubZone);
        // Prepending puts the earliest session's label last, so chip order is the reverse of
        // session order and the checks below can tell which one the dots follow.
        if (!chips.contains(single.label(each)))
            chips.prepend(single.label(each));
    }
    const CalendarSessions data(sessions, chips, clubZone);

    const QList<QColor> dots = data.dotColors(clubTime(2025, 3, 12));
    ASSERT_EQ(dots.size(), 4);
    // Dots follow the sessions of the day, while their colours come from the rank in the chip
    // list.
    EXPECT_EQ(dots.first(), SessionColors::color(data.label(sessions[0]), chips));
    EXPECT_EQ(dots[1], SessionColors::color(data.label(sessions[1]), chips));
    EXPECT_TRUE(data.dotColors(clubTime(2025, 3, 13)).isEmpty());
}

TEST(CalendarSessionsTest, OpensOnTheEarliestSessionsMonthAndDay)
{
    const QList<Session> sessions{
        session(QStringLiteral("a"), clubTime(2025, 2, 28, 19), QStringLiteral("Open Play")),
        session(QStringLiteral("b"), clubTime(2025, 5, 2, 19), QStringLiteral("Open Play"))};
    const CalendarSessions data(sessions, {}, clubZone);
    // The earliest session decides even when it lies before now: 28 February is chosen although
    // now is 10 March. With no sessions, the current month opens with no day selected.
    EXPECT_EQ(data.opening(now),
              (CalendarSessions::MonthChoice{clubTime(2025, 2, 1), clubTime(2025, 2, 28)}));
    EXPECT_EQ(CalendarSessions({}, {}, clubZone).opening(now),
              (CalendarSessions::MonthChoice{clubTime(2025, 3, 1), std::nullopt}));
}

struct ShiftCase
{
    const char *name;
    QDateTime from;
    int delta;
    CalendarSessions::MonthChoice expected;
};

class ShiftTest : public ::testing::TestWithParam<ShiftCase>
{};

// With now in March and the last session in May, months outside March to May are refused. The
// result also selects the day of the first session in the month reached, or none if it has no
// sessions.
TEST_P(ShiftTest, MovesWithinThisMonthAndTheLastSessionsMonth)
{
    const QList<Session> sessions{
        session(QStringLiteral("a"), clubTime(2025, 3, 20, 19), QStringLiteral("Open Play")),
        session(QStringLiteral("b"), clubTime(2025, 5, 6, 9), QStringLiteral("Open Play")),
        session(QStringLiteral("c"), clubTime(2025, 5, 9, 9), QStringLiteral("Open Play"))};
    const CalendarSessions data(sessions, {}, clubZone);
    EXPECT_EQ(data.shiftMonth(GetParam().from, GetParam().delta, now), GetParam().expected);
}

// A refused step still returns a full choice: one month on from May stays in May and selects the
// 6th, the earlier of its two sessions.
INSTANTIATE_TEST_SUITE_P(
    Months, ShiftTest,
    ::testing::Values(
        ShiftCase{"forwardToAMonthWithout", clubTime(2025, 3, 1), 1, {clubTime(2025, 4, 1), {}}},
        ShiftCase{"forwardSelectsTheFirstDay",
                  clubTime(2025, 4, 1),
                  1,
                  {clubTime(2025, 5, 1), clubTime(2025, 5, 6)}},
        ShiftCase{"notPastTheLastSession",
                  clubTime(2025, 5, 1),
                  1,
                  {clubTime(2025, 5, 1), clubTime(2025, 5, 6)}},
        ShiftCase{"notBeforeThisMonth",
                  clubTime(2025, 3, 1),
                  -1,
                  {clubTime(2025, 3, 1), clubTime(2025, 3, 20)}}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

TEST(CalendarSessionsTest, LiveOpenSpotsReplaceAllThreeNumbers)
{
    Session counted = session(QStringLiteral("a"), now, QStringLiteral("Open Play"));
    counted.registrationRemainingSpots = 5;
    counted.registrationTotalWaitlisted = 2;
    counted.registrationTotalSpots = 16;
    // Only "a" has a live answer. Its absent waitlist number must wipe the stored 2, not fall back
    // to it, and "b" stays as it was.
    const QList<Session> result = CalendarSessions::overlaid(
        {counted, session(QStringLiteral("b"), now, QStringLiteral("Open Play"))},
        {{QStringLiteral("a"), SessionAvailability{3, std::nullopt, 16}}});
    EXPECT_EQ(result[0].registrationRemainingSpots, 3);
    EXPECT_EQ(result[0].registrationTotalWaitlisted, std::nullopt);
    EXPECT_EQ(result[1].registrationRemainingSpots, std::nullopt);
}

TEST(IcuDateTimeMonthsTest, MonthArithmeticAndNarrowWeekdays)
{
    // A day that the target month lacks is cut to its last day, so 31 January plus one month is 28
    // February.
    EXPECT_EQ(IcuDateTime::addingMonths(clubTime(2025, 1, 31), 1, clubZone), clubTime(2025, 2, 28));
    EXPECT_EQ(IcuDateTime::addingMonths(clubTime(2025, 1, 1), -1, clubZone), clubTime(2024, 12, 1));
    EXPECT_EQ(IcuDateTime::daysInMonth(clubTime(2024, 2, 10), clubZone), 29);
    // This instant is already 1 April 06:30 in UTC, so taking the month from UTC would give April.
    EXPECT_EQ(IcuDateTime::startOfMonth(clubTime(2025, 3, 31, 23, 30), clubZone),
              clubTime(2025, 3, 1));
    EXPECT_EQ(IcuDateTime::veryShortWeekdaySymbols(QStringLiteral("en_US")),
              (QStringList{QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("T"),
                           QStringLiteral("W"), QStringLiteral("T"), QStringLiteral("F"),
                           QStringLiteral("S")}));
}
