/*
 * Drives the shared settings widgets with real key presses, clicks and scrolling, then renders
 * pages and controls to pictures. The fixture's request callbacks bump two counters, so a test can
 * tell which way a sheet was answered, while a preference store over the same defaults records
 * what was skipped. Text size comes from one integer setting in those defaults, which tests write
 * before building widgets or while one is on screen. The parameterised suite at the end reuses the
 * fixture and repeats its captures once per text size offset.
 */
#include "Ui/Screenshot.h"
#include "ViewModels/Shell/ShellFixture.h"
#include "Views/AppFont.h"
#include "Views/Palette.h"
#include "Views/Settings/Booking/PageForm.h"
#include "Views/Settings/Components/BusyIndicator.h"
#include "Views/Settings/Components/ConfirmationSheetView.h"
#include "Views/Settings/Components/DirtyCancelOverlay.h"
#include "Views/Settings/Components/DontAskAgainToggle.h"
#include "Views/Settings/Components/ExplanationRowView.h"
#include "Views/Settings/Components/InfoTip.h"
#include "Views/Settings/Components/NumberStepperView.h"
#include "Views/Settings/Components/RadioRowsView.h"
#include "Views/Settings/Components/RowActivatingLabeledContent.h"
#include "Views/Settings/Components/TitleSectionsOrderView.h"
#include "Views/Settings/Components/WarningBannerView.h"
#include "Views/Settings/Components/WholeRowToggleStyle.h"
#include "Views/Settings/SettingsView.h"
#include "Views/TintedSymbol.h"
#include "support/Ui/PlaceholderPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace {

using Kind = ConfirmationPreferenceStore::Kind;

// Sheets made here call back into this fixture through a captured this, so a test keeps them in
// local variables that die before the fixture does.
class SettingsComponentsTest : public ShellFixture
{
protected:
    // The message carries a bold tag on purpose: the plain text test needs markup in it to prove
    // that a caller's tags are shown rather than interpreted. The callbacks just count, so no
    // settings are really imported.
    ConfirmationRequest request(bool destructive)
    {
        return {.kind = Kind::importSettings,
                .title = QStringLiteral("Import Settings?"),
                .message = QStringLiteral("<b>Replaces</b> every setting with the file's."),
                .confirmTitle = QStringLiteral("Import"),
                .isDestructive = destructive,
                .onConfirm = [this] { ++confirmed; },
                .onCancel = [this] { ++cancelled; }};
    }
    // Returns the sheet shown and active, because key events depend on focus. The wait is checked
    // with EXPECT since ASSERT needs a function returning void; after a failed wait the caller
    // still gets its sheet.
    std::unique_ptr<ConfirmationSheetView> sheet(bool destructive)
    {
        auto made =
            std::make_unique<ConfirmationSheetView>(request(destructive), preferences, defaults);
        made->show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(made.get()));
        return made;
    }

    // Built from the base class's defaults, which exist by the time this member is initialised.
    // Sheets write their skip choice here, so it starts afresh with each test's fixture.
    ConfirmationPreferenceStore preferences{defaults};
    int confirmed = 0;
    int cancelled = 0;
};

// Return must answer an ordinary sheet but do nothing on a destructive one, where a stray key
// press could lose data.
TEST_F(SettingsComponentsTest, ReturnConfirmsOnlyASafeSheetAndEscapeCancelsBoth)
{
    for (const bool destructive : {false, true}) {
        // Both passes share one fixture, so without the reset the second would inherit the first
        // one's confirmed count of 1.
        confirmed = 0;
        cancelled = 0;
        auto shown = sheet(destructive);
        QTest::keyClick(shown.get(), Qt::Key_Return);
        EXPECT_EQ(confirmed, destructive ? 0 : 1) << destructive;
        // The ordinary sheet has already been answered by Return, so Escape goes to the one still
        // waiting for an answer.
        if (destructive) {
            QTest::keyClick(shown.get(), Qt::Key_Escape);
            EXPECT_EQ(cancelled, 1);
        }
    }
    // The checkbox was never ticked, so neither a confirm nor a cancel may leave a skip behind.
    EXPECT_TRUE(preferences.skipped().isEmpty());
}

