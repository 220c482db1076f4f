/*
 * Filters key presses for the whole application and turns some of them into settings navigation.
 * eventFilter gathers the facts about a key press, SettingsArrowKeys decides on an action, and the
 * store carries it out. A key that yields an action is consumed; anything else goes on untouched.
 */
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

// Spin boxes count as editors because arrow keys move the cursor in their text too.
bool isTextEditor(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget) ||
           qobject_cast<const QPlainTextEdit *>(widget) ||
           qobject_cast<const QAbstractSpinBox *>(widget);
}

} // namespace

SettingsArrowKeyService::SettingsArrowKeyService(QWidget &view, AppStore &appState, Tabs tabs)
    : QObject(&view)
    , m_view(view)
    , m_appState(appState)
    , m_tabs(std::move(tabs))
{
    // The filter needs no explicit removal: Qt drops it when this object is destroyed along with
    // its parent view.
    if (qApp)
        qApp->installEventFilter(this);
}

bool SettingsArrowKeyService::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    // A key reaches several objects on its way; only its delivery to a widget counts.
    auto *target = qobject_cast<QWidget *>(watched);
    if (!target)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const QWidget *window = target->window();
    // Both the focused widget and the receiver are tested, so a key passed on from an editor to
    // its parent still counts as typed in the editor.
    const SettingsArrowAction action = SettingsArrowKeys::action({
        .key = key->key(),
        .modifiers = key->modifiers(),
        .inSettingsWindow = window && window == m_view.window(),
        .textEditorFocused = isTextEditor(QApplication::focusWidget()) || isTextEditor(target),
    });
    switch (action) {
    case SettingsArrowAction::pass:
        return false;
    case SettingsArrowAction::back:
        m_appState.settingsGoBack();
        break;
    case SettingsArrowAction::forward:
        m_appState.settingsGoForward();
        break;
    case SettingsArrowAction::next:
        // The tabs are asked for at each key press, so pages registered later are included.
        m_appState.settingsSelectAdjacent(1, m_tabs());
        break;
    case SettingsArrowAction::previous:
        m_appState.settingsSelectAdjacent(-1, m_tabs());
        break;
    }
    return true;
}
