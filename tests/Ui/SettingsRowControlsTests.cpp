/*
 * Drives settings rows with simulated mouse clicks and key presses and checks which control
 * reacted and how often. The row cases build their content through small helpers that store each
 * control in a Controls object, so the test can ask afterwards what a click on the label side did.
 * The toggle and stepper fixtures share one pattern: show() creates the row in a window, connects
 * its change signal to a counter or list and waits for activation, so it has to run before any
 * event is sent. The tests then compare the value with the recorded signals, because a change that
 * happened twice or was not announced would not show in the value alone.
 */
#include "ViewModels/Shell/ShellFixture.h"
#include "Views/Settings/Components/NumberStepperView.h"
#include "Views/Settings/Components/RowActivatingLabeledContent.h"
#include "Views/Settings/Components/TabAccessible.h"
#include "Views/Settings/Components/WholeRowToggleStyle.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// Counts the pop-ups it is asked to open instead of opening one.
class RecordingComboBox : public QComboBox
{
public:
    // The base method is not called, so no list window opens that could take the focus or the
    // mouse from the rest of the test.
    void showPopup() override { ++popups; }
    int popups = 0;
};

// Every control a row can hold, each recording what a label click did to it.
struct Controls
{
    QLineEdit *field = nullptr;
    RecordingComboBox *popUp = nullptr;
    QPushButton *button = nullptr;
    int clicks = 0;

    // Adds up focus (0 or 1), opened pop-ups and button clicks, so 0 means that nothing in this
    // set reacted. A control that was not created stays null and counts as 0.
    int touched() const
    {
        return (field && field->hasFocus() ? 1 : 0) + (popUp ? popUp->popups : 0) + clicks;
    }
};

enum class Outcome
{
    focusesField,
    opensPopUp,
    clicksButton,
    nothing
};

struct RowCase
{
    const char *name;
    // A function and not a ready widget: the table is initialised before main runs, while a
    // QWidget needs a living QApplication. Calling it also fills the Controls it is given.
    std::function<QWidget *(Controls &)> content;
    Outcome outcome;
    bool rowEnabled = true;
};

// Lays the widgets out from left to right in the order of the list and makes them children of the
// returned container through its layout. The container itself has no parent yet, so the caller has
// to place it.
QWidget *holding(std::initializer_list<QWidget *> widgets)
{
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    for (QWidget *widget : widgets)
        row->addWidget(widget);
    return content;
}

QLineEdit *field(Controls &controls, bool readOnly = false)
{
    controls.field = new QLineEdit;
    controls.field->setReadOnly(readOnly);
    return controls.field;
}

RecordingComboBox *popUp(Controls &controls, bool editable = false)
{
    controls.popUp = new RecordingComboBox;
    // An editable combo box owns an inner QLineEdit. The case that asks for one expects the pop-up
    // to open, so that inner field must not be taken for a field of the row.
    controls.popUp->setEditable(editable);
    controls.popUp->addItems({QStringLiteral("One"), QStringLiteral("Two")});
    return controls.popUp;
}

QPushButton *button(Controls &controls)
{
    controls.button = new QPushButton(QStringLiteral("Do"));
    // The lambda keeps a reference to the Controls object, which therefore has to stay in place
    // for as long as the button can be clicked.
    QObject::connect(controls.button, &QPushButton::clicked, [&controls] { ++controls.clicks; });
    return controls.button;
}

// Hides explicitly, which outlasts the later show() of the window; a child that is merely not
// shown yet would appear with its parent. Returning the same type lets the call wrap a helper
// inside the case table.
template<typename Widget>
Widget *hidden(Widget *widget)
{
    widget->setHidden(true);
    return widget;
}

// An explicitly disabled child stays disabled when its row is enabled, so the test's later
// setEnabled(true) on the row does not undo this.
template<typename Widget>
Widget *disabled(Widget *widget)
{
    widget->setEnabled(false);
    return widget;
}

