/*
 * Gives a widget keyboard focus and runs a stored action when plain Return or Enter is pressed on
 * it. The object is a child of the widget and filters its events: it claims the key at the
 * shortcut stage, then acts on the key press that follows.
 */
#include "Views/Settings/Components/TabAccessible.h"

#include <QKeyEvent>
#include <QWidget>

namespace {

bool isReturn(const QKeyEvent &key)
{
    // Enter on the numeric keypad carries KeypadModifier, so that flag is dropped before the
    // comparison. Shift+Return still does not match.
    const auto modifiers = key.modifiers() & ~Qt::KeypadModifier;
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
           modifiers == Qt::NoModifier;
}

} // namespace

TabAccessible *TabAccessible::install(QWidget &widget, std::function<void()> action)
{
    return new TabAccessible(widget, std::move(action));
}

void TabAccessible::installNoReturn(QWidget &widget)
{
    widget.setFocusPolicy(Qt::StrongFocus);
}

TabAccessible::TabAccessible(QWidget &widget, std::function<void()> action)
    : QObject(&widget)
    , m_action(std::move(action))
{
    installNoReturn(widget);
    widget.installEventFilter(this);
}

bool TabAccessible::eventFilter(QObject *watched, QEvent *event)
{
    // A window's Return shortcut would otherwise take the key before the widget sees it.
    if (event->type() == QEvent::ShortcutOverride && isReturn(*static_cast<QKeyEvent *>(event))) {
        // An accepted override makes Qt send the key as an ordinary KeyPress, which the next
        // branch handles.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress && isReturn(*static_cast<QKeyEvent *>(event))) {
        m_action();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
