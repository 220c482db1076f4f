#pragma once

#include "Models/SettingsTab.h"

#include <QString>

#include <functional>

class AppStore;
class BotConfigStore;
class QWidget;

// One page of the settings window: its tab (the sidebar title), its sidebar symbol, and the maker
// that builds the page anew each time it is selected.
struct SettingsPageDescriptor
{
    using Maker = std::function<QWidget *(AppStore &, BotConfigStore &)>;

    SettingsTab tab;
    QString icon;
    Maker maker;
    // The sidebar draws a divider above it.
    bool startsGroup = false;
};
