#pragma once

#include <Qt>

// What Ctrl with an arrow does in the settings window.
enum class SettingsArrowAction
{
    pass,
    back,
    forward,
    next,
    previous
};

namespace SettingsArrowKeys {

struct KeyPress
{
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    bool inSettingsWindow = false;
    bool textEditorFocused = false;
};

// Only Ctrl alone counts; the keypad flag that arrows carry is ignored. An arrow that gets this
// far is swallowed even when its action does nothing.
SettingsArrowAction action(const KeyPress &press);

} // namespace SettingsArrowKeys
