#include "ViewModels/Reminders/RemindersSnap.h"

#include "SessionClassifier/SessionFamily.h"
#include "Stores/BotConfigStore.h"

#include <algorithm>
#include <memory>

namespace {

using PriorityPairs = RemindersSnap::PriorityPairs;

PriorityPairs pairsOf(const BotConfigStore::PriorityList &rows)
{
    PriorityPairs pairs;
    pairs.reserve(rows.size());
    for (const BotConfigStore::PriorityRow &row : rows)
        pairs.append({row->key(), row->enabled()});
    return pairs;
}

BotConfigStore::PriorityList rowsOf(const PriorityPairs &pairs)
{
    BotConfigStore::PriorityList rows;
    rows.reserve(pairs.size());
    for (const RemindersSnap::PriorityPair &pair : pairs)
        rows.append(std::make_shared<PriorityItem>(pair.key, pair.enabled));
    return rows;
}

bool listDiffers(const BotConfigStore::PriorityList &rows, const PriorityPairs &pairs)
{
    return !std::ranges::equal(rows, pairs, [](const auto &row, const auto &pair) {
        return row->key() == pair.key && row->enabled() == pair.enabled;
    });
}

bool listsDiffer(const BotConfigStore::ClubPriorityLists &live,
                 const QMap<int, PriorityPairs> &snapped)
{
    if (live.size() != snapped.size())
        return true;
    for (auto it = live.cbegin(); it != live.cend(); ++it) {
        const auto found = snapped.constFind(it.key());
        if (found == snapped.cend() || listDiffers(it.value(), found.value()))
            return true;
    }
    return false;
}

// The snapshot's list with the club-specific rows the live list gained or lost since.
PriorityPairs adopted(const PriorityPairs &snapped, const BotConfigStore::PriorityList &live)
{
    QSet<QString> liveKeys;
    for (const BotConfigStore::PriorityRow &row : live)
        liveKeys.insert(row->key());
    PriorityPairs result;
    QSet<QString> kept;
    for (const RemindersSnap::PriorityPair &pair : snapped) {
        if (!SessionFamily::isLocationSpecific(pair.key) || liveKeys.contains(pair.key)) {
            result.append(pair);
            kept.insert(pair.key);
        }
    }
    for (const BotConfigStore::PriorityRow &row : live) {
        if (SessionFamily::isLocationSpecific(row->key()) && !kept.contains(row->key()))
            result.append({row->key(), false});
    }
    return result;
}

} // namespace

void RemindersSnap::adoptLocationKeys(const BotConfigStore &config)
{
    priorityOrder = adopted(priorityOrder, config.priorityItems());
    const BotConfigStore::ClubPriorityLists &lists = config.otherClubPriorityItems();
    for (auto it = otherClubPriorityOrder.begin(); it != otherClubPriorityOrder.end(); ++it) {
        if (const auto live = lists.constFind(it.key()); live != lists.cend())
            it.value() = adopted(it.value(), *live);
    }
}

RemindersSnap RemindersSnap::capture(const BotConfigStore &config)
{
    RemindersSnap snap;
    snap.lookAheadDays = config.reminderLookAheadDays();
    snap.offsetMinutes = config.reminderOffsetMinutes();
    snap.bookedReminderAction = config.bookedReminderAction();
    snap.conflictReminderAction = config.conflictReminderAction();
    snap.isWoman = config.isWoman();
    snap.maxBookingsPerWeek = config.maxBookingsPerWeek();
    snap.weekdaySchedule = config.weekdaySchedule();
    snap.priorityOrder = pairsOf(config.priorityItems());
    snap.autoResolveConflicts = config.autoResolveConflicts();
    snap.otherClubUseSeparate = config.otherClubUseSeparatePriorities();
    const BotConfigStore::ClubPriorityLists &lists = config.otherClubPriorityItems();
    for (auto it = lists.cbegin(); it != lists.cend(); ++it)
        snap.otherClubPriorityOrder.insert(it.key(), pairsOf(it.value()));
    return snap;
}

bool RemindersSnap::differsFrom(const BotConfigStore &config) const
{
    return config.reminderLookAheadDays() != lookAheadDays ||
           config.reminderOffsetMinutes() != offsetMinutes ||
           config.bookedReminderAction() != bookedReminderAction ||
           config.conflictReminderAction() != conflictReminderAction ||
           config.isWoman() != isWoman || config.maxBookingsPerWeek() != maxBookingsPerWeek ||
           config.autoResolveConflicts() != autoResolveConflicts ||
           config.weekdaySchedule() != weekdaySchedule ||
           config.otherClubUseSeparatePriorities() != otherClubUseSeparate ||
           listDiffers(config.priorityItems(), priorityOrder) ||
           listsDiffer(config.otherClubPriorityItems(), otherClubPriorityOrder);
}

void RemindersSnap::restore(BotConfigStore &config) const
{
    config.setReminderLookAheadDays(lookAheadDays);
    config.setReminderOffsetMinutes(offsetMinutes);
    config.setBookedReminderAction(bookedReminderAction);
    config.setConflictReminderAction(conflictReminderAction);
    config.setIsWoman(isWoman);
    config.setMaxBookingsPerWeek(maxBookingsPerWeek);
    config.setWeekdaySchedule(weekdaySchedule);
    config.setPriorityItems(rowsOf(priorityOrder));
    config.setAutoResolveConflicts(autoResolveConflicts);
    config.setOtherClubUseSeparatePriorities(otherClubUseSeparate);
    BotConfigStore::ClubPriorityLists lists;
    for (auto it = otherClubPriorityOrder.cbegin(); it != otherClubPriorityOrder.cend(); ++it)
        lists.insert(it.key(), rowsOf(it.value()));
    config.setOtherClubPriorityItems(lists);
}
