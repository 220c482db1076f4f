/*
 * Opens the settings window over an application state shared with the test and checks both
 * directions: clicks and keys must change that state, and changes to the state must reach the
 * page, the sidebar, the find bar and the fonts. The fixture holds the page factory and the
 * commands, and show() builds the view from them, so a test that replaces or extends the pages
 * does so before calling it. Placeholder pages fill the window except in find tests that need rows
 * to match and scroll. Those tests let the event loop run for a moment before they read counts,
 * opacities or scroll positions.
 */
#include "ViewModels/Settings/SettingsViewModel.h"
#include "ViewModels/Shell/ShellFixture.h"
#include "Views/AppActivationService.h"
#include "Views/DocumentationWindowService.h"
#include "Views/OndrelApp.h"
#include "Views/Palette.h"
#include "Views/Settings/Findable.h"
#include "Views/Settings/SettingsArrowKeyService.h"
#include "Views/Settings/SettingsFindBar.h"
#include "Views/Settings/SettingsPageFactory.h"
#include "Views/Settings/SettingsSidebarItem.h"
#include "Views/Settings/SettingsView.h"
#include "support/Ui/PlaceholderPage.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A page of findable rows in a scroll area, as the real pages are built.
class RowsPage : public QScrollArea
{
public:
    // Every tenth row contains "booking", starting with row 0. Thirty rows therefore give 3
    // matches (0, 10, 20) and sixty give 6, the last being row 50.
    RowsPage(AppStore &appState, int count)
    {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        for (int index = 0; index < count; ++index) {
            auto *row =
                new QLabel(QStringLiteral("Row %1 %2")
                               .arg(index)
                               .arg(index % 10 == 0 ? QStringLiteral("booking") : QString()));
            // The fixed height makes the page reliably taller than the window: 60 rows of 40 are
            // at least 2400, against a window height of 500, so there is something to scroll.
            row->setFixedHeight(40);
            column->addWidget(row);
            findables.append(Findable::attach(*row, appState, QStringLiteral("row%1").arg(index),
                                              {row->text()}));
        }
        setWidget(content);
        setWidgetResizable(true);
    }
    // In row order, so the index equals the number in the id: at(10) belongs to "row10".
    QList<Findable *> findables;
};

class SettingsViewTest : public ShellFixture
{
protected:
    // Runs in the body because the members passed here must already be constructed.
    SettingsViewTest() { commands = OndrelApp::makeCommands(&owner, defaults, documentation); }

    // Call this before ctrl() or pageTitle(), which both use the view it creates. The view starts
    // on whatever tab the state has selected at that moment.
    SettingsView &show()
    {
        view = std::make_unique<SettingsView>(appState, config, defaults, pages, commands);
        view->resize(680, 500);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        return *view;
    }
    // Sends the key with Ctrl to the given target, else to the focused widget, else to the view.
    // The key is an int so that callers can compute it, as in Qt::Key_1 + index.
    void ctrl(int key, Qt::KeyboardModifiers more = Qt::NoModifier, QWidget *target = nullptr)
    {
        QWidget *receiver = target ? target : QApplication::focusWidget();
        QTest::keyClick(receiver ? receiver : view.get(), static_cast<Qt::Key>(key),
                        Qt::ControlModifier | more);
    }
    // Gives an empty string when the page is not a PlaceholderPage, so a comparison fails instead
    // of dereferencing null.
    QString pageTitle() const
    {
        auto *page = qobject_cast<PlaceholderPage *>(view->page());
        return page ? page->title() : QString();
    }

    SettingsPageFactory pages = PlaceholderPage::settingsPages();
    QObject owner;
    // Must be declared before documentation, which is constructed from it.
    AppActivationService activation;
    DocumentationWindowService documentation{activation, PlaceholderPage::documentationFactory(),
                                             QStringLiteral("getting-started")};
    QList<QAction *> commands;
    // Declared last and so destroyed first, while the pages and commands it was built from still
    // exist.
    std::unique_ptr<SettingsView> view;
};

