#pragma once

#include "Views/AppSettingsWindowService.h"
#include "Views/DocumentationWindowService.h"
#include "Views/Settings/SettingsPageFactory.h"

#include <QWidget>

class AppStore;
class QLabel;

// Stands in for a page that is not built yet: its title, large and centred.
class PlaceholderPage : public QWidget
{
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString &title, QWidget *parent = nullptr);

    // Follows the settings window's selected page.
    static PlaceholderPage *forSettings(AppStore &appState);
    static AppSettingsWindowService::PageFactory settingsFactory();
    static DocumentationWindowService::PageFactory documentationFactory();
    // Stands in for every page of the settings window, with the real titles, symbols and order.
    static SettingsPageFactory settingsPages();
    // The same, with one page built by the given maker.
    static SettingsPageFactory settingsPagesWith(const SettingsTab &tab,
                                                 SettingsPageFactory::Maker maker);

    QString title() const;
    void setTitle(const QString &title);

private:
    QLabel *m_title;
};
