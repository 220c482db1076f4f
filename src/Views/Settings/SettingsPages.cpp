#include "Views/Settings/SettingsPages.h"

#include "Platform/UserDefaults.h"
#include "Views/Settings/Booking/BookMissedSettingsView.h"
#include "Views/Settings/Booking/BookNowSettingsView.h"
#include "Views/Settings/Calendar/CalendarSettingsView.h"
#include "Views/Settings/Logs/LogsSettingsView.h"
#include "Views/Settings/Reminders/RemindersSettingsView.h"
#include "Views/Settings/SettingsPageFactory.h"

namespace SettingsPages {

void registerAll()
{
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
}

} // namespace SettingsPages
