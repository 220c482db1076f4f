#include "Views/Settings/SettingsPageFactory.h"

#include <QWidget>

void SettingsPageFactory::registerPage(SettingsTab tab, Maker maker)
{
    m_makers.insert(tab, std::move(maker));
}

QWidget *SettingsPageFactory::make(SettingsTab tab, AppStore &appState,
                                   BotConfigStore &botConfig) const
{
    const auto found = m_makers.constFind(tab);
    if (found != m_makers.cend() && *found)
        return (*found)(appState, botConfig);
    return new QWidget;
}