TEST_F(SettingsViewTest, SidebarHistoryAndPageFollowTheState)
{
    SettingsView &shown = show();
    EXPECT_EQ(shown.sidebarItems().size(), 9);
    EXPECT_EQ(shown.sidebarItems().first()->parentWidget()->width(), SettingsView::sidebarWidth);
    EXPECT_EQ(shown.backButton()->toolTip(), QStringLiteral("Back  Ctrl+← or Ctrl+["));
    EXPECT_EQ(shown.backButton()->accessibleName(), QStringLiteral("Back"));
    EXPECT_EQ(shown.forwardButton()->accessibleName(), QStringLiteral("Forward"));
    EXPECT_EQ(shown.forwardButton()->toolTip(), QStringLiteral("Forward  Ctrl+→ or Ctrl+]"));
    EXPECT_FALSE(shown.backButton()->isEnabled());

    // One click makes one history step: Calendar is shown and Back becomes available, then Back
    // returns to General and makes Forward available.
    QTest::mouseClick(shown.sidebarItems().at(2), Qt::LeftButton);
    EXPECT_EQ(pageTitle(), QStringLiteral("Calendar"));
    EXPECT_TRUE(shown.sidebarItems().at(2)->isSelected());
    EXPECT_TRUE(shown.backButton()->isEnabled());
    QTest::mouseClick(shown.backButton(), Qt::LeftButton);
    EXPECT_EQ(pageTitle(), QStringLiteral("General"));
    EXPECT_TRUE(shown.forwardButton()->isEnabled());

    // The same selection by keyboard: Return on a focused item acts like a click on it.
    shown.sidebarItems().at(7)->setFocus();
    QTest::keyClick(shown.sidebarItems().at(7), Qt::Key_Return);
    EXPECT_EQ(appState.settingsSelectedTab(), SettingsTab::contact);
}

// A page is one descriptor: it joins the sidebar, the arrow keys and the history with its title
// and symbol, and nothing else needs to know it.
TEST_F(SettingsViewTest, ARegisteredPageJoinsTheSidebarInItsPlace)
{
    const SettingsTab extra(QStringLiteral("Extra"));
    // Registered before show(), since the sidebar is checked as soon as the view has been built.
    pages.registerPage({.tab = extra,
                        .icon = QStringLiteral("star.circle"),
                        .maker = [](AppStore &, BotConfigStore &) -> QWidget * {
                            return new PlaceholderPage(QStringLiteral("Extra page"));
                        }});
    SettingsView &shown = show();
    ASSERT_EQ(shown.sidebarItems().size(), 10);
    SettingsSidebarItem *item = shown.sidebarItems().last();
    EXPECT_EQ(item->text(), QStringLiteral("Extra"));
    EXPECT_FALSE(item->icon().isNull());

    QTest::mouseClick(item, Qt::LeftButton);
    EXPECT_EQ(appState.settingsSelectedTab(), extra);
    EXPECT_EQ(pageTitle(), QStringLiteral("Extra page"));
    // The focus is on the first item while the last page is selected. Ctrl+Up lands on the page
    // before the selected one, so it steps from the selection and not from the focus.
    shown.sidebarItems().first()->setFocus();
    ctrl(Qt::Key_Up);
    EXPECT_EQ(appState.settingsSelectedTab(), SettingsTab::upcoming);
}

