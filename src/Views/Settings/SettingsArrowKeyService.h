#pragma once

#include "Models/SettingsTab.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class AppStore;
class QWidget;

// One application-wide key filter: Ctrl with an arrow steps through the settings window's history
// and pages. The window is known by identity, so another window that happens to share its title
// (a message box titled "Ondrel") is never driven.
class SettingsArrowKeyService : public QObject
{
    Q_OBJECT
public:
    using Tabs = std::function<QList<SettingsTab>()>;

    // Once per process; later calls change nothing.
    static void install(AppStore &appState, Tabs tabs);
    static bool isInstalled();
    // The window that hosts the settings view and the state it shows; the filter drives no other.
    static void setSettingsWindow(QWidget *window, AppStore &appState);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit SettingsArrowKeyService(Tabs tabs);

    Tabs m_tabs;
};
