/*
 * Tests how the settings and documentation windows open, get reused and close, and how this moves
 * the app between regular and menu-bar-only mode. Both services share one AppActivationService, so
 * closing one window has to take the other into account. The settings service gets its page from a
 * factory, which lets some tests put in a page with a real text field. Tests let the event loop
 * run after opening or closing before they check the result. The last two check which widgets
 * count as titled windows and how a window's minimum size follows its page.
 */
#include "ViewModels/Shell/ShellFixture.h"

#include "Views/AppActivationService.h"
#include "Views/AppSettingsWindowService.h"
#include "Views/DocumentationWindowService.h"
#include "Views/ServiceWindow.h"
#include "support/Ui/PlaceholderPage.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

using Mode = AppActivationService::Mode;

// A settings page with one field that commits its text on Return.
class FieldPage : public QWidget
{
public:
    // The config is captured by reference, so it has to outlive the page. Typed text does not
    // reach it until returnPressed fires.
    explicit FieldPage(BotConfigStore &config)
        : field(new QLineEdit(this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(field);
        connect(field, &QLineEdit::returnPressed, this,
                [this, &config] { config.setVelocourEmail(field->text()); });
    }
    QLineEdit *field;
};

class WindowServiceTest : public ShellFixture
{
protected:
    // Runs the event loop for 20 ms, enough for queued calls, layout and deferred deletes, and far
    // below the one-second recheck tested further down.
    void settle() { QTest::qWait(20); }

    // Declared before both services because they are constructed with it, and so also destroyed
    // after them.
    AppActivationService activation;
    AppSettingsWindowService settings{activation, PlaceholderPage::settingsFactory()};
    DocumentationWindowService documentation{activation, PlaceholderPage::documentationFactory(),
                                             QStringLiteral("getting-started")};
};

TEST_F(WindowServiceTest, AVisibleWindowIsReusedAndSwitchesItsPage)
{
    settings.open(appState, config, SettingsTab::general);
    settle();
    // A QPointer turns null when the widget is deleted, which a raw pointer could not show.
    QPointer<ServiceWindow> first = settings.window();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Ondrel"));
    EXPECT_EQ(first->size(), QSize(680, 500));
    EXPECT_EQ(activation.mode(), Mode::regular);
    auto *page = first->findChild<PlaceholderPage *>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), QStringLiteral("General"));

    settings.open(appState, config, SettingsTab::logs);
    settle();
    EXPECT_EQ(settings.window(), first.data());
    // The page pointer was taken before the second open, so this shows the same page object
    // switching its content.
    EXPECT_EQ(page->title(), QStringLiteral("Logs"));
    // Switching the tab of an open window leaves the earlier tab on the back stack.
    EXPECT_EQ(appState.settingsBackStack(), AppStore::Tabs{SettingsTab::general});
}

TEST_F(WindowServiceTest, AMinimisedWindowIsRestoredNotRebuilt)
{
    settings.open(appState, config, SettingsTab::general);
    settle();
    QPointer<ServiceWindow> first = settings.window();
    first->showMinimized();
    settle();
    settings.open(appState, config, SettingsTab::calendar);
    settle();
    EXPECT_EQ(settings.window(), first.data());
    EXPECT_FALSE(first->isMinimized());
    EXPECT_TRUE(first->isVisible());
}

TEST_F(WindowServiceTest, CloseSavesSilentlyClearsTheHighlightAndDropsTheWindow)
{
    appState.setSettingsHighlight(AppStore::SettingsHighlight::velocourCredentials);
    config.setBookNowThreshold(7);
    settings.open(appState, config, SettingsTab::general);
    settle();
    QPointer<ServiceWindow> first = settings.window();
    first->close();
    settle();
    EXPECT_FALSE(appState.settingsHighlight());
    EXPECT_EQ(settings.window(), nullptr);
    // The service forgetting the window is not enough; the null QPointer shows that the widget
    // itself was destroyed.
    EXPECT_FALSE(first);
    EXPECT_TRUE(QFile::exists(home.filePath(QStringLiteral("config.json"))));
    // The file was written, but no status text is left behind: this is the silent part of the
    // save.
    EXPECT_TRUE(config.saveStatus().isEmpty());
    EXPECT_EQ(activation.mode(), Mode::menuBarOnly);

    settings.open(appState, config, SettingsTab::general);
    settle();
    EXPECT_NE(settings.window(), nullptr);
}

TEST_F(WindowServiceTest, QuittingCommitsTheFocusedFieldBeforeTheSave)
{
    AppSettingsWindowService withField(
        activation, [](AppStore &, BotConfigStore &store) { return new FieldPage(store); });
    withField.open(appState, config, SettingsTab::general);
    settle();
    auto *page = withField.window()->findChild<FieldPage *>();
    ASSERT_NE(page, nullptr);
    // Qt gives a widget keyboard focus only in an active window, so the window is activated before
    // the field asks for focus.
    withField.window()->activateWindow();
    page->field->setFocus();
    // setText does not emit returnPressed, so the address can reach the config only if closing
    // commits the field.
    page->field->setText(QStringLiteral("typed@example.com"));
    withField.closeForQuit();
    settle();
    EXPECT_EQ(config.velocourEmail(), QStringLiteral("typed@example.com"));
    EXPECT_EQ(withField.window(), nullptr);
}

