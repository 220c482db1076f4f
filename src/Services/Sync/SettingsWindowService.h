#pragma once

#include "Models/SettingsTab.h"

class AppStore;
class BotConfigStore;

// Shows the settings window on a page.
class SettingsWindowService
{
public:
    virtual ~SettingsWindowService() = default;
    virtual void open(AppStore &appState, BotConfigStore &botConfig, SettingsTab tab) = 0;
};
