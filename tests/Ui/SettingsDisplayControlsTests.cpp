/*
 * Checks how single settings controls look and react: where the floating Cancel sits, how info
 * tips open, how captions align, how radio rows select and when the spinner turns. Each test
 * builds its own small window, waits until it is exposed or active, then sends events and reads
 * back geometry, pixels or state. Callbacks append to local lists or counters, so a missing or an
 * extra notification shows up. A small enum declared here supplies the cases for the templated
 * radio list.
 */
#include "Platform/RawValue.h"
#include "ViewModels/Shell/ShellFixture.h"
#include "Views/Palette.h"
#include "Views/Settings/Components/BusyIndicator.h"
#include "Views/Settings/Components/DirtyCancelOverlay.h"
#include "Views/Settings/Components/ExplanationRowView.h"
#include "Views/Settings/Components/InfoTip.h"
#include "Views/Settings/Components/RadiosView.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

enum class Pace
{
    slow,
    steady,
    fast
};

// Specialises the shared allCases template, which has to happen outside the unnamed namespace and
// before RadiosView<Pace> is instantiated. The order of this list is the order of the rows, so it
// must match the enum's.
template<>
QList<Pace> allCases<Pace>()
{
    return {Pace::slow, Pace::steady, Pace::fast};
}

namespace {

// Without a default label the compiler can warn when a case is added and not named here; the empty
// string is reached just for a value outside the enum.
QString paceName(Pace pace)
{
    switch (pace) {
    case Pace::slow:
        return QStringLiteral("Slow");
    case Pace::steady:
        return QStringLiteral("Steady");
    case Pace::fast:
        return QStringLiteral("Fast");
    }
    return {};
}

using SettingsDisplayControlsTest = ShellFixture;

// The inset checks add 1 because QRect's right and bottom are the last pixel inside: a rectangle
// at x 400 and 100 wide has right 499 but ends at 500.
TEST_F(SettingsDisplayControlsTest, CancelFloatsInTheCornerExactlyWhileDirty)
{
    QWidget page;
    page.resize(500, 300);
    int cancels = 0;
    auto *overlay = new DirtyCancelOverlay(page, [&cancels] { ++cancels; });
    auto *field = new QLineEdit(&page);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    EXPECT_FALSE(overlay->isVisible());

    overlay->setDirty(true);
    ASSERT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->geometry().right() + 1, 500 - DirtyCancelOverlay::trailingInset);
    EXPECT_EQ(overlay->geometry().bottom() + 1, 300 - DirtyCancelOverlay::bottomInset);
    // Resized while the overlay is showing, since it has to stay in the corner without another
    // setDirty call.
    page.resize(600, 400);
    EXPECT_EQ(overlay->geometry().bottom() + 1, 400 - DirtyCancelOverlay::bottomInset);

    field->setFocus();
    // Escape and Return typed into a field must not discard edits, so the count stays 0 until the
    // button itself is clicked.
    QTest::keyClick(field, Qt::Key_Escape);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(cancels, 0);
    QTest::mouseClick(overlay->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancels, 1);
    // Clearing the flag hides the overlay without running the callback, hence the count still at
    // 1.
    overlay->setDirty(false);
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(cancels, 1);
}

// A white panel over a red page makes transparency measurable: any red showing through lowers
// green below red, while an opaque panel gives pure white.
TEST_F(SettingsDisplayControlsTest, ReducedTransparencyPaintsThePanelOpaque)
{
    QWidget page;
    page.setAutoFillBackground(true);
    QPalette red = page.palette();
    red.setColor(QPalette::Window, Qt::red);
    page.setPalette(red);
    page.resize(400, 200);
    auto *overlay = new DirtyCancelOverlay(page, [] {});
    QPalette plain = overlay->palette();
    plain.setColor(QPalette::Window, Qt::white);
    overlay->setPalette(plain);
    overlay->setDirty(true);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // The overlay's geometry is in page coordinates, the same as those of the grabbed image, so
    // the point can be used for both grabs.
    const QPoint insidePanel = overlay->geometry().topLeft() + QPoint(overlay->width() / 2, 3);

    const QColor translucent = page.grab().toImage().pixelColor(insidePanel);
    EXPECT_NE(translucent, QColor(Qt::white));
    EXPECT_GT(translucent.red(), translucent.green());
    overlay->setReduceTransparency(true);
    EXPECT_EQ(page.grab().toImage().pixelColor(insidePanel), QColor(Qt::white));
}

