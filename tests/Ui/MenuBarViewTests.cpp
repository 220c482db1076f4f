/*
 * Exercises the menu panel through real widgets. The fixture puts a view model on a recording
 * engine and a view on that model; a test changes the stores or sends input, then reads widget
 * state, recorded engine calls or grabbed pixels. Tests that read highlights or row pixels first
 * wait for the window to be exposed or active. Results that fade or ease in are polled with a time
 * limit, while state that must change at once is checked right after its trigger.
 */
#include "Ui/Animations.h"
#include "Ui/Screenshot.h"
#include "ViewModels/Shell/ShellFixture.h"

#include "ViewModels/BookingFlow/BookMissedPickerViewModel.h"
#include "ViewModels/MenuBarViewModel.h"
#include "ViewModels/TextSize.h"
#include "Views/BookingFlow/BookMissedPickerView.h"
#include "Views/MenuBarView.h"
#include "Views/MenuRowButton.h"
#include "Views/MenuToggleRow.h"
#include "Views/Settings/Components/BusyIndicator.h"
#include "Views/TintedSymbol.h"
#include "support/BookingSessions.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QWindow>

#include <functional>

namespace {

class MenuBarViewTest : public ShellFixture
{
protected:
    // This body runs after the members below are built, so the new default reaches only text
    // formatted later; the model gets its locale by name. The default is process-wide and stays
    // set after the test.
    MenuBarViewTest() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    // The label's whole text must match. Visibility is asked relative to the row, so a label
    // counts even when the panel itself is not on screen, and one hidden inside the row does not.
    bool rowShows(QWidget *row, const QString &text) const
    {
        for (QLabel *label : row->findChildren<QLabel *>()) {
            if (label->isVisibleTo(row) && label->text() == text)
                return true;
        }
        return false;
    }

    void capture(const QString &state)
    {
        Screenshot::capture(view, view.sizeHint(), QStringLiteral("panel-") + state);
    }

