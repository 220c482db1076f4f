/*
 * A default tab copies the general page's title.
 */
#include "Models/SettingsTab.h"

SettingsTab::SettingsTab()
    : SettingsTab(general)
{}

SettingsTab::SettingsTab(QString title)
    : m_title(std::move(title))
{}
