/*
 * Holds the page's settings as a copy from the store and hands comparing and writing back to that
 * store. Only adoptLocationKeys edits the copy itself, running the home list and each other club's
 * list through the same merge.
 */
#include "ViewModels/Reminders/RemindersSnap.h"

#include "SessionClassifier/SessionFamily.h"
#include "Stores/BotConfigStore.h"

#include <memory>

namespace {

using Rows = BotConfigStore::PriorityList;

const QString priorityKey = QStringLiteral("priorities");
const QString otherClubsKey = QStringLiteral("otherClubPriorities");

// The snapshot's list with the club-specific rows the live list gained or lost since.
Rows adopted(const Rows &snapped, const Rows &live)
{
    QSet<QString> liveKeys;
    for (const BotConfigStore::PriorityRow &row : live)
        liveKeys.insert(row->key());
    Rows result;
    QSet<QString> kept;
    for (const BotConfigStore::PriorityRow &row : snapped) {
        // General rows stay whatever the live list holds; club-specific ones stay only while still
        // live. With X and Y club-specific, a snapshot of A, X against a live A, Y becomes A, Y.
        if (!SessionFamily::isLocationSpecific(row->key()) || liveKeys.contains(row->key())) {
            result.append(row);
            kept.insert(row->key());
        }
    }
    for (const BotConfigStore::PriorityRow &row : live) {
        // A joining row starts unticked, so a tick made on it later still shows as a difference.
        if (SessionFamily::isLocationSpecific(row->key()) && !kept.contains(row->key()))
            result.append(std::make_shared<PriorityItem>(row->key(), false));
    }
    return result;
}

} // namespace

RemindersSnap RemindersSnap::capture(const BotConfigStore &config)
{
    RemindersSnap snap;
    snap.m_values = config.snapshot(BotConfigStore::Page::reminders);
    return snap;
}

bool RemindersSnap::differsFrom(const BotConfigStore &config) const
{
    return config.differsFrom(m_values);
}

void RemindersSnap::adoptLocationKeys(const BotConfigStore &config)
{
    if (const auto home = m_values.value<Rows>(priorityKey))
        m_values.replace(priorityKey, adopted(*home, config.priorityItems()));
    if (auto lists = m_values.value<BotConfigStore::ClubPriorityLists>(otherClubsKey)) {
        const BotConfigStore::ClubPriorityLists &live = config.otherClubPriorityItems();
        for (auto it = lists->begin(); it != lists->end(); ++it) {
            // Only clubs present on both sides are merged; a snapshot list without a live
            // counterpart stays as it was.
            if (const auto found = live.constFind(it.key()); found != live.cend())
                it.value() = adopted(it.value(), *found);
        }
        m_values.replace(otherClubsKey, *lists);
    }
}

void RemindersSnap::restore(BotConfigStore &config) const
{
    config.restore(m_values);
}
