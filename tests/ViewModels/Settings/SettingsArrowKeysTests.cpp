/*
 * Checks which action a key press triggers in the settings window. Each case bundles the key, the
 * modifiers, whether the settings window has the event and whether a text editor has the focus,
 * and passes them to SettingsArrowKeys::action. Action::pass means the key is left for others to
 * handle.
 */
#include "ViewModels/Settings/SettingsArrowKeys.h"

#include <gtest/gtest.h>

namespace {

using Action = SettingsArrowAction;

struct KeyCase
{
    const char *name;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool inSettingsWindow;
    bool textEditorFocused;
    Action expected;
};

class SettingsArrowKeysTest : public ::testing::TestWithParam<KeyCase>
{};

TEST_P(SettingsArrowKeysTest, OnlyCtrlAloneDrivesTheSettingsWindow)
{
    const KeyCase &c = GetParam();
    EXPECT_EQ(
        SettingsArrowKeys::action({c.key, c.modifiers, c.inSettingsWindow, c.textEditorFocused}),
        c.expected);
}

constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;

// The first four cases map the arrows; the rest mostly change one condition of Ctrl+Left. The
// keypad flag is ignored, while Alt, Shift or Meta beside Ctrl makes it pass. A focused text
// editor also keeps Ctrl+Left, which moves its caret.
INSTANTIATE_TEST_SUITE_P(
    Keys, SettingsArrowKeysTest,
    ::testing::Values(
        KeyCase{"CtrlLeftIsBack", Qt::Key_Left, ctrl, true, false, Action::back},
        KeyCase{"CtrlRightIsForward", Qt::Key_Right, ctrl, true, false, Action::forward},
        KeyCase{"CtrlDownIsNext", Qt::Key_Down, ctrl, true, false, Action::next},
        KeyCase{"CtrlUpIsPrevious", Qt::Key_Up, ctrl, true, false, Action::previous},
        KeyCase{"KeypadArrowCounts", Qt::Key_Left, ctrl | Qt::KeypadModifier, true, false,
                Action::back},
        KeyCase{"CtrlAltPasses", Qt::Key_Left, ctrl | Qt::AltModifier, true, false, Action::pass},
        KeyCase{"CtrlShiftPasses", Qt::Key_Left, ctrl | Qt::ShiftModifier, true, false,
                Action::pass},
        KeyCase{"CtrlMetaPasses", Qt::Key_Left, ctrl | Qt::MetaModifier, true, false, Action::pass},
        KeyCase{"PlainArrowPasses", Qt::Key_Left, Qt::NoModifier, true, false, Action::pass},
        KeyCase{"OtherWindowPasses", Qt::Key_Left, ctrl, false, false, Action::pass},
        KeyCase{"TextEditorKeepsCaretMoves", Qt::Key_Left, ctrl, true, true, Action::pass},
        KeyCase{"OtherKeyPasses", Qt::Key_A, ctrl, true, false, Action::pass}),
    [](const auto &testInfo) { return std::string(testInfo.param.name); });

} // namespace
