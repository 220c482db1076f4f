#pragma once

#include "Models/SettingsTab.h"

#include <functional>

class AppStore;
class BotConfigStore;
class QWidget;

// Builds a settings page anew each time it is selected. Every page registers its maker at start;
// a page without one is empty.
namespace SettingsPageFactory {

using Maker = std::function<QWidget *(AppStore &, BotConfigStore &)>;

void registerPage(SettingsTab tab, Maker maker);
QWidget *make(SettingsTab tab, AppStore &appState, BotConfigStore &botConfig);

} // namespace SettingsPageFactory
