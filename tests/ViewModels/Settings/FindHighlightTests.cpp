/*
 * Checks two parts of the find highlight: the opacity a row gets for a query, and the latch that
 * decides when a row asks to be scrolled to. One parameterised test feeds each case to
 * FindHighlight::opacity with the fixed row id "row", so a case makes the tested row current
 * simply by using that id. The latch test keeps state instead: its steps run in order on one
 * object.
 */
#include "ViewModels/Settings/FindHighlight.h"

#include <gtest/gtest.h>

namespace {

struct HighlightCase
{
    const char *name;
    QString query;
    QStringList texts;
    // "row" makes the tested row the current match, another id makes some other row current, and
    // nullopt means there is no current match.
    std::optional<QString> currentId;
    double expected;
};

class FindHighlightTest : public ::testing::TestWithParam<HighlightCase>
{};

TEST_P(FindHighlightTest, OpacityFollowsQueryAndCurrentId)
{
    const HighlightCase &c = GetParam();
    EXPECT_DOUBLE_EQ(FindHighlight::opacity(c.query, c.texts, c.currentId, QStringLiteral("row")),
                     c.expected);
}

// The first two cases pass "row" as the current id and still expect 0, so being current never
// lights a row whose texts do not match. "book" finds "Book Now", so letter case is ignored. A
// match then gives 0.18, raised to 0.45 only when the row is current.
INSTANTIATE_TEST_SUITE_P(Cases, FindHighlightTest,
                         ::testing::Values(HighlightCase{"BlankQueryEvenWhenCurrent",
                                                         QStringLiteral("  "),
                                                         {QStringLiteral("Book Now")},
                                                         QStringLiteral("row"),
                                                         0},
                                           HighlightCase{"NoMatchEvenWhenCurrent",
                                                         QStringLiteral("zebra"),
                                                         {QStringLiteral("Book Now")},
                                                         QStringLiteral("row"),
                                                         0},
                                           HighlightCase{"Match",
                                                         QStringLiteral("book"),
                                                         {QStringLiteral("Book Now")},
                                                         std::nullopt,
                                                         0.18},
                                           HighlightCase{"MatchWithOtherCurrent",
                                                         QStringLiteral("book"),
                                                         {QStringLiteral("Book Now")},
                                                         QStringLiteral("other"),
                                                         0.18},
                                           HighlightCase{"CurrentMatch",
                                                         QStringLiteral("book"),
                                                         {QStringLiteral("Book Now")},
                                                         QStringLiteral("row"),
                                                         0.45}),
                         [](const auto &testInfo) { return std::string(testInfo.param.name); });

TEST(ScrollLatchTest, ScrollsOncePerBecomingCurrent)
{
    ScrollLatch latch;
    // Pairs of the flag passed to update and the answer expected. The third step stays active and
    // gets false; the fourth goes inactive, which arms the latch again for the fifth.
    const QList<std::pair<bool, bool>> steps = {
        {false, false}, {true, true}, {true, false}, {false, false}, {true, true}};
    for (const auto &[active, scrolls] : steps)
        EXPECT_EQ(latch.update(active), scrolls);
}

} // namespace
