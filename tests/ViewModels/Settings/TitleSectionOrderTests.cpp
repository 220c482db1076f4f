/*
 * Checks how dragging one title section onto another reorders the list. Cases are written as plain
 * section orders; the test turns them into configs and raw string ids, calls
 * TitleSectionOrder::moved and compares the whole result.
 */
#include "SessionClassifier/TitleSection.h"
#include "ViewModels/Settings/TitleSectionOrder.h"

#include <gtest/gtest.h>

namespace {

using Sections = QList<TitleSectionConfig>;

// Only court gets false as its second field, so comparing results also shows that this flag moves
// with its section.
Sections sections(const QList<TitleSection> &order)
{
    Sections result;
    for (const TitleSection section : order)
        result.append({section, section != TitleSection::court});
    return result;
}

constexpr auto N = TitleSection::nameRating;
constexpr auto A = TitleSection::date;
constexpr auto B = TitleSection::time;
constexpr auto C = TitleSection::court;
constexpr auto D = TitleSection::location;
constexpr auto E = TitleSection::waitlist;

struct MoveCase
{
    const char *name;
    QList<TitleSection> start;
    std::optional<TitleSection> dragged;
    TitleSection target;
    // nullopt means the move is refused, not that the list comes back unchanged.
    std::optional<QList<TitleSection>> expected;
};

class TitleSectionOrderTest : public ::testing::TestWithParam<MoveCase>
{};

TEST_P(TitleSectionOrderTest, MovesTheDraggedSectionOntoTheTarget)
{
    const MoveCase &c = GetParam();
    const std::optional<QString> dragging =
        c.dragged ? std::optional(rawValue(*c.dragged)) : std::nullopt;
    const auto result = TitleSectionOrder::moved(sections(c.start), dragging, rawValue(c.target));
    if (!c.expected) {
        EXPECT_FALSE(result.has_value());
        return;
    }
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, sections(*c.expected));
}

// The dragged section takes the target's old index: A from 1 onto E at 5 ends up last, and E onto
// A lands at 1. The name rating can be neither dragged nor dropped on, but it still shifts when
// another section passes over it, as the last case shows.
INSTANTIATE_TEST_SUITE_P(
    Moves, TitleSectionOrderTest,
    ::testing::Values(
        MoveCase{"ForwardShiftsOthersBack", {N, A, B, C, D, E}, A, E, {{N, B, C, D, E, A}}},
        MoveCase{"BackwardShiftsOthersOn", {N, A, B, C, D, E}, E, A, {{N, E, A, B, C, D}}},
        MoveCase{"HiddenSectionMovesToo", {N, A, B, C, D, E}, C, A, {{N, C, A, B, D, E}}},
        MoveCase{"LockedNeverMoves", {N, A, B, C, D, E}, N, C, std::nullopt},
        MoveCase{"NothingMovesOntoLocked", {N, A, B, C, D, E}, B, N, std::nullopt},
        MoveCase{"OverItselfNothing", {N, A, B, C, D, E}, B, B, std::nullopt},
        MoveCase{"NoDragNothing", {N, A, B, C, D, E}, std::nullopt, B, std::nullopt},
        MoveCase{"UnknownDragNothing", {N, A, B}, E, B, std::nullopt},
        MoveCase{"PassingOverLockedShiftsIt", {A, N, B}, A, B, {{N, B, A}}}),
    [](const auto &testInfo) { return std::string(testInfo.param.name); });

} // namespace
