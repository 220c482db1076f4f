/*
 * Tests the picker that offers missed sessions to book and upcoming ones to wait for. On
 * construction the model ticks candidates by rank, lowest number first, skipping those that clash
 * with one already ticked. Clicks then change the ticks, and rows that clash with a checked
 * session turn gray and stop reacting. book() hands both id lists over in one signal. The last
 * cases check the text that tells how soon a session opens.
 */
#include "ViewModels/BookingFlow/BookMissedPickerViewModel.h"

#include "support/BookingSessions.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace BookingSessions;

namespace {

using Ids = QSet<QString>;

Ids ids(std::initializer_list<const char *> texts)
{
    Ids set;
    for (const char *text : texts)
        set.insert(QString::fromUtf8(text));
    return set;
}

TEST(BookMissedPickerViewModelTest, AGapOfThirtyMinutesKeepsCloserSessionsApart)
{
    // B starts 15 minutes after A ends, less than the 30 required, so the better-ranked A is
    // ticked and B is not.
    BookMissedPickerViewModel model(
        {candidate("A", hour(10), hour(11), 0), candidate("B", hour(11, 15), hour(12, 15), 1)}, {},
        false, 30);
    // The ticks are set by the constructor; the tests call this before they first read the gray
    // rows. After a click the gray rows are up to date without it.
    model.recomputeGrayed();
    EXPECT_EQ(model.checkedIds(), ids({"A"}));
    EXPECT_EQ(model.grayedIds(), ids({"B"}));
    EXPECT_EQ(model.candidateSubtitle(QStringLiteral("B")),
              QStringLiteral("conflicts with a checked session"));
    EXPECT_EQ(model.candidateSubtitle(QStringLiteral("A")), std::nullopt);
    EXPECT_EQ(model.headerNote(), QStringLiteral("Sessions need 30+ min gap between them."));
}

// A ends at 11:00 and B starts at 11:30. A gap equal to the minimum is enough; only a shorter one
// clashes.
TEST(BookMissedPickerViewModelTest, ExactlyTheGapApartDoNotClash)
{
    BookMissedPickerViewModel model(
        {candidate("A", hour(10), hour(11), 0), candidate("B", hour(11, 30), hour(12, 30), 1)}, {},
        false, 30);
    EXPECT_EQ(model.checkedIds(), ids({"A", "B"}));
}

// With back-to-back allowed the 30 passed as the gap has no effect: A and B touch at 11:00 and are
// both ticked, and the header note leaves the gap out.
TEST(BookMissedPickerViewModelTest, BackToBackTicksTouchingSessionsByRank)
{
    BookMissedPickerViewModel model(
        {candidate("A", hour(10), hour(11), 1), candidate("B", hour(11), hour(12), 0)}, {}, true,
        30);
    EXPECT_EQ(model.checkedIds(), ids({"A", "B"}));
    EXPECT_EQ(model.headerNote(), QStringLiteral("Back-to-back sessions are allowed."));
}

// Both have rank 2 and overlap from 10:30 to 11:00, so list order decides and A wins.
TEST(BookMissedPickerViewModelTest, EqualRanksThatClashTickTheFirstListed)
{
    BookMissedPickerViewModel model(
        {candidate("A", hour(10), hour(11), 2), candidate("B", hour(10, 30), hour(11, 30), 2)}, {},
        true, 0);
    model.recomputeGrayed();
    EXPECT_EQ(model.checkedIds(), ids({"A"}));
    EXPECT_EQ(model.grayedIds(), ids({"B"}));
}

TEST(BookMissedPickerViewModelTest, UntickingFreesWhatItAloneGrayed)
{
    BookMissedPickerViewModel model(
        {candidate("A", hour(10), hour(11), 0), candidate("B", hour(10, 30), hour(11, 30), 1),
         candidate("C", hour(10, 45), hour(13), 2), candidate("D", hour(12), hour(14), 3)},
        {}, true, 0);
    model.recomputeGrayed();
    // A is ticked first, B and C overlap it and are skipped, and D, starting at 12:00, is clear of
    // A.
    EXPECT_EQ(model.checkedIds(), ids({"A", "D"}));
    EXPECT_EQ(model.grayedIds(), ids({"B", "C"}));
    model.clickCandidate(QStringLiteral("A"));
    // Without A, B ends at 11:30 before D starts and is free again, while C runs to 13:00 and
    // still overlaps D.
    EXPECT_EQ(model.grayedIds(), ids({"C"}));
    model.clickCandidate(QStringLiteral("C"));
    EXPECT_EQ(model.checkedIds(), ids({"D"})) << "a grayed row does not tick";
}

TEST(BookMissedPickerViewModelTest, WaitingForAnUpcomingSessionUnticksAndGraysItsClashes)
{
    BookMissedPickerViewModel model({candidate("A", hour(10), hour(11))},
                                    {candidate("U", hour(10, 30), hour(11, 30))}, true, 0);
    model.recomputeGrayed();
    // An upcoming session takes precedence over a ticked candidate: choosing U, 10:30 to 11:30,
    // unticks A, 10:00 to 11:00, and grays it.
    model.clickUpcoming(QStringLiteral("U"));
    EXPECT_TRUE(model.checkedIds().isEmpty());
    EXPECT_EQ(model.grayedIds(), ids({"A"}));
    EXPECT_EQ(model.candidateSubtitle(QStringLiteral("A")),
              QStringLiteral("conflicts with a checked session"));
    model.clickUpcoming(QStringLiteral("U"));
    EXPECT_TRUE(model.grayedIds().isEmpty());
    // Letting go of U frees A but does not bring its tick back; that takes a click.
    EXPECT_TRUE(model.checkedIds().isEmpty());
    model.clickCandidate(QStringLiteral("A"));
    EXPECT_EQ(model.checkedIds(), ids({"A"}));
}

// Upcoming sessions are not checked against one another, so U1 and U2 can overlap and both stay
// chosen. The button count includes them.
TEST(BookMissedPickerViewModelTest, ClashingUpcomingSessionsCanBothBeWaitedFor)
{
    BookMissedPickerViewModel model(
        {}, {candidate("U1", hour(10), hour(11)), candidate("U2", hour(10, 30), hour(11, 30))},
        true, 0);
    model.clickUpcoming(QStringLiteral("U1"));
    model.clickUpcoming(QStringLiteral("U2"));
    EXPECT_EQ(model.waitForIds(), ids({"U1", "U2"}));
    EXPECT_EQ(model.bookButtonTitle(), QStringLiteral("Book Selected (2)"));
}

TEST(BookMissedPickerViewModelTest, BookHandsOverTheGivenOrdersAndNothingWithoutATick)
{
    BookMissedPickerViewModel model(
        {candidate("A", hour(9), hour(10), 3), candidate("B", hour(12), hour(13), 0)},
        {candidate("U1", hour(20), hour(21)), candidate("U2", hour(22), hour(23))}, true, 0);
    QSignalSpy spy(&model, &BookMissedPickerViewModel::bookRequested);
    // Clicked in reverse on purpose: the signal carries the ids in list order, not in click order,
    // and A comes before B although B has the better rank.
    model.clickUpcoming(QStringLiteral("U2"));
    model.clickUpcoming(QStringLiteral("U1"));
    model.book();
    ASSERT_EQ(spy.count(), 1);
    // Argument 0 holds the candidates to book, argument 1 the sessions to wait for.
    EXPECT_EQ(spy.at(0).at(0).toStringList(),
              (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(spy.at(0).at(1).toStringList(),
              (QStringList{QStringLiteral("U1"), QStringLiteral("U2")}));

    BookMissedPickerViewModel empty({}, {}, true, 0);
    QSignalSpy emptySpy(&empty, &BookMissedPickerViewModel::bookRequested);
    EXPECT_FALSE(empty.canBook());
    EXPECT_EQ(empty.bookButtonTitle(), QStringLiteral("Book Selected (0)"));
    // With nothing chosen book() does not emit, so a listener never receives two empty lists.
    empty.book();
    EXPECT_EQ(emptySpy.count(), 0);
}

TEST(BookMissedPickerViewModelTest, CancelIsHandedOn)
{
    BookMissedPickerViewModel model({}, {}, true, 0);
    QSignalSpy spy(&model, &BookMissedPickerViewModel::cancelled);
    model.cancel();
    EXPECT_EQ(spy.count(), 1);
}

// secondsAhead is the distance from now to the opening; without a value the session is left with
// no opening set.
struct OpeningCase
{
    const char *name;
    std::optional<qint64> secondsAhead;
    const char *expected;
};

class OpeningTextTest : public testing::TestWithParam<OpeningCase>
{};

TEST_P(OpeningTextTest, Text)
{
    const QDateTime now = hour(8);
    Session s = session("s", hour(30), hour(31));
    if (GetParam().secondsAhead)
        s = opening(s, now.addSecs(*GetParam().secondsAhead));
    EXPECT_EQ(BookMissedPickerViewModel::openingText(s, now).toStdString(), GetParam().expected);
}

// 2 * 3600 + 5 * 60 + 40 is 7540 seconds, shown as 2h 5m because the spare 40 seconds are dropped.
// Zero and a time 600 seconds ago both read as opening now, and an unknown opening gives empty
// text.
INSTANTIATE_TEST_SUITE_P(
    Openings, OpeningTextTest,
    testing::Values(OpeningCase{"FiftyNineMinutes", 59 * 60, "opens in 59m"},
                    OpeningCase{"TwoHoursFive", 2 * 3600 + 5 * 60 + 40, "opens in 2h 5m"},
                    OpeningCase{"Now", 0, "opening now"},
                    OpeningCase{"Passed", -600, "opening now"},
                    OpeningCase{"Unknown", std::nullopt, ""}),
    [](const testing::TestParamInfo<OpeningCase> &param) { return std::string(param.param.name); });

} // namespace
