/*
 * Builds the one event store and hands it to both syncs, so `m_store` must stay declared before
 * them.
 */
#include "Services/EventStore/CalendarFolderSyncs.h"

#include <utility>

CalendarFolderSyncs::CalendarFolderSyncs(QString rootPath, EventStoreAccess &access,
                                         UserDefaults &historyDefaults, const Clock &clock)
    : m_rootPath(std::move(rootPath))
    , m_store(m_rootPath, access)
    , m_calendar(m_store, historyDefaults, clock)
    , m_reminders(m_store, clock)
{}
