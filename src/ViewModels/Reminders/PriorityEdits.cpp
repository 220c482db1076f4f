/*
 * Passes each edit of the session priorities on to the settings store, picking the home list or a
 * club's own list by whether a club id is given.
 */
#include "ViewModels/Reminders/PriorityEdits.h"

PriorityEdits::PriorityEdits(BotConfigStore &config)
    : m_config(config)
{}

void PriorityEdits::toggle(const BotConfigStore::PriorityRow &row,
                           std::optional<int> ownListClub) const
{
    if (ownListClub)
        m_config.toggleOtherClubPriorityEnabled(row, *ownListClub);
    else
        m_config.togglePriorityEnabled(row);
}

void PriorityEdits::move(const QStringList &visible, const QList<int> &from, int to,
                         std::optional<int> ownListClub) const
{
    // The offsets count within the shown rows, so those rows have to go along with them.
    if (ownListClub)
        m_config.moveVisibleOtherClubPriority(visible, from, to, *ownListClub);
    else
        m_config.moveVisiblePriority(visible, from, to);
}

void PriorityEdits::setUsesOwnList(int clubId, bool usesOwn) const
{
    // The store takes the flag first and the id second, the reverse of this method.
    m_config.setUseSeparatePriorities(usesOwn, clubId);
}

void PriorityEdits::setIsWoman(bool isWoman) const
{
    m_config.setIsWoman(isWoman);
}

void PriorityEdits::setAutoResolveConflicts(bool resolve) const
{
    m_config.setAutoResolveConflicts(resolve);
}
