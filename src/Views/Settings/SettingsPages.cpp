#include "Views/Settings/SettingsPages.h"

#include "Platform/UserDefaults.h"
#include "Services/EventStore/CalendarFolderSyncs.h"
#include "Services/Network/Endpoints.h"
#include "ViewModels/Logs/LogsSettingsViewModel.h"
#include "ViewModels/Reminders/SessionPrioritiesViewModel.h"
#include "ViewModels/Settings/ReleaseNotesSettingsViewModel.h"
#include "Views/Settings/Booking/BookMissedSettingsView.h"
#include "Views/Settings/Booking/BookNowSettingsView.h"
#include "Views/Settings/Calendar/CalendarSettingsView.h"
#include "Views/Settings/General/GeneralSettingsView.h"
#include "Views/Settings/Help/ContactSettingsView.h"
#include "Views/Settings/Help/ReleaseNotesSettingsView.h"
#include "Views/Settings/Help/UpcomingFeaturesSettingsView.h"
#include "Views/Settings/Logs/LogsSettingsView.h"
#include "Views/Settings/Reminders/RemindersSettingsView.h"
#include "Views/Settings/SettingsPageFactory.h"

#include <QDesktopServices>
#include <QUrl>

#include <memory>

namespace SettingsPages {

namespace {

GeneralSettingsView::Services generalServices(const Collaborators &c)
{
    return {c.defaults,      c.loginItems,    c.calendarFolder.reminders(),
            c.logStore,      c.clock,         c.korvel,
            c.notifications, c.confirmations, c.debugLog,
            c.fileReveal,    c.tasks,         c.homePath};
}

RemindersSettingsView::Services remindersServices(const Collaborators &c)
{
    return {
        c.confirmations, c.eventStoreAccess, c.sleeper, c.calendarFolder.reminders(), c.logStore,
        c.clock,         c.defaults,         c.tasks,   c.calendarFolder.rootPath()};
}

CalendarSettingsView::Services calendarServices(const Collaborators &c)
{
    return {c.calendarFolder.calendar(),
            c.logStore,
            c.clock,
            c.sleeper,
            c.eventStoreAccess,
            c.calendarFolder.rootPath(),
            c.confirmations,
            c.defaults,
            [](const QString &folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); }};
}

QWidget *makeLogsPage(const Collaborators &c, AppStore &appState, BotConfigStore &botConfig)
{
    auto model = std::make_shared<LogsSettingsViewModel>(c.logStore, c.calendarFolder.calendar(),
                                                         c.calendarFolder.reminders(), c.clock);
    return new LogsSettingsView(std::move(model), appState, botConfig, c.clock, c.defaults);
}

} // namespace

void registerAll(SettingsPageFactory &pages, const Collaborators &collaborators)
{
    const Collaborators c = collaborators;
    pages.registerPage(SettingsTab::general, [c](AppStore &appState, BotConfigStore &botConfig) {
        return new GeneralSettingsView(appState, botConfig, generalServices(c));
    });
    pages.registerPage(SettingsTab::reminders, [c](AppStore &appState, BotConfigStore &botConfig) {
        return new RemindersSettingsView(appState, botConfig, remindersServices(c),
                                         std::make_unique<SessionPrioritiesViewModel>(
                                             c.velocour, c.scheduleCache, c.sessionCache, c.clock));
    });
    pages.registerPage(SettingsTab::calendar, [c](AppStore &appState, BotConfigStore &botConfig) {
        return new CalendarSettingsView(appState, botConfig, calendarServices(c));
    });
    pages.registerPage(SettingsTab::bookNow, [c](AppStore &appState, BotConfigStore &botConfig) {
        return new BookNowSettingsView(appState, botConfig, c.defaults);
    });
    pages.registerPage(SettingsTab::bookMissed, [c](AppStore &appState, BotConfigStore &botConfig) {
        return new BookMissedSettingsView(appState, botConfig, c.defaults);
    });
    pages.registerPage(SettingsTab::logs, [c](AppStore &appState, BotConfigStore &botConfig) {
        return makeLogsPage(c, appState, botConfig);
    });
    pages.registerPage(SettingsTab::whatsNew, [c](AppStore &appState, BotConfigStore &) {
        auto model = std::make_shared<ReleaseNotesSettingsViewModel>(
            ReleaseNotesSettingsViewModel::Setup{c.http, c.defaults, Endpoints::updateFeed()});
        model->start();
        return new ReleaseNotesSettingsView(appState, std::move(model), c.defaults);
    });
    pages.registerPage(SettingsTab::contact, [c](AppStore &appState, BotConfigStore &botConfig) {
        return new ContactSettingsView(
            appState, botConfig, c.defaults,
            ContactSettingsView::Actions::standard(c.documentation, c.defaults, c.logStore));
    });
    pages.registerPage(SettingsTab::upcoming, [c](AppStore &appState, BotConfigStore &) {
        return new UpcomingFeaturesSettingsView(appState, c.defaults);
    });
}

} // namespace SettingsPages
