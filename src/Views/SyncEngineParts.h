#pragma once

#include "Services/Booking/BookingService.h"
#include "Services/Sync/BookMissedRun.h"
#include "Services/Sync/BookNowRun.h"
#include "Services/Sync/ClubSignIn.h"
#include "Services/Sync/SessionFetch.h"
#include "Services/Sync/StorePhases.h"
#include "Services/Sync/SyncService.h"

class AppServices;
class CalendarFolderSyncs;
class ConflictPickerService;
class SleepService;

// The parts the sync engine runs through, wired over the program's shared objects. Each part is
// made after those it uses and goes before them; the application declares these before the engine,
// so they outlive it.
class SyncEngineParts
{
public:
    SyncEngineParts(AppServices &services, CalendarFolderSyncs &calendarFolder,
                    ConflictPickerService &conflictPicker, SleepService &sleeper);
    SyncEngineParts(const SyncEngineParts &) = delete;
    SyncEngineParts &operator=(const SyncEngineParts &) = delete;

    SyncService::Parts forEngine();

private:
    BookingService m_booking;
    ClubSignIn m_signIn;
    SessionFetch m_sessionFetch;
    StorePhases m_storePhases;
    BookNowRun m_bookNow;
    BookMissedRun m_bookMissed;
};
