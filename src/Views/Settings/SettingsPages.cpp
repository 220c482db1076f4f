#include "Views/Settings/SettingsPages.h"

#include "ViewModels/Settings/ReleaseNotesSettingsViewModel.h"
#include "Views/Settings/Help/ContactSettingsView.h"
#include "Views/Settings/Help/ReleaseNotesSettingsView.h"
#include "Views/Settings/Help/UpcomingFeaturesSettingsView.h"
#include "Views/Settings/SettingsPageFactory.h"

#include <memory>

namespace SettingsPages {

void registerAll()
{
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
