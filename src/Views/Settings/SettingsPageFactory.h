#pragma once

#include "Models/SettingsTab.h"

#include <QHash>

#include <functional>

class AppStore;
class BotConfigStore;
class QWidget;

// The settings window's pages: a maker for each tab, registered by the app's wiring, that builds
// the page anew each time it is selected. A tab without a maker shows an empty page.
class SettingsPageFactory
{
public:
    using Maker = std::function<QWidget *(AppStore &, BotConfigStore &)>;

    void registerPage(SettingsTab tab, Maker maker);
    QWidget *make(SettingsTab tab, AppStore &appState, BotConfigStore &botConfig) const;

private:
    QHash<SettingsTab, Maker> m_makers;
};