    // Members are built in this order and destroyed in reverse: the view goes before the model it
    // shows, and the model before the engine it was given.
    RecordingMenuBarEngine engine;
    MenuBarViewModel model{appState,
                           config,
                           updater,
                           defaults,
                           engine,
                           clock,
                           {QStringLiteral("en_US"), QStringLiteral("UTC")}};
    MenuBarView view{model, defaults, clock};
};

// One panel state to render. The row is given as a function because the cases are created before
// any view exists.
struct ScreenCase
{
    const char *name;
    std::function<void(AppStore &, FakeUpdaterStatus &)> arrange;
    std::function<QWidget *(MenuBarView &)> row;
    QString rowText;
};

// The fixture already brings in the test base class, so only the parameter interface is added;
// TestWithParam would bring that base in a second time.
class PanelScreenshotTest : public MenuBarViewTest, public ::testing::WithParamInterface<ScreenCase>
{};

TEST_P(PanelScreenshotTest, RendersTheState)
{
    // The view already exists when the state is arranged, so finding the text in the row also
    // proves that a change in the stores reaches it.
    GetParam().arrange(appState, updater);
    capture(QString::fromUtf8(GetParam().name));
    EXPECT_EQ(view.width(), MenuBarView::menuWidth);
    EXPECT_TRUE(rowShows(GetParam().row(view), GetParam().rowText));
}

INSTANTIATE_TEST_SUITE_P(
    Panel, PanelScreenshotTest,
    ::testing::Values(ScreenCase{"idle", [](AppStore &, FakeUpdaterStatus &) {},
                                 [](MenuBarView &v) -> QWidget * { return v.syncRow(); },
                                 QStringLiteral("Never synced")},
                      ScreenCase{"syncing",
                                 [](AppStore &s, FakeUpdaterStatus &) {
                                     s.setIsSyncing(true);
                                     s.setSyncProgress(0.45);
                                     s.setSyncPhaseLabel(QStringLiteral("Updating Calendar…"));
                                 },
                                 [](MenuBarView &v) -> QWidget * { return v.syncRow(); },
                                 QStringLiteral("Updating Calendar…")},
                      ScreenCase{"countdown",
                                 [](AppStore &s, FakeUpdaterStatus &) {
                                     s.recordBookNowRan();
                                     s.setIsBooking(true);
                                     s.setBookNowCountdown(QStringLiteral("Booking in 4:59"));
                                 },
                                 [](MenuBarView &v) -> QWidget * { return v.bookNowRow(); },
                                 QStringLiteral("Booking in 4:59")},
                      ScreenCase{"bookmissed-running",
                                 [](AppStore &s, FakeUpdaterStatus &) {
                                     s.setHasMissedSessions(true);
                                     s.setIsBookingMissed(true);
                                 },
                                 [](MenuBarView &v) -> QWidget * { return v.bookMissedRow(); },
                                 QStringLiteral("Booking…")},
                      ScreenCase{"update-available",
                                 [](AppStore &s, FakeUpdaterStatus &u) {
                                     s.recordSync();
                                     s.setMissedSessionsNextETA(
                                         QStringLiteral("Next opens Tue 7:00 AM"));
                                     u.setAvailable(true);
                                 },
                                 [](MenuBarView &v) -> QWidget * { return v.updateRow(); },
                                 QStringLiteral("Update Available…")}),
    [](const ::testing::TestParamInfo<ScreenCase> &param) {
        // A test name may not hold a hyphen, so "update-available" becomes "updateavailable" here,
        // while the screenshot keeps the name as written.
        QString name = QString::fromUtf8(param.param.name);
        return name.remove(QLatin1Char('-')).toStdString();
    });

TEST_F(MenuBarViewTest, ThePickerFaceTakesThePanelAndCancelBringsTheMenuBack)
{
    using namespace BookingSessions;
    appState.setHasMissedSessions(true);
    // The two sessions overlap: the first runs to 19:30 and the second starts at 19:00.
    ConflictCandidate first = candidate("A", hour(18), hour(19, 30), 0);
    first.session.name = QStringLiteral("Pickleball Open Play : 3.0-3.5 DUPR");
    ConflictCandidate second = candidate("B", hour(19), hour(20), 1);
    second.session.name = QStringLiteral("Drills & Skills");
    engine.missed.candidates = {first, second};
    view.show();
    QTest::mouseClick(view.bookMissedRow(), Qt::LeftButton);
    // Lets the event loop turn, so that work the click left queued is done before the picker is
    // read. The cancel below needs the same.
    QTest::qWait(0);
    ASSERT_NE(view.picker(), nullptr);
    Screenshot::capture(view, QSize(BookMissedPickerView::width, 420),
                        QStringLiteral("panel-picker"));
    // The qualified call is needed because the picker's own width constant hides the QWidget
    // method of that name.
    EXPECT_EQ(view.picker()->QWidget::width(), BookMissedPickerView::width);
    EXPECT_FALSE(view.syncRow()->isVisibleTo(&view));

    model.picker()->cancel();
    QTest::qWait(0);
    EXPECT_TRUE(view.syncRow()->isVisibleTo(&view));
}

// One face replaces the other without the panel's window ever leaving the screen: a popup taken
// off it, even for a moment, is closed for good.
TEST_F(MenuBarViewTest, TheFacesSwapWithoutThePanelLeavingTheScreen)
{
    using namespace BookingSessions;
    appState.setHasMissedSessions(true);
    engine.missed.candidates = {candidate("A", hour(18), hour(19, 30), 0)};
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The spy starts after the first exposure: the native window exists by then, and its first
    // appearance is not counted. Each change of visibility emits once, so even a hide followed at
    // once by a show would leave two entries.
    QSignalSpy shown(view.windowHandle(), &QWindow::visibleChanged);
    QTest::mouseClick(view.bookMissedRow(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return view.picker() != nullptr; }, 2000));
    EXPECT_TRUE(view.picker()->isVisible());
    model.picker()->cancel();
    ASSERT_TRUE(QTest::qWaitFor([this] { return view.syncRow()->isVisible(); }, 2000));
    EXPECT_TRUE(shown.isEmpty()) << "the panel's window was hidden " << shown.size() << " times";
    EXPECT_TRUE(view.isVisible());
}

