#pragma once

#include "Stores/BotConfigStore.h"

#include <QList>
#include <QStringList>

#include <optional>

// The session-priorities section's changes to the settings. A club with its own list names it;
// without one, the edit goes to the home list.
class PriorityEdits
{
public:
    explicit PriorityEdits(BotConfigStore &config);

    void toggle(const BotConfigStore::PriorityRow &row, std::optional<int> ownListClub) const;
    // Offsets within the shown rows.
    void move(const QStringList &visible, const QList<int> &from, int to,
              std::optional<int> ownListClub) const;
    void setUsesOwnList(int clubId, bool usesOwn) const;
    void setIsWoman(bool isWoman) const;
    void setAutoResolveConflicts(bool resolve) const;

private:
    BotConfigStore &m_config;
};
