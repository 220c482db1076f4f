#pragma once

#include "Models/SettingsTab.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class AppStore;
class BotConfigStore;
class FocusedWheelFilter;
class QAction;
class QFrame;
class QToolButton;
class QVBoxLayout;
class SettingsFindBar;
class SettingsPageFactory;
class SettingsSidebarItem;
class SettingsViewModel;
class UserDefaults;

// The settings window's content: the sidebar with history and the nine pages, the find bar and
// the selected page, built anew on every change.
class SettingsView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int sidebarWidth = 160;

    // Ctrl with "+" is the app's Larger Text command, which the hosting window carries; a view
    // shown on its own is given the commands here.
    // `pages` makes the selected page; it outlives the view.
    SettingsView(AppStore &appState, BotConfigStore &botConfig, UserDefaults &defaults,
                 const SettingsPageFactory &pages, QList<QAction *> appCommands = {},
                 QWidget *parent = nullptr);
    ~SettingsView() override;

    // For the settings window service: hosts this view in place of the placeholder.
    static std::function<QWidget *(AppStore &, BotConfigStore &)>
    factory(UserDefaults &defaults, const SettingsPageFactory &pages,
            QList<QAction *> appCommands = {});

    SettingsViewModel &model() const { return *m_model; }
    SettingsFindBar *findBar() const { return m_findBar; }
    QWidget *page() const { return m_page; }
    QToolButton *backButton() const { return m_back; }
    QToolButton *forwardButton() const { return m_forward; }
    const QList<SettingsSidebarItem *> &sidebarItems() const { return m_items; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeSidebar();
    void addShortcuts();
    void showSelectedPage();
    void refreshHistory();
    void refreshFindBar();
    void refreshFont();
    void fitSidebar();
    void focusFind(bool focused);

    std::unique_ptr<SettingsViewModel> m_model;
    const SettingsPageFactory &m_pages;
    // While the window lives, a page's wheel scrolls the page over controls without focus.
    FocusedWheelFilter *m_wheelFilter;
    QWidget *m_sidebar = nullptr;
    QList<SettingsSidebarItem *> m_items;
    QToolButton *m_back = nullptr;
    QToolButton *m_forward = nullptr;
    SettingsFindBar *m_findBar = nullptr;
    QFrame *m_findDivider = nullptr;
    QVBoxLayout *m_pageArea = nullptr;
    QPointer<QWidget> m_page;
};
