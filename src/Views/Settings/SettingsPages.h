#pragma once

#include "Views/Settings/Calendar/CalendarSettingsView.h"
#include "Views/Settings/General/GeneralSettingsView.h"
#include "Views/Settings/Reminders/RemindersSettingsView.h"

class CalendarSyncService;
class DocumentationWindowService;
class HTTPService;
class LogStore;
class ReminderSyncService;
class SessionCatalogCacheStore;
class SessionStore;
class SettingsPageFactory;
class UserDefaults;
class VelocourService;

// The one place where each settings page is described (tab, sidebar symbol, maker) and handed to
// the settings window, in sidebar order.
namespace SettingsPages {

// Where the Reminders page's session priorities come from.
struct PrioritiesSources
{
    VelocourService &velocour;
    SessionCatalogCacheStore &scheduleCache;
    SessionStore &sessionCache;
    const Clock &clock;
};

struct LogsSources
{
    LogStore &logStore;
    CalendarSyncService &calendar;
    ReminderSyncService &reminders;
    const Clock &clock;
};

// What the Help pages (What's New, Contact) work with.
struct HelpSources
{
    HTTPService &http;
    DocumentationWindowService &documentation;
    LogStore &logStore;
};

// What each page works with, handed in by the app entry.
struct Collaborators
{
    // Every page's text size, and all the booking and Upcoming pages use.
    UserDefaults &defaults;
    GeneralSettingsView::Services general;
    RemindersSettingsView::Services reminders;
    PrioritiesSources priorities;
    CalendarSettingsView::Services calendar;
    LogsSources logs;
    HelpSources help;
};

void registerAll(SettingsPageFactory &pages, const Collaborators &collaborators);

} // namespace SettingsPages
