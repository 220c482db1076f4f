#pragma once

#include "Services/Booking/BookingService.h"
#include "Services/Sync/BookMissedRun.h"
#include "Services/Sync/BookNowRun.h"
#include "Services/Sync/ClubSignIn.h"
#include "Services/Sync/SessionFetch.h"
#include "Services/Sync/StorePhases.h"
#include "Services/Sync/SyncService.h"

class CalendarSyncService;
class Clock;
class ConflictPickerService;
class DebugLogService;
class KeychainService;
class LogStore;
class RandomSource;
class ReminderSyncService;
class SessionCatalogCacheStore;
class SessionStore;
class SettingsWindowService;
class SleepService;
class UserDefaults;
class VelocourService;

// The parts the sync engine runs through, wired over the program's shared objects, for the program
// and for the tests and benchmarks that drive the engine or call one part directly. Each part is
// made after those it uses and goes before them; declare it before the engine built over it, so
// that it outlives the engine.
struct SyncEngineParts
{
    struct Collaborators
    {
        VelocourService &velocourService;
        CalendarSyncService &calendarSyncService;
        ReminderSyncService &reminderSyncService;
        SessionStore &sessionCache;
        SessionCatalogCacheStore &scheduleCache;
        LogStore &logStore;
        SettingsWindowService &settingsWindow;
        ConflictPickerService &conflictPicker;
        SleepService &sleeper;
        DebugLogService &debugLog;
        KeychainService &keychain;
        UserDefaults &defaults;
        const Clock &clock;
        RandomSource &random;
    };

    explicit SyncEngineParts(Collaborators with)
        : booking(with.velocourService, with.sessionCache, with.reminderSyncService, with.logStore,
                  with.sleeper, with.keychain, with.defaults, with.clock, with.debugLog)
        , signIn({with.velocourService, with.logStore, with.settingsWindow, with.clock})
        , sessionFetch(
              {with.velocourService, booking, with.sessionCache, with.scheduleCache, with.clock})
        , storePhases(
              {with.calendarSyncService, with.reminderSyncService, booking.moments(), with.clock})
        , bookNow({signIn, sessionFetch, booking, with.sessionCache, with.reminderSyncService,
                   with.conflictPicker, with.logStore, with.settingsWindow, with.clock})
        , bookMissed({signIn, sessionFetch, booking, with.sessionCache, with.reminderSyncService,
                      with.logStore, with.settingsWindow, with.sleeper, with.clock, with.random})
    {}
    SyncEngineParts(const SyncEngineParts &) = delete;
    SyncEngineParts &operator=(const SyncEngineParts &) = delete;

    SyncService::Parts forEngine()
    {
        return {.signIn = signIn,
                .sessionFetch = sessionFetch,
                .storePhases = storePhases,
                .bookNow = bookNow,
                .bookMissed = bookMissed};
    }

    BookingService booking;
    ClubSignIn signIn;
    SessionFetch sessionFetch;
    StorePhases storePhases;
    BookNowRun bookNow;
    BookMissedRun bookMissed;
};
