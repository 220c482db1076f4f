#pragma once

#include <QString>

class CalendarFolderSyncs;
class Clock;
class ConfirmationPreferenceStore;
class DebugLogService;
class DocumentationWindowService;
class EventStoreAccess;
class FileRevealService;
class HTTPService;
class KorvelDUPRService;
class LoginItemService;
class LogStore;
class NotificationCenter;
class OwnedTasks;
class SessionCatalogCacheStore;
class SessionStore;
class SettingsPageFactory;
class Sleeper;
class UserDefaults;
class VelocourService;

// The one place where each settings page hands its maker to the settings window.
namespace SettingsPages {

// What the pages work with, handed in by the app entry.
struct Collaborators
{
    UserDefaults &defaults;
    const Clock &clock;
    Sleeper &sleeper;
    EventStoreAccess &eventStoreAccess;
    CalendarFolderSyncs &calendarFolder;
    LogStore &logStore;
    ConfirmationPreferenceStore &confirmations;
    const LoginItemService &loginItems;
    KorvelDUPRService &korvel;
    VelocourService &velocour;
    SessionCatalogCacheStore &scheduleCache;
    SessionStore &sessionCache;
    NotificationCenter &notifications;
    DebugLogService &debugLog;
    FileRevealService &fileReveal;
    HTTPService &http;
    DocumentationWindowService &documentation;
    OwnedTasks &tasks;
    QString homePath;
};

void registerAll(SettingsPageFactory &pages, const Collaborators &collaborators);

} // namespace SettingsPages