TEST_F(SettingsViewTest, ArrowKeysDriveOnlyTheSettingsWindow)
{
    SettingsView &shown = show();
    ASSERT_NE(shown.findChild<SettingsArrowKeyService *>(), nullptr);
    shown.sidebarItems().first()->setFocus();
    // Up on the first page stays there instead of wrapping to the last.
    ctrl(Qt::Key_Up);
    EXPECT_EQ(appState.settingsSelectedTab(), SettingsTab::general);
    // Four steps down from General, at index 0, reach index 4, and a fifth reaches Logs. The steps
    // also fill the history that Left and Right walk through below.
    for (int step = 0; step < 4; ++step)
        ctrl(Qt::Key_Down);
    EXPECT_EQ(appState.settingsSelectedTab(), SettingsTab::bookMissed);
    ctrl(Qt::Key_Down);
    EXPECT_EQ(appState.settingsSelectedTab(), SettingsTab::logs);
    ctrl(Qt::Key_Left);
    EXPECT_EQ(appState.settingsSelectedTab(), SettingsTab::bookMissed);
    ctrl(Qt::Key_Right);
    EXPECT_EQ(appState.settingsSelectedTab(), SettingsTab::logs);
    // Ctrl+Left with one more modifier is a different shortcut and must leave the page alone.
    for (const auto modifier : {Qt::AltModifier, Qt::ShiftModifier, Qt::MetaModifier}) {
        ctrl(Qt::Key_Left, modifier);
        EXPECT_EQ(appState.settingsSelectedTab(), SettingsTab::logs);
    }

    appState.setSettingsFindVisible(true);
    QLineEdit *field = shown.findBar()->field();
    field->setFocus();
    field->setText(QStringLiteral("abc"));
    // With the cursor at the end of "abc", Ctrl+Left is the field's own word jump: the cursor goes
    // from 3 to 0 and the page does not change.
    field->setCursorPosition(3);
    ctrl(Qt::Key_Left, Qt::NoModifier, field);
    EXPECT_EQ(appState.settingsSelectedTab(), SettingsTab::logs);
    EXPECT_EQ(field->cursorPosition(), 0);

    QMessageBox box(QMessageBox::Information, QStringLiteral("Ondrel"), QStringLiteral("Note"));
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    // The key goes to another window of the same application. A filter that ignored which window
    // the event belongs to would step the history back to Book Missed here.
    ctrl(Qt::Key_Left, Qt::NoModifier, &box);
    EXPECT_EQ(appState.settingsSelectedTab(), SettingsTab::logs);
}

// A closed settings window leaves no key filter behind that still drives its state.
TEST_F(SettingsViewTest, TheArrowKeyFilterGoesWithItsView)
{
    // A QPointer turns null when its object is destroyed. No event loop runs between the reset and
    // the check, so the filter has to go together with the view, not in a deferred deletion.
    const QPointer<SettingsArrowKeyService> filter = show().findChild<SettingsArrowKeyService *>();
    ASSERT_FALSE(filter.isNull());
    view.reset();
    EXPECT_TRUE(filter.isNull());
}

TEST_F(SettingsViewTest, DigitAndTextSizeShortcuts)
{
    show();
    const QList<SettingsTab> tabs = pages.tabs();
    // Ctrl+1 to Ctrl+9 select the tabs at index 0 to 8 in the factory's order.
    for (int index = 0; index < 9; ++index) {
        ctrl(Qt::Key_1 + index);
        EXPECT_EQ(appState.settingsSelectedTab(), tabs.at(index));
    }
    // Pairs of the stored offset and the offset after one enlarging step. 8 is the top and stays
    // 8. From -5 a plain step would give -4; the expected -2 means that an offset below the range
    // is first raised to -3.
    const QList<std::pair<qint64, qint64>> sizes = {{8, 8}, {-5, -2}};
    for (const auto &[stored, expected] : sizes) {
        defaults.setInteger(QStringLiteral("appFontSizeOffset"), stored);
        // Shift is sent along because many keyboard layouts need it to type a plus.
        ctrl(Qt::Key_Plus, Qt::ShiftModifier);
        EXPECT_EQ(defaults.integer(QStringLiteral("appFontSizeOffset")), expected);
    }
    // The last step left an offset of -2, and 13 - 2 = 11. Ctrl+0 brings back the base size of 13.
    EXPECT_EQ(view->font().pixelSize(), 11);
    ctrl(Qt::Key_0);
    EXPECT_EQ(view->font().pixelSize(), 13);
}

