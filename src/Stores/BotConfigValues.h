#pragma once

#include "Stores/BotConfigStore.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class BotConfigValues;

// How a run hands its settings to its phases: one copy that none of them changes.
using RunSettings = std::shared_ptr<const BotConfigValues>;

// The member's settings as one value, read by their fields: the copy a run takes at its start, so
// that an edit made while it runs reaches none of its phases. Made only from the store.
class BotConfigValues : public BotConfigStore::Fields
{
public:
    // The copy a run takes at its start and hands to each of its phases.
    static RunSettings of(const BotConfigStore &store);
    // The run's copy with the live value of these keys, which the run itself has just written.
    static RunSettings withWritten(const BotConfigStore &store, const RunSettings &run,
                                   const QStringList &keys);

    std::optional<QString> syncedDUPRId() const { return BotConfigStore::syncedDUPRIdOf(*this); }
    QList<int> syncedOtherClubIds() const { return BotConfigStore::syncedOtherClubIdsOf(*this); }

private:
    explicit BotConfigValues(BotConfigStore::Fields fields)
        : BotConfigStore::Fields(std::move(fields))
    {}
};