// Ticking the box is just a wish until the sheet is confirmed. The first half cancels with the box
// ticked and finds nothing stored; the second confirms and finds the kind skipped.
TEST_F(SettingsComponentsTest, DontAskAgainIsStoredOnlyOnConfirm)
{
    auto cancelledSheet = sheet(true);
    cancelledSheet->dontAskAgain()->checkBox()->setChecked(true);
    EXPECT_TRUE(cancelledSheet->dontAskAgain()->hint()->isVisible());
    QTest::mouseClick(cancelledSheet->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(preferences.skipped().isEmpty());
    EXPECT_EQ(confirmed, 0);

    auto confirmedSheet = sheet(true);
    confirmedSheet->dontAskAgain()->checkBox()->setChecked(true);
    QTest::mouseClick(confirmedSheet->confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(preferences.isSkipped(Kind::importSettings));
    EXPECT_EQ(confirmed, 1);

    // With the kind now skipped, ask builds no sheet and returns null, yet still runs onConfirm:
    // confirmed goes from 1 to 2. Callers must therefore expect the action to have run already
    // when they get null.
    EXPECT_EQ(ConfirmationSheetView::ask(request(true), preferences, defaults, nullptr), nullptr);
    EXPECT_EQ(confirmed, 2);
}

// Checks the format of each label that has text instead of picking known ones, so a label added to
// the sheet later is covered too. The banner is tested with its own tagged string.
TEST_F(SettingsComponentsTest, CallersTextIsPlainAndTheSheetKeepsItsWidth)
{
    auto shown = sheet(true);
    const auto labels = shown->findChildren<QLabel *>();
    for (const QLabel *label : labels) {
        if (!label->text().isEmpty()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        }
    }
    EXPECT_EQ(shown->width(), ConfirmationSheetView::sheetWidth);
    WarningBannerView banner(QStringLiteral("<i>Login</i> missing"), defaults);
    EXPECT_EQ(banner.label()->textFormat(), Qt::PlainText);
}

// Wherever the page is scrolled, and at its very end, no control shows under the floating Cancel;
// a clean page gives the room back.
TEST_F(SettingsComponentsTest, NoControlShowsUnderTheFloatingCancel)
{
    QWidget page;
    QScrollArea *scroll = nullptr;
    QVBoxLayout *column = PageForm::scrollingColumn(page, scroll);
    QList<QCheckBox *> boxes;
    // Thirty boxes in a page 300 pixels high make the column overflow; the assertion on the scroll
    // bar's maximum below stops the test if they ever fit, as it would then prove nothing.
    for (int index = 0; index < 30; ++index) {
        boxes.append(new QCheckBox(QStringLiteral("Reminders use same format %1").arg(index)));
        column->addWidget(boxes.last());
    }
    auto *overlay = new DirtyCancelOverlay(*scroll, [] {});
    page.resize(420, 300);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    overlay->setDirty(true);
    // Lets pending layout work finish, so that the viewport and scroll range measured next already
    // include the room made for the overlay.
    QCoreApplication::processEvents();
    const QWidget *viewport = scroll->viewport();
    QScrollBar *bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    for (const int value : {0, bar->maximum() / 3, bar->maximum() / 2 + 7, bar->maximum()}) {
        bar->setValue(value);
        // Viewport, boxes and overlay are all compared in the scroll area's coordinates; box
        // positions have to be mapped because they sit in the scrolled content.
        const QRect visible(viewport->mapTo(scroll, QPoint()), viewport->size());
        for (const QCheckBox *box : std::as_const(boxes)) {
            // Clipping to the viewport matters: a box scrolled out of sight gives an empty
            // rectangle, which intersects nothing, so boxes lying beyond the edge are not counted
            // as covered.
            const QRect shown = QRect(box->mapTo(scroll, QPoint()), box->size()) & visible;
            EXPECT_FALSE(shown.intersects(overlay->geometry()))
                << box->text().toStdString() << " at scroll " << value;
        }
    }
    // Taken while dirty. Once the flag clears, the viewport must grow past this height, which
    // shows that the room was reserved by shrinking the viewport.
    const int reservedHeight = viewport->height();
    overlay->setDirty(false);
    QCoreApplication::processEvents();
    EXPECT_GT(scroll->viewport()->height(), reservedHeight);
}

TEST_F(SettingsComponentsTest, TextFollowsTheOffset)
{
    // Written before the widgets exist, so this part checks the size they start with; the change
    // to 0 further down checks that a sheet already on screen follows.
    defaults.setInteger(QStringLiteral("appFontSizeOffset"), 8);
    DontAskAgainToggle toggle(defaults);
    EXPECT_EQ(toggle.hint()->font().pixelSize(), 18);
    auto shown = sheet(false);
    const auto labels = shown->findChildren<QLabel *>();
    const auto title = std::find_if(labels.begin(), labels.end(), [](const QLabel *label) {
        return label->text() == QStringLiteral("Import Settings?");
    });
    // Dereferencing the end iterator would be undefined, so the test stops here if no label
    // carries the title.
    ASSERT_NE(title, labels.end());
    EXPECT_EQ((*title)->font().pixelSize(), 21);
    EXPECT_EQ((*title)->font().weight(), QFont::Bold);
    // The warning symbol is as tall as the large title at this size, and follows a change.
    EXPECT_EQ(shown->warningSymbol()->height(),
              AppFont::font(TextStyle::largeTitle, 8).pixelSize());
    defaults.setInteger(QStringLiteral("appFontSizeOffset"), 0);
    EXPECT_EQ(shown->warningSymbol()->height(),
              AppFont::font(TextStyle::largeTitle, 0).pixelSize());
}

// Pictures for review at the smallest, default and largest text sizes.
class SettingsScreenshotTest : public SettingsComponentsTest,
                               public ::testing::WithParamInterface<int>
{};

// Walks the settings tabs, the find bar, a column of controls, an info popover and the sheet,
// capturing each under a name that ends in the offset, so runs at different sizes don't overwrite
// each other.
TEST_P(SettingsScreenshotTest, RendersPagesFindBarControlsAndSheet)
{
    const int offset = GetParam();
    defaults.setInteger(QStringLiteral("appFontSizeOffset"), offset);
    const QString suffix = QStringLiteral("-offset%1").arg(offset);
    const SettingsPageFactory pages = PlaceholderPage::settingsPages();
    SettingsView view(appState, config, defaults, pages);
    for (const SettingsTab &tab : pages.tabs()) {
        appState.setSettingsSelectedTab(tab);
        // Turns the tab's raw value into a file name: a value such as "What's New" would become
        // "whatsnew".
        const QString name =
            tab.rawValue().toLower().remove(QLatin1Char(' ')).remove(QLatin1Char('\''));
        Screenshot::capture(view, QSize(680, 500),
                            QStringLiteral("settings-%1%2").arg(name, suffix));
    }
    // Find is switched on through the app state the view was built with, not through the view, so
    // the capture also depends on the view following that state.
    appState.setSettingsFindVisible(true);
    appState.setSettingsFindQuery(QStringLiteral("book"));
    Screenshot::capture(view, QSize(680, 500), QStringLiteral("settings-find") + suffix);

    QWidget controls;
    // The layout belongs to controls and reparents what is added to it, so the widgets made with
    // plain new below are freed when controls goes out of scope.
    auto *column = new QVBoxLayout(&controls);
    column->addWidget(new WarningBannerView(QStringLiteral("Enter your club login."), defaults));
    auto *toggle = new DontAskAgainToggle(defaults);
    toggle->checkBox()->setChecked(true);
    column->addWidget(toggle);
    auto *syncOnLaunch = new WholeRowToggleStyle(QStringLiteral("Sync on launch"), defaults,
                                                 QStringLiteral("Fetches sessions at start-up."));
    syncOnLaunch->setOn(true);
    column->addWidget(syncOnLaunch);
    auto *interval = new QComboBox;
    interval->addItems({QStringLiteral("Every 2 hours"), QStringLiteral("Every 4 hours")});
    column->addWidget(
        new RowActivatingLabeledContent(QStringLiteral("Background sync"), interval, defaults));
    column->addWidget(new NumberStepperView(QStringLiteral("Max syncs on launch per hour"),
                                            QStringLiteral("At most this many an hour."), 3,
                                            {1, 10}, defaults));
    auto *days = new RadioRowsView({QStringLiteral("1 day"), QStringLiteral("3 days")});
    days->setSelectedIndex(1);
    column->addWidget(days);
    column->addWidget(new ExplanationRowView(QStringLiteral("clock.badge.checkmark"),
                                             Palette::color(Palette::NamedColor::green),
                                             QStringLiteral("Opens within threshold: countdown "
                                                            "shown, then books automatically"),
                                             defaults));
    column->addWidget(new ExplanationRowView(QStringLiteral("calendar.badge.plus"),
                                             Palette::color(Palette::NamedColor::blue),
                                             QStringLiteral("Past session still open: books "
                                                            "immediately"),
                                             defaults));
    QList<TitleSectionConfig> sections;
    // Leaves one section switched off, so the picture shows both states of a row.
    for (const TitleSection section : allCases<TitleSection>())
        sections.append({section, section != TitleSection::court});
    column->addWidget(new TitleSectionsOrderView(sections, defaults));
    auto *busy = new QHBoxLayout;
    busy->addWidget(new BusyIndicator);
    busy->addWidget(new QLabel(QStringLiteral("Loading…")), 1);
    column->addLayout(busy);
    column->addStretch(1);
    // Not added to the column: the overlay takes the whole widget as its page and floats above the
    // rows.
    auto *overlay = new DirtyCancelOverlay(controls, [] {});
    overlay->setDirty(true);
    Screenshot::capture(controls, QSize(560, 620), QStringLiteral("controls-rows") + suffix);

    // Searches inside the toggle alone, so the tip found is the one for its own explanation. The
    // null check must come before present is called.
    auto *tip = syncOnLaunch->findChild<InfoTip *>();
    ASSERT_NE(tip, nullptr);
    tip->present();
    ASSERT_TRUE(tip->isPresented());
    Screenshot::capture(*tip->popover(), tip->popover()->size(),
                        QStringLiteral("controls-infotip") + suffix);

    auto shown = sheet(true);
    Screenshot::capture(*shown, shown->sizeHint(), QStringLiteral("controls-sheet") + suffix);
}

// Test names may hold just letters, digits and underscores, so the sign is spelled out: -2 gives
// Minus2, 0 gives Plus0 and 8 gives Plus8.
INSTANTIATE_TEST_SUITE_P(
    Offsets, SettingsScreenshotTest, ::testing::Values(-2, 0, 8), [](const auto &testInfo) {
        return testInfo.param < 0 ? QStringLiteral("Minus%1").arg(-testInfo.param).toStdString()
                                  : QStringLiteral("Plus%1").arg(testInfo.param).toStdString();
    });

} // namespace
