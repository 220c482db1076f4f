#include "Views/Settings/SettingsArrowKeyService.h"

#include "Stores/AppStore.h"
#include "ViewModels/Settings/SettingsArrowKeys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

SettingsArrowKeyService *installed = nullptr;

struct SettingsWindow
{
    QPointer<QWidget> window;
    QPointer<AppStore> appState;
};

SettingsWindow &settingsWindow()
{
    static SettingsWindow shown;
    return shown;
}

bool isTextEditor(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget) ||
           qobject_cast<const QPlainTextEdit *>(widget) ||
           qobject_cast<const QAbstractSpinBox *>(widget);
}

} // namespace

SettingsArrowKeyService::SettingsArrowKeyService(Tabs tabs)
    : QObject(qApp)
    , m_tabs(std::move(tabs))
{}

// The filter drives the state of the window that is shown, so it never holds a store that a
// closed window's owner has since dropped.
void SettingsArrowKeyService::install(AppStore &, Tabs tabs)
{
    if (installed || !qApp)
        return;
    installed = new SettingsArrowKeyService(std::move(tabs));
    qApp->installEventFilter(installed);
}

bool SettingsArrowKeyService::isInstalled()
{
    return installed != nullptr;
}

void SettingsArrowKeyService::setSettingsWindow(QWidget *window, AppStore &appState)
{
    settingsWindow() = {window, &appState};
}

bool SettingsArrowKeyService::eventFilter(QObject *watched, QEvent *event)
{
    AppStore *appState = settingsWindow().appState;
    if (event->type() != QEvent::KeyPress || !appState)
        return false;
    // A key reaches several objects on its way; only its delivery to a widget counts.
    auto *target = qobject_cast<QWidget *>(watched);
    if (!target)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const QWidget *window = target->window();
    const SettingsArrowAction action = SettingsArrowKeys::action({
        .key = key->key(),
        .modifiers = key->modifiers(),
        .inSettingsWindow = window && window == settingsWindow().window,
        .textEditorFocused = isTextEditor(QApplication::focusWidget()) || isTextEditor(target),
    });
    switch (action) {
    case SettingsArrowAction::pass:
        return false;
    case SettingsArrowAction::back:
        appState->settingsGoBack();
        break;
    case SettingsArrowAction::forward:
        appState->settingsGoForward();
        break;
    case SettingsArrowAction::next:
        appState->settingsSelectAdjacent(1, m_tabs());
        break;
    case SettingsArrowAction::previous:
        appState->settingsSelectAdjacent(-1, m_tabs());
        break;
    }
    return true;
}
