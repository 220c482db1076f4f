#include "Views/Settings/SettingsPages.h"

#include "Views/Settings/Logs/LogsSettingsView.h"
#include "Views/Settings/SettingsPageFactory.h"

namespace SettingsPages {

void registerAll()
{
    SettingsPageFactory::registerPage(SettingsTab::logs, &LogsSettingsView::make);
}

} // namespace SettingsPages
