/*
 * Builds the sync engine's working objects around one shared BookingService, then hands them over
 * as a set. Both booking runs use the same sign-in, session fetch and booking objects, so any
 * state those hold is common to the two.
 */
#include "Views/SyncEngineParts.h"

#include "Platform/DebugLogService.h"
#include "Services/EventStore/CalendarFolderSyncs.h"
#include "Views/AppServices.h"

// Members are constructed in the order the class declares them, not the order of this list. Moving
// m_booking down in the header would make m_storePhases call moments() on an object not yet built.
SyncEngineParts::SyncEngineParts(AppServices &services, CalendarFolderSyncs &calendarFolder,
                                 ConflictPickerService &conflictPicker, SleepService &sleeper)
    : m_booking(services.velocour, services.sessionCache, calendarFolder.reminders(),
                services.logStore, sleeper, services.keychain, services.defaults, services.clock,
                DebugLogService::shared())
    , m_signIn({services.velocour, services.logStore, services.settingsWindow, services.clock})
    , m_sessionFetch({services.velocour, m_booking, services.sessionCache, services.scheduleCache,
                      services.clock})
    , m_storePhases({calendarFolder.calendar(), calendarFolder.reminders(), m_booking.moments(),
                     services.clock})
    , m_bookNow({m_signIn, m_sessionFetch, m_booking, services.sessionCache,
                 calendarFolder.reminders(), conflictPicker, services.logStore,
                 services.settingsWindow, services.clock})
    , m_bookMissed({m_signIn, m_sessionFetch, m_booking, services.sessionCache,
                    calendarFolder.reminders(), services.logStore, services.settingsWindow, sleeper,
                    services.clock, services.random})
{}

// The booking service is not listed as a part; the fetch and both runs were built over it.
SyncService::Parts SyncEngineParts::forEngine()
{
    return {.signIn = m_signIn,
            .sessionFetch = m_sessionFetch,
            .storePhases = m_storePhases,
            .bookNow = m_bookNow,
            .bookMissed = m_bookMissed};
}
