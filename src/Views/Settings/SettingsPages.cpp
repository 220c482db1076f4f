#include "Views/Settings/SettingsPages.h"

#include "Views/Settings/SettingsPageFactory.h"

namespace SettingsPages {

void registerAll() {}

} // namespace SettingsPages
