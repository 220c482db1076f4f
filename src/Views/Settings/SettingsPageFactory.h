#pragma once

#include "Views/Settings/SettingsPageDescriptor.h"

#include <QList>

// The settings window's pages in sidebar order, registered by the app's wiring. A tab without a
// maker shows an empty page.
class SettingsPageFactory
{
public:
    using Maker = SettingsPageDescriptor::Maker;

    // A page of a tab already registered takes its place; any other goes last.
    void registerPage(SettingsPageDescriptor page);
    const QList<SettingsPageDescriptor> &pages() const { return m_pages; }
    QList<SettingsTab> tabs() const;
    QWidget *make(const SettingsTab &tab, AppStore &appState, BotConfigStore &botConfig) const;

private:
    QList<SettingsPageDescriptor> m_pages;
};