// The text contains a tag on purpose. Qt may treat tooltips as rich text, so the tip has to escape
// it; parsing the tooltip as HTML must give back the exact string, tag included.
TEST_F(SettingsDisplayControlsTest, InfoTipShowsItsTextAsTooltipAndPopover)
{
    defaults.setInteger(QStringLiteral("appFontSizeOffset"), 8);
    const QString text = QStringLiteral(
        "Background sync fetches the schedule every few hours while the program runs. It never "
        "books anything by itself. <b>Tags</b> are shown as typed.");
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *field = new QLineEdit;
    auto *tip = new InfoTip(QStringLiteral("Background sync"), text, defaults);
    EXPECT_EQ(tip->accessibleName(), QStringLiteral("More info about Background sync"));
    column->addWidget(field);
    column->addWidget(tip);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTextDocument shown;
    shown.setHtml(tip->toolTip());
    EXPECT_EQ(shown.toPlainText(), text);
    EXPECT_EQ(tip->accessibleDescription(), text);
    EXPECT_FALSE(tip->isPresented());

    field->setFocus();
    // Reaches the tip by Tab and opens it by Return, proving it works without a mouse; the click
    // at the end covers the other route.
    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), tip);
    QTest::keyClick(tip, Qt::Key_Return);
    ASSERT_TRUE(tip->isPresented());
    QLabel *label = tip->popoverLabel();
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->font().pixelSize(), 20);
    EXPECT_EQ(label->width(), InfoTip::popoverTextWidth);
    // More than three line heights means the text really wrapped at the fixed width instead of
    // being cut off.
    EXPECT_GT(label->height(), 3 * QFontMetrics(label->font()).height());
    // The popover may be no wider than the text plus padding and frame on both sides, so long text
    // makes it taller, not wider.
    EXPECT_LE(tip->popover()->width(), InfoTip::popoverTextWidth + 2 * InfoTip::popoverPadding +
                                           2 * tip->popover()->frameWidth());

    QTest::keyClick(tip->popover(), Qt::Key_Escape);
    EXPECT_FALSE(tip->isPresented());
    QTest::mouseClick(tip, Qt::LeftButton);
    EXPECT_TRUE(tip->isPresented());
}