// The bar fades in and out while the column opens and closes around it, and it eases to each
// value; the value and the visibility are right at once, only their showing takes time.
TEST_F(MenuBarViewTest, ProgressShowsOnlyWhileSyncingAndEasesToEachValue)
{
    view.show();
    // The fade and the opening height sit on the bar's parent, not on the bar, so both are read
    // from there.
    QWidget *holder = view.progressBar()->parentWidget();
    EXPECT_FALSE(view.progressBar()->isVisibleTo(&view));
    appState.setIsSyncing(true);
    appState.setSyncProgress(0.45);
    EXPECT_TRUE(view.progressBar()->isVisibleTo(&view));
    // No event has been processed since the progress was set, so the animation is still at its
    // start although the target is already 0.45.
    EXPECT_EQ(view.progressBar()->value(), 0);
    const auto *fade = static_cast<QGraphicsOpacityEffect *>(holder->graphicsEffect());
    EXPECT_EQ(fade->opacity(), 0);
    finishAnimations(view);
    // The bar counts in thousandths: progress 0.45 ends at 450, and 0.8 below at 800.
    EXPECT_EQ(view.progressBar()->value(), 450);
    EXPECT_EQ(fade->opacity(), 1);
    // The column is fully open once its height limit has grown to the holder's own size hint.
    EXPECT_EQ(holder->maximumHeight(), holder->sizeHint().height());

    appState.setSyncProgress(0.8);
    // Looked up right after the change, while the easing towards the new value is under way; its
    // end value is already the target.
    const auto *easing = view.progressBar()->findChild<QPropertyAnimation *>();
    ASSERT_NE(easing, nullptr);
    EXPECT_EQ(easing->duration(), 300);
    EXPECT_EQ(easing->easingCurve().type(), QEasingCurve::InOutQuad);
    EXPECT_EQ(easing->endValue().toInt(), 800);
    QTRY_COMPARE_WITH_TIMEOUT(view.progressBar()->value(), 800, 2000);

    appState.setIsSyncing(false);
    // The bar has to stay visible while it fades out, and is hidden only at the end; hiding it at
    // once would leave no fade to see.
    EXPECT_TRUE(view.progressBar()->isVisibleTo(&view));
    QTRY_VERIFY_WITH_TIMEOUT(!view.progressBar()->isVisibleTo(&view), 2000);
    EXPECT_EQ(fade->opacity(), 0);
}

TEST_F(MenuBarViewTest, ADisabledSyncRowTakesNoClick)
{
    // With both switches off the row is disabled, and the click must not reach the engine.
    defaults.setBoolean(QStringLiteral("syncCalendar"), false);
    defaults.setBoolean(QStringLiteral("syncReminders"), false);
    view.show();
    EXPECT_FALSE(view.syncRow()->isEnabled());
    QTest::mouseClick(view.syncRow(), Qt::LeftButton);
    EXPECT_EQ(engine.syncNowStarts, 0);
    // A running sync enables the row even though both switches are still off.
    appState.setIsSyncing(true);
    EXPECT_TRUE(view.syncRow()->isEnabled());
}

TEST_F(MenuBarViewTest, RowsAreReachedWithTabAndRunWithReturn)
{
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(view.syncRow()->focusPolicy(), Qt::StrongFocus);
    view.syncRow()->setFocus();
    QTest::keyClick(view.syncRow(), Qt::Key_Return);
    EXPECT_EQ(engine.syncNowStarts, 1);
    view.settingsRow()->setFocus();
    QTest::keyClick(view.settingsRow(), Qt::Key_Return);
    EXPECT_EQ(engine.openedTabs, std::vector<SettingsTab>{SettingsTab::general});

    QSignalSpy quits(&view, &MenuBarView::quitRequested);
    view.quitRow()->setFocus();
    QTest::keyClick(view.quitRow(), Qt::Key_Return);
    // Return on this row has emitted no request, so the single signal counted below belongs to the
    // mouse click.
    EXPECT_EQ(quits.size(), 0);
    QTest::mouseClick(view.quitRow(), Qt::LeftButton);
    EXPECT_EQ(quits.size(), 1);
}

TEST_F(MenuBarViewTest, ACheckboxRowFlipsOnceWhereverItIsClicked)
{
    view.show();
    MenuToggleRow *row = view.calendarRow();
    QCheckBox *box = row->findChild<QCheckBox *>();
    ASSERT_NE(box, nullptr);
    // The click is sent to the row at the place of its box, so the row has to act on it. The
    // setting starts on: one flip leaves it off, and a second flip for the same click would bring
    // it back on.
    QTest::mouseClick(row, Qt::LeftButton, {}, box->geometry().center());
    EXPECT_EQ(defaults.boolean(QStringLiteral("syncCalendar")), false);
    EXPECT_FALSE(box->isChecked());
    // Four pixels from the right edge, so the click lands on the row and well away from the box.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 4, row->height() / 2));
    EXPECT_EQ(defaults.boolean(QStringLiteral("syncCalendar")), true);
    row->setFocus();
    QTest::keyClick(row, Qt::Key_Return);
    EXPECT_EQ(defaults.boolean(QStringLiteral("syncCalendar")), false);
}

