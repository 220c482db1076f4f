#include "Views/Settings/SettingsPages.h"

#include "Views/Settings/Reminders/RemindersSettingsView.h"
#include "Views/Settings/SettingsPageFactory.h"

namespace SettingsPages {

void registerAll()
{
    SettingsPageFactory::registerPage(SettingsTab::reminders, &RemindersSettingsView::make);
}

} // namespace SettingsPages
