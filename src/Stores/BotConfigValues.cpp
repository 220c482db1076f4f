/*
 * Builds shared read-only settings snapshots from the store or an earlier snapshot.
 */
#include "Stores/BotConfigValues.h"

#include <memory>

RunSettings BotConfigValues::of(const BotConfigStore &store)
{
    // make_shared cannot reach the private constructor, so a temporary is moved in.
    return std::make_shared<const BotConfigValues>(BotConfigValues(store.fields()));
}

RunSettings BotConfigValues::withWritten(const BotConfigStore &store, const RunSettings &run,
                                         const QStringList &keys)
{
    // Works on a copy, so other holders of run, which must not be null, see no change.
    BotConfigStore::Fields taken = *run;
    store.share(keys, taken);
    return std::make_shared<const BotConfigValues>(BotConfigValues(std::move(taken)));
}