TEST_F(WindowServiceTest, TheAppStaysRegularWhileAnotherTitledWindowIsShown)
{
    settings.open(appState, config, SettingsTab::general);
    documentation.open();
    settle();
    ASSERT_NE(documentation.window(), nullptr);
    EXPECT_EQ(documentation.window()->windowTitle(), QStringLiteral("Ondrel Documentation"));
    EXPECT_EQ(documentation.selection().topicId(), QStringLiteral("getting-started"));

    settings.window()->close();
    settle();
    // The documentation window is still shown, so closing the settings must not drop the app out
    // of regular mode; the second close does.
    EXPECT_EQ(activation.mode(), Mode::regular);
    documentation.window()->close();
    settle();
    EXPECT_EQ(activation.mode(), Mode::menuBarOnly);
}

// Escape from a field that has no use for it closes the window, as Ctrl+W does; the close path
// still commits the field.
TEST_F(WindowServiceTest, EscapeClosesTheSettingsAndTheDocumentationWindow)
{
    AppSettingsWindowService withField(
        activation, [](AppStore &, BotConfigStore &store) { return new FieldPage(store); });
    withField.open(appState, config, SettingsTab::general);
    documentation.open();
    settle();
    auto *page = withField.window()->findChild<FieldPage *>();
    ASSERT_NE(page, nullptr);
    QTest::keyClick(page->field, Qt::Key_Escape);
    settle();
    EXPECT_EQ(withField.window(), nullptr);

    ASSERT_NE(documentation.window(), nullptr);
    // focusWidget() is null when nothing inside has taken focus, and the key then goes to the
    // window itself.
    QWidget *inside = documentation.window()->focusWidget();
    QTest::keyClick(inside ? inside : documentation.window(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(documentation.window(), nullptr);
}

TEST_F(WindowServiceTest, TheOneRecheckASecondLaterFindsTheOtherWindowGone)
{
    settings.open(appState, config, SettingsTab::general);
    documentation.open();
    settle();
    settings.window()->close();
    settle();
    ASSERT_EQ(activation.mode(), Mode::regular);
    // Gone without a close of its own, as when another program's request hides it.
    documentation.window()->hide();
    QSignalSpy changes(&activation, &AppActivationService::modeChanged);
    // Waits up to two seconds, which leaves room for a recheck that comes about one second after
    // the settings window closed.
    ASSERT_TRUE(changes.wait(2000));
    EXPECT_EQ(activation.mode(), Mode::menuBarOnly);
}

TEST_F(WindowServiceTest, TheDocumentationKeepsItsTopicAcrossACloseAndReusesAVisibleWindow)
{
    documentation.open();
    settle();
    QPointer<ServiceWindow> first = documentation.window();
    documentation.open();
    settle();
    EXPECT_EQ(documentation.window(), first.data());
    // The topic is held by the service's selection and not by the window, so it outlives the close
    // below.
    documentation.selection().setTopicId(QStringLiteral("book-now"));
    first->close();
    settle();
    documentation.open();
    settle();
    EXPECT_EQ(documentation.selection().topicId(), QStringLiteral("book-now"));
}

TEST_F(WindowServiceTest, TheNoTrayPanelNeverCountsAsATitledWindow)
{
    QWidget panel;
    panel.setWindowTitle(QStringLiteral("Ondrel"));
    AppActivationService::excludeFromTitledWindows(panel);
    panel.show();
    QWidget other;
    other.setWindowTitle(QStringLiteral("Other"));
    other.show();
    EXPECT_FALSE(AppActivationService::countsAsVisibleTitled(panel));
    // The second argument names a window to leave out. With other ignored only the excluded panel
    // remains, so the next check is false.
    EXPECT_TRUE(AppActivationService::hasVisibleTitledWindow({&panel, &other}, nullptr));
    EXPECT_FALSE(AppActivationService::hasVisibleTitledWindow({&panel, &other}, &other));
    QWidget popup(nullptr, Qt::Popup | Qt::FramelessWindowHint);
    popup.show();
    EXPECT_FALSE(AppActivationService::countsAsVisibleTitled(popup));
}

TEST(ServiceWindowTest, TheMinimumIsTheFloorOrWhatThePageNeeds)
{
    // The window opens at 680 by 500 with a floor of 500 by 360.
    ServiceWindow window(QStringLiteral("Ondrel"), QSize(680, 500), QSize(500, 360));
    auto *page = new QWidget;
    window.setPage(page);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.minimumSize(), QSize(500, 360));

    // A larger text size makes the page need more room than the window has.
    page->setMinimumSize(720, 200);
    QTest::qWait(20);
    // Width and height are decided separately: 720 beats the floor of 500, while the page's 200
    // loses to 360. The window then has to widen from 680 to 720.
    EXPECT_EQ(window.minimumSize(), QSize(720, 360));
    EXPECT_EQ(window.width(), 720);

    page->setMinimumSize(300, 200);
    QTest::qWait(20);
    EXPECT_EQ(window.minimumSize(), QSize(500, 360));
    // When the page needs less again the minimum falls back to the floor, but the window keeps the
    // width it has grown to.
    EXPECT_EQ(window.width(), 720);
}

} // namespace