TEST_F(MenuBarViewTest, TheRowUnderThePointerIsHighlighted)
{
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    MenuRowButton *row = view.logsRow();
    EXPECT_FALSE(row->isHighlighted());
    QCursor::setPos(row->mapToGlobal(QPoint(5, 5)));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(row, &enter);
    EXPECT_TRUE(row->isHighlighted());
    // The highlighted flag is set at once, but the text colour takes time to reach white, so it is
    // polled.
    EXPECT_TRUE(QTest::qWaitFor(
        [row] { return row->palette().color(QPalette::WindowText) == QColor(Qt::white); }, 1000));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row, &leave);
    EXPECT_FALSE(row->isHighlighted());
    // The leave has been delivered, so the press alone must account for this highlight.
    QTest::mousePress(row, Qt::LeftButton);
    EXPECT_TRUE(row->isHighlighted());
    QTest::mouseRelease(row, Qt::LeftButton);
}

// The pointer moves onto the row: the cursor is there and the row hears of it.
void enter(QWidget *row)
{
    // Both halves are needed: a row drops its highlight when it finds the cursor elsewhere, so an
    // enter event without the cursor move would not hold.
    QCursor::setPos(row->mapToGlobal(QPoint(5, 5)));
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(row, &event);
}

// Only the exact highlight colour counts; a colour halfway through the fade is not accent yet.
bool isAccent(const QColor &color, const QWidget &view)
{
    return color == view.palette().color(QPalette::Highlight);
}

// Each call renders the row afresh, so the result is the colour at this moment of a fade. The
// point lies just inside the corner, in from the edge where the focus ring is drawn.
QColor backgroundOf(QWidget *row)
{
    return row->grab().toImage().pixelColor(2, 2);
}

TEST_F(MenuBarViewTest, TheHighlightFollowsThePointerOnly)
{
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    MenuRowButton *logs = view.logsRow();
    MenuRowButton *quit = view.quitRow();
    enter(logs);
    // The pointer reaches the next row with no leave for the first (a popup holding the pointer).
    enter(quit);
    EXPECT_FALSE(logs->isHighlighted());
    EXPECT_TRUE(quit->isHighlighted());
    // Closed under the pointer and opened again, the panel shows no row highlighted.
    view.hide();
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The cursor has not moved since it was put on this row, so the reopened panel lies under it
    // again. The flag and the painted colour are checked separately, because the colour can lag
    // behind the flag.
    EXPECT_FALSE(quit->isHighlighted());
    EXPECT_NE(backgroundOf(quit), view.palette().color(QPalette::Highlight));
}

TEST_F(MenuBarViewTest, TheHighlightFadesInAndOut)
{
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    MenuRowButton *row = view.logsRow();
    const QColor accent = view.palette().color(QPalette::Highlight);
    const QColor clear = backgroundOf(row);
    enter(row);
    // Read before the event loop runs again: a highlight that jumped straight to the accent would
    // fail here. The check after the leave does the same for fading out.
    EXPECT_NE(backgroundOf(row), accent);
    EXPECT_TRUE(QTest::qWaitFor([&] { return backgroundOf(row) == accent; }, 1000));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row, &leave);
    EXPECT_NE(backgroundOf(row), clear);
    EXPECT_TRUE(QTest::qWaitFor([&] { return backgroundOf(row) == clear; }, 1000));
}

TEST_F(MenuBarViewTest, ACheckMarkKeepsItsContrastOnTheHighlight)
{
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    MenuToggleRow *row = view.calendarRow();
    // Switched on explicitly, so there is a check mark to measure whatever the stored setting is.
    row->setOn(true);
    enter(row);
    // Contrast is measured against the finished highlight, not against a colour on the way to it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return backgroundOf(row) == view.palette().color(QPalette::Highlight); }, 1000));
    QCheckBox *box = row->findChild<QCheckBox *>();
    ASSERT_NE(box, nullptr);
    QStyleOptionButton option;
    option.initFrom(box);
    // The style knows where it draws the indicator, so the grab holds the box and its mark and
    // nothing else of the widget.
    const QRect indicator =
        box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    const QImage picture = box->grab(indicator).toImage();
    const int boxLightness = box->palette().color(QPalette::Base).lightness();
    // Keeps the largest lightness difference between any pixel and the box's base colour.
    // Lightness runs from 0 to 255, so on a white base of 255 some pixel must be at 155 or darker;
    // taking the absolute value makes the check work on a dark base too.
    int strongest = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            strongest =
                std::max(strongest, std::abs(picture.pixelColor(x, y).lightness() - boxLightness));
    EXPECT_GE(strongest, 100);
    capture(QStringLiteral("hovered-checkbox"));
}

