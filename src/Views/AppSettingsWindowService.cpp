/*
 * Keeps at most one settings window at a time. open() remembers the two stores, selects the tab,
 * then reuses the held window or builds one around a page from the injected factory. Closing it
 * runs windowDidClose(), which saves the configuration, clears the highlight and lets the
 * activation service reconsider its mode.
 */
#include "Views/AppSettingsWindowService.h"

#include "Stores/AppStore.h"
#include "Stores/BotConfigStore.h"
#include "Views/AppActivationService.h"
#include "Views/ServiceWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

AppSettingsWindowService::AppSettingsWindowService(AppActivationService &activation,
                                                   PageFactory makePage, QObject *parent)
    : QObject(parent)
    , m_activation(activation)
    , m_makePage(std::move(makePage))
{}

AppSettingsWindowService::~AppSettingsWindowService()
{
    // No parent is passed when the window is built, so it is deleted here; deleting null does
    // nothing.
    delete m_window.data();
}

void AppSettingsWindowService::open(AppStore &appState, BotConfigStore &botConfig, SettingsTab tab)
{
    m_appState = &appState;
    m_botConfig = &botConfig;
    appState.setSettingsSelectedTab(tab);
    if (m_window) {
        // A minimised window comes back instead of a second one being built.
        promoteAndShow(*m_window);
        return;
    }
    auto *window = new ServiceWindow(title, QSize(680, 500), QSize(500, 360));
    window->setPage(m_makePage(appState, botConfig));
    window->addActions(m_commands);
    const QPointer<ServiceWindow> guarded(window);
    connect(window, &ServiceWindow::closing, this, [this, guarded] { windowDidClose(guarded); });
    m_window = window;
    promoteAndShow(*window);
}

void AppSettingsWindowService::closeForQuit()
{
    if (!m_window || !m_window->isVisible())
        return;
    // Has to come before close(), because the save runs from the closing signal and would miss
    // text the field has not committed.
    if (QWidget *focused = m_window->focusWidget()) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(focused, &press);
    }
    m_window->close();
}

void AppSettingsWindowService::windowDidClose(const QPointer<ServiceWindow> &closing)
{
    if (m_botConfig)
        m_botConfig->save(true);
    if (m_appState)
        m_appState->setSettingsHighlight(std::nullopt);
    m_activation.returnToMenuBarIfNoWindows(closing, true);
    // Only the held window's close forgets it.
    if (closing && closing == m_window) {
        // Forgotten now but deleted later: the window is still emitting its closing signal, and an
        // open() before the deletion must build a new one.
        m_window = nullptr;
        closing->deleteLater();
    }
}

void AppSettingsWindowService::promoteAndShow(ServiceWindow &window)
{
    // The window is the timer's context, so the queued call is dropped if the window is destroyed
    // first.
    QTimer::singleShot(0, &window, [this, target = &window] {
        m_activation.promote();
        target->bringForward();
    });
}