TEST_F(SettingsViewTest, FindBarKeys)
{
    pages = PlaceholderPage::settingsPagesWith(
        SettingsTab::logs,
        [](AppStore &state, BotConfigStore &) { return new RowsPage(state, 30); });
    SettingsView &shown = show();
    appState.setSettingsSelectedTab(SettingsTab::logs);
    ctrl(Qt::Key_G);
    EXPECT_TRUE(appState.settingsFindVisible());
    QLineEdit *field = shown.findBar()->field();
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Find in Logs"));
    // With an empty query there is no current match, even though the bar is open and the page has
    // rows.
    EXPECT_FALSE(appState.settingsFindCurrentId().has_value());

    QTest::keyClicks(field, QStringLiteral("booking"));
    QTest::qWait(10);
    EXPECT_EQ(shown.findBar()->count()->text(), QStringLiteral("1 of 3"));
    // Return moves from match 1 to 2. The two Shift+Return presses go back to 1 and then wrap
    // round to 3.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(shown.findBar()->count()->text(), QStringLiteral("2 of 3"));
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(shown.findBar()->count()->text(), QStringLiteral("3 of 3"));
    // Escape has to empty the query as well as hide the bar, otherwise the highlights would stay
    // on the page.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(appState.settingsFindVisible());
    EXPECT_TRUE(appState.settingsFindQuery().isEmpty());
}

TEST_F(SettingsViewTest, FindableRowsScrollOnceAndLeaveWithTheirPage)
{
    pages = PlaceholderPage::settingsPagesWith(
        SettingsTab::logs,
        [](AppStore &state, BotConfigStore &) { return new RowsPage(state, 60); });
    // Selected before show(), so the first page the view builds is already the one with rows.
    appState.setSettingsSelectedTab(SettingsTab::logs);
    SettingsView &shown = show();
    // RowsPage has no Q_OBJECT macro, so qobject_cast cannot be used for it.
    auto *page = dynamic_cast<RowsPage *>(shown.page());
    ASSERT_NE(page, nullptr);
    EXPECT_GT(appState.settingsFindTargets.size(), 0);
    appState.setSettingsFindVisible(true);
    appState.setSettingsFindQuery(QStringLiteral("booking"));
    QTest::qWait(10);
    EXPECT_EQ(appState.settingsFindCurrentId(), QStringLiteral("row0"));
    // Three levels: 0.45 for the current match, 0.18 for the other matches and 0 for rows without
    // a match.
    EXPECT_DOUBLE_EQ(page->findables.at(0)->opacity(), 0.45);
    EXPECT_DOUBLE_EQ(page->findables.at(10)->opacity(), 0.18);
    EXPECT_DOUBLE_EQ(page->findables.at(1)->opacity(), 0);

    // One step back from the first match wraps round to the last, row 50, which lies far below the
    // visible part.
    appState.stepFind(-1);
    QTest::qWait(10);
    QScrollBar *bar = page->verticalScrollBar();
    const int scrolled = bar->value();
    EXPECT_GT(scrolled, 0);
    QWidget *last = page->findables.at(50)->parent()
                        ? qobject_cast<QWidget *>(page->findables.at(50)->parent())
                        : nullptr;
    ASSERT_NE(last, nullptr);
    // Scroll offset and viewport size give the visible part in the content's coordinates, the same
    // ones the row's geometry uses. The row must be inside it with 24 to spare above and below.
    const QRect visible(QPoint(0, bar->value()), page->viewport()->size());
    EXPECT_TRUE(visible.contains(last->geometry().adjusted(0, -24, 0, 24)));
    // Scrolls away by hand and then sets the query and match that are already current. The bar
    // must stay at 0, or a user could not scroll away from a match.
    bar->setValue(0);
    appState.setSettingsFindQuery(QStringLiteral("booking"));
    appState.setSettingsFindCurrentId(QStringLiteral("row50"));
    QTest::qWait(10);
    EXPECT_EQ(bar->value(), 0);

    // Leaving the page must take its rows out of the shared state, where they would otherwise
    // still be counted as matches.
    appState.setSettingsSelectedTab(SettingsTab::general);
    EXPECT_TRUE(appState.settingsFindTargets.isEmpty());
}