// The cases fix a ranking by kind: an editable field first, then a pop-up, then a button. Position
// does not count, which is why the first two cases put the weaker candidate on the left.
const RowCase rowCases[] = {
    {"FieldBeatsPopUpWhateverTheOrder",
     [](Controls &c) {
         return holding({popUp(c), field(c)});
     },
     Outcome::focusesField},
    {"PopUpBeatsButton",
     [](Controls &c) {
         return holding({button(c), popUp(c)});
     },
     Outcome::opensPopUp},
    {"ButtonAlone", [](Controls &c) { return holding({button(c)}); }, Outcome::clicksButton},
    {"ReadOnlyFieldIsPassedOver",
     [](Controls &c) {
         return holding({field(c, true), button(c)});
     },
     Outcome::clicksButton},
    {"HiddenAndDisabledCandidatesAreSkipped",
     [](Controls &c) {
         // No third control is in the row, so any reaction at all means that a hidden or disabled
         // one was picked.
         return holding({hidden(field(c)), disabled(popUp(c))});
     },
     Outcome::nothing},
    {"ControlInsideAControlIsNeverFound", [](Controls &c) { return holding({popUp(c, true)}); },
     Outcome::opensPopUp},
    {"ToolButtonsAreNoRowControl", [](Controls &) { return holding({new QToolButton}); },
     Outcome::nothing},
    {"PlainTextDoesNothing", [](Controls &) { return new QLabel(QStringLiteral("Read only")); },
     Outcome::nothing},
    {"DisabledRowIgnoresItsLabel",
     [](Controls &c) {
         return holding({field(c), button(c)});
     },
     Outcome::nothing, false},
};

class RowActivationTest : public ShellFixture, public ::testing::WithParamInterface<RowCase>
{};

TEST_P(RowActivationTest, LabelClickActsOnOneControlOfItsOwnRow)
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    Controls mine;
    // Calling content() here fills mine, so the pointers used in the checks below are set before
    // the window is shown.
    auto *row = new RowActivatingLabeledContent(QStringLiteral("Setting"), GetParam().content(mine),
                                                defaults);
    row->setEnabled(GetParam().rowEnabled);
    column->addWidget(row);
    // A row below holds one control of every kind: a label click above never reaches it.
    Controls elsewhere;
    column->addWidget(new RowActivatingLabeledContent(
        QStringLiteral("Other"), holding({field(elsewhere), popUp(elsewhere), button(elsewhere)}),
        defaults));
    window.resize(480, 160);
    window.setFocusPolicy(Qt::StrongFocus);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Activating a window can give the focus to its first tab stop, which may be the very field
    // under test. Moving it to the window first means that focus found on the field later came
    // from the click.
    window.setFocus();

    // Aims 4 pixels inside the right end of the label side at half its height: on a side 200 wide,
    // x is 196. The far end of the area has to respond too, not only its middle.
    QTest::mouseClick(row->labelSide(), Qt::LeftButton, {},
                      QPoint(row->labelSide()->width() - 4, row->labelSide()->height() / 2));

    // These three checks run for every case, so an extra reaction fails just like a missing one.
    // In the pop-up check the expected bool compares as 0 or 1, so a pop-up opened twice fails.
    EXPECT_EQ(mine.field && mine.field->hasFocus(), GetParam().outcome == Outcome::focusesField);
    EXPECT_EQ(mine.popUp ? mine.popUp->popups : 0, GetParam().outcome == Outcome::opensPopUp);
    EXPECT_EQ(mine.clicks, GetParam().outcome == Outcome::clicksButton ? 1 : 0);
    EXPECT_EQ(elsewhere.touched(), 0);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, RowActivationTest, ::testing::ValuesIn(rowCases),
                         [](const auto &testInfo) { return std::string(testInfo.param.name); });

