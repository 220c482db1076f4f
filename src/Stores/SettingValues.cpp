/*
 * Copies and compares priority lists by their content. Rows are held through shared pointers, so a
 * plain copy of a list would share its rows; the copies here get new ones, and comparison looks at
 * key, enabled state and order. The versions for club maps apply the list versions club by club.
 */
#include "Stores/SettingValues.h"

#include <algorithm>

SettingCodings::PriorityList SettingValues::detached(const SettingCodings::PriorityList &rows)
{
    SettingCodings::PriorityList copy;
    copy.reserve(rows.size());
    for (const auto &row : rows)
        copy.append(std::make_shared<PriorityItem>(row->key(), row->enabled()));
    return copy;
}

SettingCodings::ClubPriorityLists
SettingValues::detached(const SettingCodings::ClubPriorityLists &lists)
{
    SettingCodings::ClubPriorityLists copy;
    for (auto it = lists.cbegin(); it != lists.cend(); ++it)
        copy.insert(it.key(), detached(it.value()));
    return copy;
}

bool SettingValues::same(const SettingCodings::PriorityList &left,
                         const SettingCodings::PriorityList &right)
{
    return std::ranges::equal(left, right, [](const auto &one, const auto &other) {
        return one->key() == other->key() && one->enabled() == other->enabled();
    });
}

bool SettingValues::same(const SettingCodings::ClubPriorityLists &left,
                         const SettingCodings::ClubPriorityLists &right)
{
    // Equal key lists come first, so each lookup finds a stored list on both sides.
    return left.keys() == right.keys() && std::ranges::all_of(left.keys(), [&](int club) {
               return same(left.value(club), right.value(club));
           });
}
