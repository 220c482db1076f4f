/*
 * Tests the picker with two columns of sessions, where at most one is chosen on each side. On
 * construction the left column picks its first candidate, and the right one picks its first that
 * does not clash with it. Candidates are grayed by the pick in the other column, never by their
 * own, and clicking a gray one changes nothing. answer() returns both picks, either of which may
 * be missing. The last cases check the order in which waitlist facts are chosen for a label.
 */
#include "ViewModels/BookingFlow/ConflictPickerViewModel.h"

#include "support/BookingSessions.h"

#include <gtest/gtest.h>

using namespace BookingSessions;

namespace {

using Ids = QSet<QString>;
const std::optional<QString> none;

std::optional<QString> id(const char *text)
{
    return QString::fromUtf8(text);
}

// A runs from 18 to 20. N1 starts at 19 and overlaps it, while N2 starts at 20 and just touches,
// which is allowed here, so N2 is picked although it is listed second.
TEST(ConflictPickerViewModelTest, ARightCandidateThatOnlyTouchesTheLeftPickStaysFree)
{
    ConflictPickerViewModel model(
        {candidate("A", hour(18), hour(20))},
        {candidate("N1", hour(19), hour(21)), candidate("N2", hour(20), hour(22))}, true);
    EXPECT_EQ(model.selectedPrevId(), id("A"));
    EXPECT_EQ(model.selectedNextId(), id("N2"));
    EXPECT_EQ(model.grayedNextIds(), Ids{QStringLiteral("N1")});
    EXPECT_TRUE(model.grayedPrevIds().isEmpty());
}

// A and B overlap, but being in one column they are alternatives, so picking B replaces A.
TEST(ConflictPickerViewModelTest, TwoClashingLeftCandidatesCanEachBePicked)
{
    ConflictPickerViewModel model(
        {candidate("A", hour(18), hour(20)), candidate("B", hour(19), hour(21))}, {}, true);
    EXPECT_EQ(model.selectedPrevId(), id("A"));
    EXPECT_TRUE(model.grayedPrevIds().isEmpty());
    model.selectPrev(QStringLiteral("B"));
    EXPECT_EQ(model.answer(), (ConflictPickerViewModel::Answer{id("B"), none}));
}

TEST(ConflictPickerViewModelTest, OnlyTheRightColumn)
{
    ConflictPickerViewModel model(
        {}, {candidate("N1", hour(10), hour(11)), candidate("N2", hour(10, 30), hour(11, 30))},
        true);
    EXPECT_EQ(model.answer(), (ConflictPickerViewModel::Answer{none, id("N1")}));
    EXPECT_TRUE(model.grayedNextIds().isEmpty());
    model.selectNext(QStringLiteral("N2"));
    EXPECT_EQ(model.selectedNextId(), id("N2"));
}

TEST(ConflictPickerViewModelTest, LeftPickLeadsAndTheRightPickBecomesNone)
{
    ConflictPickerViewModel model({candidate("A", hour(18), hour(20))},
                                  {candidate("N", hour(19), hour(20))}, true);
    EXPECT_EQ(model.grayedNextIds(), Ids{QStringLiteral("N")});
    // The one right candidate clashes with A, so the right side stays empty and the left pick is
    // kept.
    EXPECT_EQ(model.answer(), (ConflictPickerViewModel::Answer{id("A"), none}));
    model.selectNext(QStringLiteral("N"));
    EXPECT_EQ(model.selectedNextId(), none);
}

TEST(ConflictPickerViewModelTest, AFreedRightCandidateIsPickedOnlyByAClick)
{
    ConflictPickerViewModel model(
        {candidate("A", hour(18), hour(20)), candidate("B", hour(21), hour(22))},
        {candidate("N", hour(19), hour(20))}, true);
    EXPECT_EQ(model.answer(), (ConflictPickerViewModel::Answer{id("A"), none}));
    model.selectPrev(QStringLiteral("B"));
    EXPECT_TRUE(model.grayedNextIds().isEmpty());
    // B starts at 21, after N has ended, so N is free; but a change on the left does not fill the
    // right side by itself.
    EXPECT_EQ(model.selectedNextId(), none);
    model.selectNext(QStringLiteral("N"));
    EXPECT_EQ(model.selectedNextId(), id("N"));
    // Graying works in both directions: with N picked, A overlaps it and can no longer be chosen,
    // so the click below leaves B in place.
    EXPECT_EQ(model.grayedPrevIds(), Ids{QStringLiteral("A")});
    model.selectPrev(QStringLiteral("A"));
    EXPECT_EQ(model.selectedPrevId(), id("B"));
}

// Same sessions as in the first test, but with false as the last argument N2, starting at 20 just
// as A ends, counts as a clash too.
TEST(ConflictPickerViewModelTest, TouchingSessionsClashWhenBackToBackIsNotAllowed)
{
    ConflictPickerViewModel model(
        {candidate("A", hour(18), hour(20))},
        {candidate("N1", hour(19), hour(21)), candidate("N2", hour(20), hour(22))}, false);
    EXPECT_EQ(model.grayedNextIds(), (Ids{QStringLiteral("N1"), QStringLiteral("N2")}));
    EXPECT_EQ(model.selectedNextId(), none);
}

TEST(ConflictPickerViewModelTest, BothColumnsEmptyAnswerNoIds)
{
    ConflictPickerViewModel model({}, {}, true);
    EXPECT_EQ(model.answer(), (ConflictPickerViewModel::Answer{none, none}));
}

// The fields are filled by position in the table below, so their order matters. An empty expected
// means that no label is returned at all, which differs from an empty text.
struct WaitlistCase
{
    const char *name;
    std::optional<int> spots;
    std::optional<int> reservationSpots;
    std::optional<int> position;
    std::optional<int> reservationWaitlisted;
    std::optional<int> waitlistCount;
    std::optional<const char *> expected;
};

class WaitlistLabelTest : public testing::TestWithParam<WaitlistCase>
{};

TEST_P(WaitlistLabelTest, Text)
{
    Session s = session("s", hour(1), hour(2));
    // The five inputs are overwritten even when empty, so no value preset by the session helper
    // can affect the label.
    s.spotsRemaining = GetParam().spots;
    s.reservationRemainingSpots = GetParam().reservationSpots;
    s.waitlistPosition = GetParam().position;
    s.reservationTotalWaitlisted = GetParam().reservationWaitlisted;
    s.waitlistCount = GetParam().waitlistCount;
    const std::optional<QString> label = ConflictPickerViewModel::waitlistLabel(s);
    // Fatal on a mismatch, because the comparison below dereferences expected whenever there is a
    // label.
    ASSERT_EQ(label.has_value(), GetParam().expected.has_value());
    if (label) {
        EXPECT_EQ(label->toStdString(), *GetParam().expected);
    }
}

// Short name that keeps the table rows readable.
constexpr std::nullopt_t no = std::nullopt;

// Open spots come first, with the reservation's number preferred: 9 and 3 give 3. Zero spots fall
// through to the position, whose total is the reservation's 7 before the plain count of 2. A count
// of 0 is still printed after a position, but on its own gives no label.
INSTANTIATE_TEST_SUITE_P(
    Sessions, WaitlistLabelTest,
    testing::Values(WaitlistCase{"OneSpot", 1, no, no, no, no, "1 spot open"},
                    WaitlistCase{"ReservationSpotsWin", 9, 3, no, no, no, "3 spots open"},
                    WaitlistCase{"PositionOfTotal", 0, no, 3, 7, 2, "Waitlist #3 of 7"},
                    WaitlistCase{"PositionOfCount", no, no, 3, no, 0, "Waitlist #3 of 0"},
                    WaitlistCase{"PositionAlone", no, no, 4, no, no, "Waitlist #4"},
                    WaitlistCase{"OnWaitlist", 0, no, no, no, 5, "5 on waitlist"},
                    WaitlistCase{"NothingKnown", no, no, no, no, 0, no}),
    [](const testing::TestParamInfo<WaitlistCase> &param) {
        return std::string(param.param.name);
    });

} // namespace
