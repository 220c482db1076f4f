#include "Views/Settings/SettingsPageFactory.h"

#include <QWidget>

#include <QHash>

namespace SettingsPageFactory {

namespace {

QHash<SettingsTab, Maker> &makers()
{
    static QHash<SettingsTab, Maker> registered;
    return registered;
}

} // namespace

void registerPage(SettingsTab tab, Maker maker)
{
    makers().insert(tab, std::move(maker));
}

QWidget *make(SettingsTab tab, AppStore &appState, BotConfigStore &botConfig)
{
    const auto found = makers().constFind(tab);
    if (found != makers().cend() && *found)
        return (*found)(appState, botConfig);
    return new QWidget;
}

} // namespace SettingsPageFactory
