/*
 * Keeps one page description per tab, in order of first registration, and builds page widgets from
 * them on request.
 */
#include "Views/Settings/SettingsPageFactory.h"

#include <QWidget>

#include <algorithm>

void SettingsPageFactory::registerPage(SettingsPageDescriptor page)
{
    const auto found = std::ranges::find(m_pages, page.tab, &SettingsPageDescriptor::tab);
    // Replacing in place keeps the sidebar order: registering A, B and then A again leaves A
    // first.
    if (found != m_pages.end())
        *found = std::move(page);
    else
        m_pages.append(std::move(page));
}

QList<SettingsTab> SettingsPageFactory::tabs() const
{
    QList<SettingsTab> tabs;
    for (const SettingsPageDescriptor &page : m_pages)
        tabs.append(page.tab);
    return tabs;
}

QWidget *SettingsPageFactory::make(const SettingsTab &tab, AppStore &appState,
                                   BotConfigStore &botConfig) const
{
    const auto found = std::ranges::find(m_pages, tab, &SettingsPageDescriptor::tab);
    if (found != m_pages.end() && found->maker)
        return found->maker(appState, botConfig);
    // An unknown tab or an empty maker still gives a widget, so callers need no null check for
    // these cases. It has no parent, so the caller takes ownership.
    return new QWidget;
}