// Two different symbols are used because their widths could differ; the fixed symbol column is
// what keeps the captions at the same x.
TEST_F(SettingsDisplayControlsTest, ExplanationCaptionsLineUpAndFollowTheTextSize)
{
    defaults.setInteger(QStringLiteral("appFontSizeOffset"), 8);
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *narrow = new ExplanationRowView(QStringLiteral("info.circle"),
                                          Palette::color(Palette::NamedColor::blue),
                                          QStringLiteral("Short <i>caption</i>"), defaults);
    auto *wide = new ExplanationRowView(QStringLiteral("calendar.badge.plus"),
                                        Palette::color(Palette::NamedColor::green),
                                        QStringLiteral("A caption long enough to wrap under "
                                                       "itself beside the symbol column."),
                                        defaults);
    column->addWidget(narrow);
    column->addWidget(wide);
    // Narrow enough that the long caption has to wrap while the short one stays lower, which the
    // last height comparison relies on.
    window.resize(220, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(narrow->caption()->x(), wide->caption()->x());
    EXPECT_EQ(narrow->symbol()->width(), ExplanationRowView::symbolColumnWidth);
    EXPECT_EQ(narrow->caption()->font().pixelSize(), 18);
    EXPECT_EQ(narrow->caption()->textFormat(), Qt::PlainText);
    EXPECT_GT(wide->caption()->height(), narrow->caption()->height());
}

TEST_F(SettingsDisplayControlsTest, RadioRowsSelectOnAnyClickAndFollowTheValue)
{
    RadioRowsView rows(
        {QStringLiteral("1 day"), QStringLiteral("3 days"), QStringLiteral("7 days")});
    QList<int> chosen;
    QObject::connect(&rows, &RadioRowsView::selected,
                     [&chosen](int index) { chosen.append(index); });
    // Index 9 is out of range for three rows and must leave them all unchecked rather than fail or
    // pick the nearest.
    rows.setSelectedIndex(9);
    rows.resize(300, 100);
    rows.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rows));
    for (const QPushButton *row : rows.rows())
        EXPECT_FALSE(row->isChecked());

    QPushButton *second = rows.rows().at(1);
    // Clicks three pixels from the right edge, far from the text, to show that the whole row is
    // the target.
    QTest::mouseClick(second, Qt::LeftButton, {},
                      QPoint(second->width() - 3, second->height() / 2));
    QTest::mouseClick(second, Qt::LeftButton);
    // The second click hit a row already selected, yet it is reported again: two clicks on row 1
    // give {1, 1}.
    EXPECT_EQ(chosen, (QList<int>{1, 1}));
    EXPECT_TRUE(second->isChecked());
    // Samples the middle of the 14 pixel icon, where a selected row has its dot; the colour tells
    // enabled from disabled.
    const auto centre = [](const QPushButton *row) {
        return row->icon().pixmap(14, 14).toImage().pixelColor(7, 7);
    };
    EXPECT_EQ(centre(second), Palette::accent(rows));

    // Setting the value from code moves the check mark but must not emit selected; the final count
    // of 2 proves it, and also that the click on a disabled row was ignored.
    rows.setSelectedIndex(2);
    EXPECT_FALSE(second->isChecked());
    EXPECT_TRUE(rows.rows().at(2)->isChecked());
    rows.setEnabled(false);
    EXPECT_EQ(centre(rows.rows().at(2)), Palette::secondaryText(rows));
    QTest::mouseClick(rows.rows().at(0), Qt::LeftButton);
    EXPECT_EQ(rows.selectedIndex(), 2);
    EXPECT_EQ(chosen.size(), 2);

    RadioRowsView empty({});
    EXPECT_TRUE(empty.rows().isEmpty());
}

TEST_F(SettingsDisplayControlsTest, RadiosListEveryCaseInDeclarationOrder)
{
    // Context object for the callback. Declared before the radios, so it outlives them.
    QObject owner;
    RadiosView<Pace> radios(QStringLiteral("Pace"), Pace::fast, paceName);
    QList<Pace> picked;
    radios.onSelected(&owner, [&picked](Pace pace) { picked.append(pace); });
    // The rows are indexed next, so a wrong count has to end the test here.
    ASSERT_EQ(radios.rows().size(), 3);
    EXPECT_EQ(radios.rows().at(0)->text(), QStringLiteral("Slow"));
    EXPECT_EQ(radios.rows().at(2)->text(), QStringLiteral("Fast"));
    EXPECT_EQ(radios.accessibleName(), QStringLiteral("Pace"));
    EXPECT_EQ(radios.selection(), Pace::fast);
    radios.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&radios));
    QTest::mouseClick(radios.rows().at(1), Qt::LeftButton);
    EXPECT_EQ(picked, QList<Pace>{Pace::steady});
    EXPECT_EQ(radios.selection(), Pace::steady);
}

TEST_F(SettingsDisplayControlsTest, BusyIndicatorTurnsOnlyWhileShown)
{
    QWidget window;
    auto *spinner = new BusyIndicator(&window);
    EXPECT_EQ(spinner->size(), QSize(16, 16));
    EXPECT_FALSE(spinner->isSpinning());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(spinner->isSpinning());
    const int before = spinner->angle();
    // Waits by running the event loop, which the animation needs to advance; a plain sleep would
    // leave the angle unchanged.
    EXPECT_TRUE(QTest::qWaitFor([&] { return spinner->angle() != before; }));
    spinner->hide();
    EXPECT_FALSE(spinner->isSpinning());
}

} // namespace
