/*
 * Turns a key press into a settings window action: one test rules out presses that do not belong
 * here, then a switch on the key picks the action.
 */
#include "ViewModels/Settings/SettingsArrowKeys.h"

namespace SettingsArrowKeys {

SettingsArrowAction action(const KeyPress &press)
{
    // Ctrl+Left sent as Ctrl plus keypad becomes plain Ctrl and matches; Ctrl+Shift+Left keeps
    // Shift and passes.
    const Qt::KeyboardModifiers significant = press.modifiers & ~Qt::KeypadModifier;
    if (significant != Qt::ControlModifier || !press.inSettingsWindow || press.textEditorFocused)
        return SettingsArrowAction::pass;
    switch (press.key) {
    case Qt::Key_Left:
        return SettingsArrowAction::back;
    case Qt::Key_Right:
        return SettingsArrowAction::forward;
    case Qt::Key_Down:
        return SettingsArrowAction::next;
    case Qt::Key_Up:
        return SettingsArrowAction::previous;
    default:
        return SettingsArrowAction::pass;
    }
}

} // namespace SettingsArrowKeys
