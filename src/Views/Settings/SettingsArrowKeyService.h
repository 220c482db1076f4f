#pragma once

#include "Models/SettingsTab.h"

#include <QList>
#include <QObject>

#include <functional>

class AppStore;
class QWidget;

// An application-wide key filter for one settings view: Ctrl with an arrow steps through the
// settings history and pages in the window that holds the view. The window is known by identity,
// so another window that happens to share its title (a message box titled "Ondrel") is never
// driven.
class SettingsArrowKeyService : public QObject
{
    Q_OBJECT
public:
    using Tabs = std::function<QList<SettingsTab>()>;

    // Filters the application's keys while `view`, its parent, lives.
    SettingsArrowKeyService(QWidget &view, AppStore &appState, Tabs tabs);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &m_view;
    AppStore &m_appState;
    Tabs m_tabs;
};