// Screen readers and the accessibility tree name an unnamed field by its row's label; a field
// with its own name and a plain container keep theirs.
TEST_F(ShellFixture, RowNamesItsUnnamedFieldForAccessibility)
{
    auto *unnamed = new QLineEdit;
    auto *named = new QLineEdit;
    named->setAccessibleName(QStringLiteral("DUPR ID"));
    auto *container = new QWidget;
    // No window is shown and no event loop runs in this test, so the name has to be in place as
    // soon as the row is constructed.
    const RowActivatingLabeledContent first(QStringLiteral("Email"), unnamed, defaults);
    const RowActivatingLabeledContent second(QStringLiteral("Look Up"), named, defaults);
    const RowActivatingLabeledContent third(QStringLiteral("Ratings"), container, defaults);

    EXPECT_EQ(unnamed->accessibleName(), QStringLiteral("Email"));
    EXPECT_EQ(named->accessibleName(), QStringLiteral("DUPR ID"));
    EXPECT_TRUE(container->accessibleName().isEmpty());
}

// A window with one toggle row, initially off, above a line edit that gives the Tab test a place
// to start from. flips counts the toggled signals.
class ToggleRowTest : public ShellFixture
{
protected:
    WholeRowToggleStyle &show()
    {
        toggle = new WholeRowToggleStyle(QStringLiteral("Sync on launch"), defaults,
                                         QStringLiteral("Fetches sessions at start-up."));
        QObject::connect(toggle, &WholeRowToggleStyle::toggled, [this](bool) { ++flips; });
        auto *column = new QVBoxLayout(&window);
        column->addWidget(toggle);
        column->addWidget(new QLineEdit);
        window.resize(400, 100);
        window.show();
        // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
        // function that returns a reference.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return *toggle;
    }

    QWidget window;
    WholeRowToggleStyle *toggle = nullptr;
    int flips = 0;
};

TEST_F(ToggleRowTest, GapAndCheckBoxEachFlipOnce)
{
    WholeRowToggleStyle &row = show();
    QWidget *side = row.labelSide();
    // Guarantees a gap beside the text: with a label of 100 the side is wider than 120, so a click
    // 5 pixels from the right end misses the text. Otherwise the next click might only test the
    // label again.
    ASSERT_GT(side->width(), row.label()->width() + 20);
    QTest::mouseClick(side, Qt::LeftButton, {}, QPoint(side->width() - 5, side->height() / 2));
    EXPECT_TRUE(row.isOn());
    EXPECT_EQ(flips, 1);
    QTest::mouseClick(row.label(), Qt::LeftButton);
    EXPECT_FALSE(row.isOn());
    QTest::mouseClick(row.checkBox(), Qt::LeftButton);
    EXPECT_TRUE(row.isOn());
    // Three clicks in three places turn the row on, off and on again, one signal each. A place
    // handled by both the row and the check box would flip twice.
    EXPECT_EQ(flips, 3);
}

// Two clicks that both got through would cancel out in isOn(), so it is the count of 0 that proves
// neither did.
TEST_F(ToggleRowTest, DisabledRowIgnoresItsLabel)
{
    WholeRowToggleStyle &row = show();
    row.setEnabled(false);
    QTest::mouseClick(row.labelSide(), Qt::LeftButton);
    QTest::mouseClick(row.label(), Qt::LeftButton);
    EXPECT_FALSE(row.isOn());
    EXPECT_EQ(flips, 0);
}

