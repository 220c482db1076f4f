#include "Views/Settings/SettingsPages.h"

#include "Platform/UserDefaults.h"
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

#include <memory>

namespace SettingsPages {

void registerAll()
{
    SettingsPageFactory::registerPage(SettingsTab::general, &GeneralSettingsView::make);
    SettingsPageFactory::registerPage(SettingsTab::reminders, &RemindersSettingsView::make);
    SettingsPageFactory::registerPage(
        SettingsTab::calendar, [](AppStore &appState, BotConfigStore &botConfig) {
            return new CalendarSettingsView(appState, botConfig,
                                            CalendarSettingsView::Services::shared());
        });
    SettingsPageFactory::registerPage(
        SettingsTab::bookNow, [](AppStore &appState, BotConfigStore &botConfig) {
            return new BookNowSettingsView(appState, botConfig, UserDefaults::standard());
        });
    SettingsPageFactory::registerPage(
        SettingsTab::bookMissed, [](AppStore &appState, BotConfigStore &botConfig) {
            return new BookMissedSettingsView(appState, botConfig, UserDefaults::standard());
        });
    SettingsPageFactory::registerPage(SettingsTab::logs, &LogsSettingsView::make);
    SettingsPageFactory::registerPage(
        SettingsTab::whatsNew, [](AppStore &appState, BotConfigStore &) {
            auto model = std::make_shared<ReleaseNotesSettingsViewModel>(
                ReleaseNotesSettingsViewModel::standard());
            model->start();
            return new ReleaseNotesSettingsView(appState, std::move(model));
        });
    SettingsPageFactory::registerPage(
        SettingsTab::contact, [](AppStore &appState, BotConfigStore &botConfig) {
            return new ContactSettingsView(appState, botConfig,
                                           ContactSettingsView::Actions::standard());
        });
    SettingsPageFactory::registerPage(SettingsTab::upcoming,
                                      [](AppStore &appState, BotConfigStore &) {
                                          return new UpcomingFeaturesSettingsView(appState);
                                      });
}

} // namespace SettingsPages
