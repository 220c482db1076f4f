#include "Models/SettingsTab.h"

SettingsTab::SettingsTab(QString title)
    : m_title(std::move(title))
{}
