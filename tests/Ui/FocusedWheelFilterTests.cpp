/*
 * Checks that a mouse wheel over an unfocused control scrolls the settings page and leaves the
 * control's value alone, while a focused control takes the wheel itself. The same tests run over a
 * combo box, a time field, a spin box and a tab bar, each supplied as a WheelCase. SetUp puts the
 * control halfway down a page too tall for its window, and a wheel event is then sent straight to
 * it.
 */
#include "Views/Settings/Booking/PageForm.h"
#include "Views/Settings/Components/FocusedWheelFilter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// One control under test: name becomes part of the test's name, make returns a new widget that the
// page's layout takes over, and value gives a string that changes when the control's value does.
struct WheelCase
{
    const char *name;
    std::function<QWidget *()> make;
    std::function<QString(QWidget &)> value;
};

QWidget *menu()
{
    auto *made = new QComboBox;
    made->addItems(
        {QStringLiteral("Aug 1"), QStringLiteral("August 1, 2026"), QStringLiteral("8/1")});
    // The middle entry leaves room to move either way, so a wheel step that gets through must
    // change the value.
    made->setCurrentIndex(1);
    return made;
}

QWidget *timeField()
{
    return new QTimeEdit(QTime(9, 0));
}

QWidget *spinBox()
{
    auto *made = new QSpinBox;
    made->setValue(5);
    return made;
}

QWidget *tabBar()
{
    auto *made = new QTabBar;
    for (const char *club : {"Home Club", "Elmstead", "Quenbrook"})
        made->addTab(QString::fromUtf8(club));
    made->setCurrentIndex(1);
    // A tab bar takes focus by Tab alone by default, while the tests expect StrongFocus for every
    // control.
    made->setFocusPolicy(Qt::StrongFocus);
    return made;
}

class FocusedWheelTest : public ::testing::TestWithParam<WheelCase>
{
protected:
    // A page taller than its window, with the control in the middle of it.
    void SetUp() override
    {
        QVBoxLayout *column = PageForm::scrollingColumn(page, scroll);
        column->addSpacing(600);
        control = GetParam().make();
        column->addWidget(control);
        column->addSpacing(600);
        page.resize(400, 300);
        page.show();
        page.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
        scroll->ensureWidgetVisible(control);
        // Activating the window can give the control focus, and the tests must start without it.
        control->clearFocus();
    }

    void wheelDown()
    {
        const QPoint centre = control->rect().center();
        // An angle delta of -120 is one notch downwards; sendEvent delivers it before returning,
        // so the tests can read the result at once.
        QWheelEvent wheel(centre, control->mapToGlobal(QPointF(centre)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(control, &wheel);
    }

    // Owned here as the settings window owns it, and made before the page's controls polish.
    std::unique_ptr<FocusedWheelFilter> filter = std::make_unique<FocusedWheelFilter>();
    QWidget page;
    QScrollArea *scroll = nullptr;
    QWidget *control = nullptr;
};

TEST_P(FocusedWheelTest, WithoutFocusTheWheelScrollsThePageAndLeavesTheValue)
{
    // Qt's combo and spin boxes default to WheelFocus, where the wheel itself would give focus;
    // StrongFocus leaves clicks and Tab.
    EXPECT_EQ(control->focusPolicy(), Qt::StrongFocus);
    const QString before = GetParam().value(*control);
    const int scrolled = scroll->verticalScrollBar()->value();
    wheelDown();
    EXPECT_EQ(GetParam().value(*control), before);
    EXPECT_GT(scroll->verticalScrollBar()->value(), scrolled);
    EXPECT_FALSE(control->hasFocus());
}

TEST_P(FocusedWheelTest, WithKeyboardFocusTheWheelChangesTheValue)
{
    control->setFocus();
    const QString before = GetParam().value(*control);
    const int scrolled = scroll->verticalScrollBar()->value();
    wheelDown();
    EXPECT_NE(GetParam().value(*control), before);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), scrolled);
}

TEST_P(FocusedWheelTest, OnceItsOwnerIsGoneTheWheelReachesTheControlAgain)
{
    // With the filter destroyed, the unfocused control takes the wheel again and the page stays
    // put.
    filter.reset();
    const QString before = GetParam().value(*control);
    const int scrolled = scroll->verticalScrollBar()->value();
    wheelDown();
    EXPECT_NE(GetParam().value(*control), before);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), scrolled);
}

INSTANTIATE_TEST_SUITE_P(
    PageControls, FocusedWheelTest,
    ::testing::Values(
        WheelCase{"MenuPicker", menu,
                  [](QWidget &widget) { return static_cast<QComboBox &>(widget).currentText(); }},
        WheelCase{
            "TimeField", timeField,
            [](QWidget &widget) { return static_cast<QTimeEdit &>(widget).time().toString(); }},
        WheelCase{"SpinBox", spinBox,
                  [](QWidget &widget) { return static_cast<QSpinBox &>(widget).text(); }},
        WheelCase{"TabBar", tabBar,
                  [](QWidget &widget) {
                      return QString::number(static_cast<QTabBar &>(widget).currentIndex());
                  }}),
    [](const ::testing::TestParamInfo<WheelCase> &param) { return std::string(param.param.name); });

} // namespace