// A face of the panel swapped under the pointer leaves no leave for the row that came back under
// it: the row sees for itself that the pointer has gone.
TEST_F(MenuBarViewTest, AHighlightWhoseLeaveWentMissingGoesWithThePointer)
{
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    MenuRowButton *quit = view.quitRow();
    enter(quit);
    ASSERT_TRUE(quit->isHighlighted());
    // The cursor goes 40 pixels past the panel's bottom right corner, and no leave event is sent.
    QCursor::setPos(view.mapToGlobal(QPoint(view.width() + 40, view.height() + 40)));
    EXPECT_TRUE(QTest::qWaitFor([quit] { return !quit->isHighlighted(); }, 1000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !isAccent(backgroundOf(quit), view); }, 1000));
}

// Only the pointer's highlight fades; a press shows and goes at once.
TEST_F(MenuBarViewTest, APressHighlightsTheRowAtOnce)
{
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    MenuRowButton *row = view.settingsRow();
    // The cursor is moved off the panel first, so that only the press can light the row.
    QCursor::setPos(view.mapToGlobal(QPoint(view.width() + 40, view.height() + 40)));
    const QPointF inside(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, inside, row->mapToGlobal(inside), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // The event is delivered before this call returns and no event loop runs before the grab, so
    // the accent cannot be the end of a fade.
    QApplication::sendEvent(row, &press);
    EXPECT_TRUE(isAccent(backgroundOf(row), view));
    QMouseEvent release(QEvent::MouseButtonRelease, inside, row->mapToGlobal(inside),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(row, &release);
    EXPECT_FALSE(isAccent(backgroundOf(row), view));
    // Matching a row that was never touched shows that the highlight is gone completely, not just
    // weaker than the accent.
    EXPECT_EQ(backgroundOf(row), backgroundOf(view.logsRow()));
}

// Tab shows where the keyboard is: a ring in the accent colour around the focused row.
TEST_F(MenuBarViewTest, TheKeyboardFocusShowsARing)
{
    view.show();
    // Key focus goes to the active window, so the panel must be active before Tab is pressed and
    // the focused widget is read.
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.syncRow()->setFocus();
    QTest::keyClick(view.syncRow(), Qt::Key_Tab);
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    ASSERT_NE(focused, view.syncRow());
    auto *row = qobject_cast<MenuRowButton *>(focused);
    ASSERT_NE(row, nullptr);
    const QImage picture = row->grab().toImage();
    // The samples are the middle of the left edge and the middle of the top edge, where the ring
    // runs. The quit row, which has no focus, must show no accent on its left edge.
    EXPECT_TRUE(isAccent(picture.pixelColor(0, row->height() / 2), view));
    EXPECT_TRUE(isAccent(picture.pixelColor(row->width() / 2, 0), view));
    EXPECT_FALSE(isAccent(view.quitRow()->grab().toImage().pixelColor(0, 5), view));
    capture(QStringLiteral("keyboard-focus"));
}

// On the highlight a row's symbol turns white with its text.
TEST_F(MenuBarViewTest, TheSymbolTurnsWhiteWithTheText)
{
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    MenuRowButton *row = view.syncRow();
    enter(row);
    ASSERT_TRUE(QTest::qWaitFor([&] { return isAccent(backgroundOf(row), view); }, 1000));
    const QImage symbol = view.syncSymbol()->grab().toImage();
    int inked = 0;
    int white = 0;
    for (int y = 0; y < symbol.height(); ++y) {
        for (int x = 0; x < symbol.width(); ++x) {
            const QColor pixel = symbol.pixelColor(x, y);
            // Pixels in the accent colour are background; whatever remains belongs to the symbol.
            if (isAccent(pixel, view))
                continue;
            ++inked;
            if (pixel.lightness() > 200)
                ++white;
        }
    }
    ASSERT_GT(inked, 0);
    // Smoothed edges mix white with the accent, so more than half of the symbol's pixels must be
    // light, not all of them: of 100, at least 51.
    EXPECT_GT(white * 2, inked);
}

// The running Book Missed row turns a spinner that moves.
TEST_F(MenuBarViewTest, TheRunningBookMissedRowSpins)
{
    appState.setHasMissedSessions(true);
    appState.setIsBookingMissed(true);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    BusyIndicator *spinner = view.bookMissedSpinner();
    ASSERT_TRUE(spinner->isVisible());
    EXPECT_FALSE(view.bookMissedRow()->findChild<TintedSymbol *>()->isVisible());
    // The spinner's frames are compared as whole pictures: any later frame that differs from the
    // first proves movement.
    const QImage first = spinner->grab().toImage();
    EXPECT_TRUE(QTest::qWaitFor([&] { return spinner->grab().toImage() != first; }, 1000));
    appState.setIsBookingMissed(false);
    EXPECT_FALSE(spinner->isVisible());
}

TEST_F(MenuBarViewTest, TheMenuTextFollowsTheOffsetUpToTheLargestSize)
{
    const double normal = view.textScale();
    defaults.setInteger(TextSize::offsetKey, 3);
    const double largest = view.textScale();
    EXPECT_GT(largest, normal);
    // Offsets past the largest size are held there: 8 gives exactly the scale of 3.
    defaults.setInteger(TextSize::offsetKey, 8);
    EXPECT_EQ(view.textScale(), largest);
    // The lowest 64-bit value must still give small text. Cut to 32 bits it would become 0, which
    // is the normal size, and the strict comparison would fail.
    defaults.setInteger(TextSize::offsetKey, std::numeric_limits<qint64>::min());
    EXPECT_LT(view.textScale(), normal);
}

TEST_F(MenuBarViewTest, AToolWindowPanelClosesWhenAnotherWindowTakesTheFocus)
{
    // The first round, with closing switched off, shows that losing the focus does not hide the
    // panel by itself; the second shows that the setting does.
    for (const bool closes : {false, true}) {
        SCOPED_TRACE(closes);
        view.setClosesWhenInactive(closes);
        view.show();
        view.activateWindow();
        // The panel must really hold the activation first, or the other window would have none to
        // take from it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        QWidget other;
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        EXPECT_EQ(view.isVisible(), !closes);
        view.hide();
    }
}

// What a screen reader finds from the application's root: the interface named `name`.
QAccessibleInterface *findAccessible(QAccessibleInterface *node, const QString &name)
{
    if (node->text(QAccessible::Name) == name)
        return node;
    for (int index = 0; index < node->childCount(); ++index) {
        if (QAccessibleInterface *found = findAccessible(node->child(index), name))
            return found;
    }
    return nullptr;
}

TEST_F(MenuBarViewTest, TheTrayPopupIsReadAndPressedThroughTheAccessibilityTree)
{
    // Changing the flags of a shown widget hides it, so they are set before the panel is first
    // shown.
    view.setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    QAccessibleInterface *application = QAccessible::queryAccessibleInterface(qApp);
    ASSERT_NE(application, nullptr);
    // A panel that is not on screen must not be found from the application's root.
    EXPECT_EQ(findAccessible(application, QStringLiteral("Quit Ondrel")), nullptr);

    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    application = QAccessible::queryAccessibleInterface(qApp);
    QAccessibleInterface *panel = QAccessible::queryAccessibleInterface(&view);
    // The link is checked both ways: the application lists the panel as a child, and the panel
    // names the application as its parent.
    const int index = application->indexOfChild(panel);
    ASSERT_GE(index, 0);
    EXPECT_EQ(application->child(index)->object(), &view);
    EXPECT_EQ(panel->parent()->object(), qApp);
    QAccessibleInterface *quit = findAccessible(application, QStringLiteral("Quit Ondrel"));
    ASSERT_NE(quit, nullptr);
    ASSERT_NE(quit->actionInterface(), nullptr);
    QSignalSpy quits(&view, &MenuBarView::quitRequested);
    // The press animates the click, which lands a moment later.
    quit->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(quits.wait(2000));

    view.hide();
    // The view still exists after hiding, so its interface can still be asked for; -1 means that
    // the application no longer lists it.
    EXPECT_EQ(application->indexOfChild(panel), -1);
    EXPECT_EQ(findAccessible(application, QStringLiteral("Quit Ondrel")), nullptr);
}

TEST_F(MenuBarViewTest, HidingThePanelStopsTheMinuteRefresh)
{
    view.show();
    // Without this check a timer that never started would pass the one below. Neither check waits,
    // so showing and hiding must switch the timer at once.
    EXPECT_TRUE(model.isRefreshTimerActive());
    view.hide();
    EXPECT_FALSE(model.isRefreshTimerActive());
}

} // namespace