// The current match is drawn in the palette's yellow, reaching 3 points beyond its block on every
// side, under the block's own content.
TEST_F(SettingsViewTest, TheFindHighlightReachesBeyondItsBlockInThePalettesYellow)
{
    QWidget page;
    page.setAutoFillBackground(true);
    auto *column = new QVBoxLayout(&page);
    // The margins leave room around the block, so both sampled points lie on the page.
    column->setContentsMargins(20, 20, 20, 20);
    auto *block = new QLabel(QStringLiteral("Booking window"));
    block->setFixedHeight(40);
    column->addWidget(block);
    Findable::attach(*block, appState, QStringLiteral("block"), {block->text()});
    page.resize(300, 100);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    appState.setSettingsFindQuery(QStringLiteral("booking"));
    appState.setSettingsFindCurrentId(QStringLiteral("block"));
    QTest::qWait(10);
    const QImage picture = page.grab().toImage();
    const QColor background = page.palette().color(QPalette::Window);
    const QPoint middle = block->geometry().center();
    // Two pixels left of the block is within the reach of 3 and must be coloured; five pixels left
    // is beyond it and must still be plain background.
    const QColor beside = picture.pixelColor(block->geometry().left() - 2, middle.y());
    const QColor outside = picture.pixelColor(block->geometry().left() - 5, middle.y());
    EXPECT_NE(beside, background);
    EXPECT_EQ(outside, background);
    QColor expected = Palette::color(Palette::NamedColor::yellow);
    expected.setAlphaF(0.45F);
    // Mixes one colour channel at 45 percent over the background: 200 over 100 gives 90 + 55 =
    // 145. The checks allow a difference of 3 for rounding while painting.
    const auto over = [&](int channel, int base) {
        return static_cast<int>(std::lround(channel * 0.45 + base * 0.55));
    };
    EXPECT_NEAR(beside.red(), over(expected.red(), background.red()), 3);
    EXPECT_NEAR(beside.green(), over(expected.green(), background.green()), 3);
    EXPECT_NEAR(beside.blue(), over(expected.blue(), background.blue()), 3);
}

// Blocks that a page registers after the query changed count at once, without Return.
TEST_F(SettingsViewTest, TheFindCountFollowsBlocksRegisteredLater)
{
    SettingsView &shown = show();
    appState.setSettingsFindVisible(true);
    appState.setSettingsFindQuery(QStringLiteral("widget"));
    QTest::qWait(10);
    EXPECT_EQ(shown.findBar()->count()->text(), QStringLiteral("No matches"));
    // The label lives on the stack although the page is its parent, so it has to be destroyed
    // before the page. It is, because the view belongs to the fixture and outlives the test body.
    QLabel late(QStringLiteral("New widget"), shown.page());
    Findable::attach(late, appState, QStringLiteral("late"), {late.text()});
    // A child added to a page that is already visible stays hidden until it is shown itself.
    late.show();
    QTest::qWait(10);
    EXPECT_EQ(shown.findBar()->count()->text(), QStringLiteral("1 of 1"));
}

TEST_F(SettingsViewTest, TwoWindowsFollowTheTextSizeTogether)
{
    show();
    // This window is never shown, so the new size has to reach it without a show event. An offset
    // of 8 gives 13 + 8 = 21 in both windows, and the smaller count label follows to 18.
    SettingsView second(appState, config, defaults, pages);
    defaults.setInteger(QStringLiteral("appFontSizeOffset"), 8);
    EXPECT_EQ(view->font().pixelSize(), 21);
    EXPECT_EQ(second.font().pixelSize(), 21);
    EXPECT_EQ(second.findBar()->count()->font().pixelSize(), 18);
}

// The sidebar widens with the text size: at the largest every title is whole, so "Book Now" and
// "Book Missed" can be told apart, and at the default it keeps its own width.
TEST_F(SettingsViewTest, SidebarTitlesStayWholeAtEveryTextSize)
{
    SettingsView &shown = show();
    // The largest size comes first, so the width check after the loop also proves that the sidebar
    // becomes narrow again.
    for (const int offset : {8, 0}) {
        defaults.setInteger(QStringLiteral("appFontSizeOffset"), offset);
        // Lets pending layout work finish before the shown titles are read.
        QCoreApplication::processEvents();
        for (const SettingsSidebarItem *item : shown.sidebarItems())
            EXPECT_EQ(item->shownTitle(), item->text()) << "at +" << offset;
    }
    EXPECT_EQ(shown.sidebarItems().first()->parentWidget()->width(), SettingsView::sidebarWidth);
}

} // namespace