TEST_F(ToggleRowTest, TabReachesTheToggleAndEachReturnFlipsItOnce)
{
    WholeRowToggleStyle &row = show();
    row.setOn(true);
    // setOn() changes the state without a toggled signal, so the count below holds key presses
    // only.
    EXPECT_EQ(flips, 0);
    // The line edit was added after the toggle, so Tab wraps round from it to the start of the
    // row.
    window.findChild<QLineEdit *>()->setFocus();
    // Tab passes the info tip on the way to the check box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), row.checkBox());
    QTest::keyClick(row.checkBox(), Qt::Key_Return);
    EXPECT_FALSE(row.isOn());
    // The keypad key has its own key code and carries KeypadModifier, so a handler that accepts
    // only Return without modifiers would miss it.
    QTest::keyClick(row.checkBox(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(row.isOn());
    EXPECT_EQ(flips, 2);
}

TEST_F(ToggleRowTest, NoReturnLeavesTheControlItsOwnKeys)
{
    QWidget host;
    auto *plain = new QLabel(QStringLiteral("Chip"), &host);
    TabAccessible::installNoReturn(*plain);
    auto *chip = new QLabel(QStringLiteral("Chip"), &host);
    int runs = 0;
    TabAccessible::install(*chip, [&runs] { ++runs; });
    EXPECT_EQ(plain->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(chip->focusPolicy(), Qt::StrongFocus);
    // Ctrl+Return and Space must both pass by the action. Only the plain Return further down
    // raises runs from 0 to 1.
    QKeyEvent ctrlReturn(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
    QApplication::sendEvent(chip, &ctrlReturn);
    QTest::keyClick(chip, Qt::Key_Space);
    EXPECT_EQ(runs, 0);
    QTest::keyClick(chip, Qt::Key_Return);
    EXPECT_EQ(runs, 1);
}

// The number row, range 1…10, value 3: the field refuses what it cannot take and never clamps.
struct StepperCase
{
    const char *name;
    QString typed;
    bool pasted;
    // The text before Return, which shows what the field lets in at all, apart from what it later
    // accepts as a value.
    QString shownWhileTyping;
    QString shownAfterReturn;
    qint64 valueAfterReturn;
    // Number of valueChanged signals. It separates an accepted 3 from a refusal: "03" ends at
    // value 3 with one write, "12" ends at value 3 with none.
    int writes;
};

// Two stages are covered. Entry drops characters that are not digits, so "-5" becomes 5 and is
// taken, while "1,500" becomes 1500, is above 10 and falls back to 3. Return then refuses digits
// of other scripts, although they were let in, and a run of twenty nines, which does not fit into
// a qint64 and must not wrap round to a value in range.
const StepperCase stepperCases[] = {
    {"AboveRangeReverts", QStringLiteral("12"), false, QStringLiteral("12"), QStringLiteral("3"), 3,
     0},
    {"BelowRangeReverts", QStringLiteral("0"), false, QStringLiteral("0"), QStringLiteral("3"), 3,
     0},
    {"EmptyReverts", QString(), false, QString(), QStringLiteral("3"), 3, 0},
    {"InRangeIsTaken", QStringLiteral("7"), false, QStringLiteral("7"), QStringLiteral("7"), 7, 1},
    {"LeadingZerosAreRead", QStringLiteral("007"), false, QStringLiteral("007"),
     QStringLiteral("7"), 7, 1},
    {"SameValueKeepsTheTyping", QStringLiteral("03"), false, QStringLiteral("03"),
     QStringLiteral("03"), 3, 1},
    {"MinusSignIsDropped", QStringLiteral("-5"), false, QStringLiteral("5"), QStringLiteral("5"), 5,
     1},
    {"PastedThousandsKeepOnlyDigits", QStringLiteral("1,500"), true, QStringLiteral("1500"),
     QStringLiteral("3"), 3, 0},
    {"ArabicIndicDigitStaysButIsRefused", QStringLiteral("\u0665"), false, QStringLiteral("\u0665"),
     QStringLiteral("3"), 3, 0},
    {"FullWidthDigitStaysButIsRefused", QStringLiteral("\uff15"), false, QStringLiteral("\uff15"),
     QStringLiteral("3"), 3, 0},
    {"BeyondSixtyFourBitsReverts", QStringLiteral("99999999999999999999"), true,
     QStringLiteral("99999999999999999999"), QStringLiteral("3"), 3, 0},
};

class NumberStepperTest : public ShellFixture
{
protected:
    NumberStepperView &show()
    {
        stepper = new NumberStepperView(QStringLiteral("Max syncs on launch per hour"),
                                        QStringLiteral("At most this many an hour."), 3, {1, 10},
                                        defaults);
        QObject::connect(stepper, &NumberStepperView::valueChanged,
                         [this](qint64 value) { written.append(value); });
        auto *column = new QVBoxLayout(&window);
        column->addWidget(stepper);
        column->addWidget(new QPushButton(QStringLiteral("Elsewhere")));
        window.resize(400, 100);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return *stepper;
    }
    // Needs show() first. Clearing removes the 3 already in the field, so an empty text leaves it
    // empty. Pasting hands over the whole text at once and overwrites the clipboard; typing sends
    // one event per character.
    void type(const QString &text, bool pasted)
    {
        stepper->field()->setFocus();
        stepper->field()->clear();
        if (pasted) {
            QGuiApplication::clipboard()->setText(text);
            stepper->field()->paste();
        } else {
            // Key presses carrying the text, since the test library types ASCII only.
            for (const QChar character : text) {
                // The key code can be 0 because a line edit inserts the text carried by the event.
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
                QApplication::sendEvent(stepper->field(), &press);
            }
        }
    }

    QWidget window;
    NumberStepperView *stepper = nullptr;
    QList<qint64> written;
};

// Kept apart from its base so that the plain TEST_F tests can use the same fixture without a
// parameter.
class NumberStepperTableTest : public NumberStepperTest,
                               public ::testing::WithParamInterface<StepperCase>
{};

TEST_P(NumberStepperTableTest, ReturnTakesOnlyANumberWithinTheRange)
{
    const StepperCase &step = GetParam();
    NumberStepperView &view = show();
    type(step.typed, step.pasted);
    EXPECT_EQ(view.field()->text(), step.shownWhileTyping);
    QTest::keyClick(view.field(), Qt::Key_Return);
    EXPECT_EQ(view.field()->text(), step.shownAfterReturn);
    EXPECT_EQ(view.value(), step.valueAfterReturn);
    EXPECT_EQ(written.size(), step.writes);
}

INSTANTIATE_TEST_SUITE_P(Typing, NumberStepperTableTest, ::testing::ValuesIn(stepperCases),
                         [](const auto &testInfo) { return std::string(testInfo.param.name); });

TEST_F(NumberStepperTest, ArrowsMoveTheValueNotTheTypingAndStopAtTheBounds)
{
    NumberStepperView &view = show();
    type(QStringLiteral("5"), false);
    // The typed 5 was never committed, so the step starts from the value 3 and gives 4, not 6, and
    // the 4 replaces the typing.
    QTest::mouseClick(view.upButton(), Qt::LeftButton);
    EXPECT_EQ(view.value(), 4);
    EXPECT_EQ(view.field()->text(), QStringLiteral("4"));

    view.setValue(10);
    QTest::mouseClick(view.upButton(), Qt::LeftButton);
    EXPECT_EQ(view.value(), 10);
    view.setValue(1);
    QTest::mouseClick(view.downButton(), Qt::LeftButton);
    EXPECT_EQ(view.value(), 1);
    // Only the first arrow click is recorded. Neither the clicks at the bounds 10 and 1 nor the
    // two setValue() calls emit a change.
    EXPECT_EQ(written, QList<qint64>{4});
}

TEST_F(NumberStepperTest, OnlyReturnCommitsAndAChangeFromOutsideDropsTheTyping)
{
    NumberStepperView &view = show();
    type(QStringLiteral("8"), false);
    // Losing the focus neither commits nor discards: the value stays 3 while the field still shows
    // 8. The 6 set from code then replaces that pending text without a signal.
    window.findChild<QPushButton *>()->setFocus();
    EXPECT_EQ(view.value(), 3);
    EXPECT_EQ(view.field()->text(), QStringLiteral("8"));
    view.setValue(6);
    EXPECT_EQ(view.field()->text(), QStringLiteral("6"));
    EXPECT_TRUE(written.isEmpty());
}

TEST_F(NumberStepperTest, LabelClickFocusesTheFieldNotTheArrows)
{
    NumberStepperView &view = show();
    QTest::mouseClick(view.row()->label(), Qt::LeftButton);
    EXPECT_TRUE(view.field()->hasFocus());
    // An arrow hit by the label click would have moved the value to 4 or 2.
    EXPECT_EQ(view.value(), 3);
    EXPECT_TRUE(written.isEmpty());
}

} // namespace
