/*
 * Checks the texts, ordering and row rules behind the club pickers. ClubChoices is called through
 * static functions that work from ids, a selection and the known club list, so most tests need no
 * setup; only the caption reads a config, which ShellFixture supplies. Ids that match no known
 * club are treated differently by purpose: the summary counts them, while the sorted list drops
 * them.
 */
#include "ViewModels/General/ClubChoices.h"
#include "ViewModels/Shell/ShellFixture.h"

#include <algorithm>

namespace {

constexpr int nettleholt = 1496; // UT Nettleholt
constexpr int rundelvale = 951;  // NV Rundelvale
constexpr int larrowvale = 2358; // VA LarrowvaleLanding

// Dereferences the lookup directly, so it may only be given ids of known clubs.
QStringList labels(const QList<int> &ids)
{
    QStringList result;
    for (int id : ids)
        result.append(Club::known(id)->shortLabel());
    return result;
}

TEST(ClubChoices, SummaryCountsEveryIdAndNamesTheKnownOnesByLabel)
{
    EXPECT_EQ(ClubChoices::summaryText({}), QStringLiteral("None selected"));
    // 99'999 matches no club, so it adds to the count but has no label: two selected, one named.
    EXPECT_EQ(ClubChoices::summaryText({nettleholt, 99'999}),
              QStringLiteral("2 selected: UT Nettleholt"));
    // The names follow label order and not the order given: NV, then UT, then VA.
    EXPECT_EQ(ClubChoices::summaryText({nettleholt, larrowvale, rundelvale}),
              QStringLiteral("3 selected: NV Rundelvale, UT Nettleholt, VA LarrowvaleLanding"));
}

TEST(ClubChoices, SortedIdsListTheSelectedFirstThenEveryOtherClubByCodePoint)
{
    const QList<int> ids = ClubChoices::sortedIds({larrowvale, nettleholt, 99'999});
    EXPECT_EQ(ids.size(), Club::known().size());
    // The two known selected ids lead, and they are sorted among themselves: UT comes before VA
    // although VA was passed first.
    EXPECT_EQ(ids.mid(0, 2), (QList<int>{nettleholt, larrowvale}));
    EXPECT_FALSE(ids.contains(99'999));
    const QStringList rest = labels(ids.mid(2));
    // The clubs after the selected ones form a sorted run of their own, so the list as a whole
    // need not be sorted once something is selected.
    EXPECT_TRUE(std::is_sorted(rest.begin(), rest.end()));
    const QStringList homes = labels(ClubChoices::sortedIds({}));
    EXPECT_TRUE(std::is_sorted(homes.begin(), homes.end()));
    EXPECT_EQ(ClubChoices::homeClubChoices().size(), Club::known().size());
}

// One checklist row and what it should allow. An empty available means that no membership list is
// known, which locks nothing; a list locks the clubs it leaves out.
struct RowCase
{
    const char *name;
    int club;
    QSet<int> selection;
    std::optional<QList<int>> available;
    bool canTick;
    bool canUntick;
    bool locked;
    bool atLimit;
};

class ChecklistRow : public ::testing::TestWithParam<RowCase>
{};

// Ten known clubs, taken from index 20 on. The tests rely on nettleholt not being among them: it
// serves as the unselected club at the limit and as the eleventh club in the caption test.
QSet<int> tenClubs()
{
    QSet<int> ids;
    for (int index = 20; ids.size() < 10; ++index)
        ids.insert(Club::known().at(index).id);
    return ids;
}

TEST_P(ChecklistRow, HomeLockedAndLimitDecideWhatARowAllows)
{
    const RowCase &row = GetParam();
    // The home club is larrowvale and the limit 10 in every case; only the row, the selection and
    // the membership list vary.
    const ClubChoices::RowState state =
        ClubChoices::rowState(row.club, row.selection, larrowvale, row.available, 10);
    EXPECT_EQ(state.canTick(), row.canTick);
    EXPECT_EQ(state.canUntick(), row.canUntick);
    EXPECT_EQ(state.locked, row.locked);
    EXPECT_EQ(state.atLimit, row.atLimit);
}

// Locks and the limit only stop ticking. A selected club can still be unticked outside the
// membership or with ten selected, or the user could not get back under the limit. The home club
// allows neither, though it is not marked as locked.
INSTANTIATE_TEST_SUITE_P(
    Rows, ChecklistRow,
    ::testing::Values(
        RowCase{"Free", nettleholt, {}, std::nullopt, true, false, false, false},
        RowCase{"Home", larrowvale, {}, std::nullopt, false, false, false, false},
        RowCase{"NoListLocksNothing", rundelvale, {}, std::nullopt, true, false, false, false},
        RowCase{"OutsideTheMembership",
                rundelvale,
                {},
                QList<int>{nettleholt},
                false,
                false,
                true,
                false},
        RowCase{"SelectedOutsideTheMembershipCanBeUnticked",
                rundelvale,
                {rundelvale},
                QList<int>{nettleholt},
                false,
                true,
                true,
                false},
        RowCase{"AtTheLimit", nettleholt, tenClubs(), std::nullopt, false, false, false, true},
        RowCase{"SelectedAtTheLimit", *tenClubs().begin(), tenClubs(), std::nullopt, false, true,
                false, false}),
    [](const ::testing::TestParamInfo<RowCase> &param) { return param.param.name; });

TEST(ClubChoices, LimitTooltipAndHomeLabel)
{
    EXPECT_EQ(ClubChoices::limitTooltip(10),
              QStringLiteral("You can track up to 10 Other Clubs. Remove one to add another."));
    EXPECT_EQ(ClubChoices::homeClubLabel(nettleholt), QStringLiteral("UT Nettleholt"));
    // An unknown id and no id at all both give an empty label, so the caller needs no check of its
    // own.
    EXPECT_EQ(ClubChoices::homeClubLabel(99'999), QString());
    EXPECT_EQ(ClubChoices::homeClubLabel(std::nullopt), QString());
}

class OtherClubsCaption : public ShellFixture
{};

TEST_F(OtherClubsCaption, OverTenNamesTheTenThatSync)
{
    // Exactly ten is still within the limit, so the caption is the plain hint and not a warning.
    config.setOtherClubIds(tenClubs());
    EXPECT_EQ(ClubChoices::otherClubsCaption(config),
              (ClubChoices::Caption{QStringLiteral("Up to 10 Other Clubs."), false}));

    QSet<int> eleven = tenClubs();
    // The eleventh club turns the caption into a warning. The larger selection is kept in the
    // config, and only syncedOtherClubIds cuts it down to ten.
    eleven.insert(nettleholt);
    config.setOtherClubIds(eleven);
    QStringList names;
    // The expected names are taken in the order of the synced ids, so the caption has to list the
    // clubs in that same order.
    for (int id : config.syncedOtherClubIds())
        names.append(Club::known(id)->name);
    const ClubChoices::Caption caption = ClubChoices::otherClubsCaption(config);
    EXPECT_TRUE(caption.isWarning);
    EXPECT_EQ(caption.text, QStringLiteral("Only 10 Other Clubs are synced: ") +
                                names.join(QStringLiteral(", ")) +
                                QStringLiteral(". Remove some to choose which."));
    // Guards the comparison above, which would also hold if the config and the caption agreed on a
    // wrong number of clubs.
    EXPECT_EQ(names.size(), 10);
}

} // namespace
