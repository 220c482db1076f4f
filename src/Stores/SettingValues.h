#pragma once

#include "Stores/SettingCodings.h"

// How a settings snapshot copies and compares a value. Priority rows are shared objects whose flag
// is flipped in place, so their lists are copied row by row and compared by key and flag.
namespace SettingValues {

template<typename T>
T detached(const T &value)
{
    return value;
}
SettingCodings::PriorityList detached(const SettingCodings::PriorityList &rows);
SettingCodings::ClubPriorityLists detached(const SettingCodings::ClubPriorityLists &lists);

template<typename T>
bool same(const T &left, const T &right)
{
    return left == right;
}
bool same(const SettingCodings::PriorityList &left, const SettingCodings::PriorityList &right);
bool same(const SettingCodings::ClubPriorityLists &left,
          const SettingCodings::ClubPriorityLists &right);

} // namespace SettingValues
