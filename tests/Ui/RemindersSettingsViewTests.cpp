/*
 * Drives the Reminders settings page through its real widgets and checks what it shows, what it
 * writes to the config and what happens to the stored reminders. Tests set up the fixture's
 * access, config or confirmation state, build a page with makePage, click or type, then read
 * widgets, config, log or store back. The page and the tests share the fixture's objects, so a
 * change made on one side can be read on the other. State that the first showing depends on, such
 * as the access status or the highlight, is set before the page is built. Work that finishes later
 * is awaited with the QTRY macros, while the access polling is moved on by hand through the
 * fixture's pauses.
 */
#include "Screenshot.h"
#include "Ui/PageFit.h"
#include "ViewModels/Reminders/RemindersPageFixture.h"
#include "Views/AppActivationService.h"
#include "Views/AppSettingsWindowService.h"
#include "Views/ServiceWindow.h"
#include "Views/Settings/Components/BusyIndicator.h"
#include "Views/Settings/Components/ConfirmationSheetView.h"
#include "Views/Settings/Components/DirtyCancelOverlay.h"
#include "Views/Settings/Components/NumberStepperView.h"
#include "Views/Settings/Components/RadioRowsView.h"
#include "Views/Settings/Components/WarningBannerView.h"
#include "Views/Settings/Components/WholeRowToggleStyle.h"
#include "Views/Settings/FormSection.h"
#include "Views/Settings/Reminders/DayScheduleRowView.h"
#include "Views/Settings/Reminders/RemindersSettingsView.h"
#include "support/ReminderStoreWrapper.h"

#include "Platform/EventStore/EventStoreError.h"
#include "SessionClassifier/LogSummary.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimeEdit>
#include <QToolButton>

namespace {

// Each test holds its page in a local variable, so the page is destroyed before the fixture's
// stores and services that it was given.
class RemindersPageTest : public RemindersPageFixture
{
protected:
    RemindersSettingsView::Services services(EventStoreAccess &shown)
    {
        // The values are matched by position, so their order must follow that of
        // RemindersSettingsView::Services.
        return {confirmations, shown, pauses, reminderSync, logStore, clock, defaults, tasks, root};
    }

    // Takes the access object as a parameter so that a test can put its own in place of the
    // fixture's; that object must outlive the page.
    std::unique_ptr<RemindersSettingsView> makePage(EventStoreAccess &shown)
    {
        auto page = std::make_unique<RemindersSettingsView>(appState, config, services(shown));
        // The low height leaves the content taller than the view, which gives the scroll tests a
        // range to scroll through.
        page->resize(680, 420);
        page->show();
        // Runs the posted show and layout events, so that positions, visibility and scroll ranges
        // are settled before a test reads them.
        QCoreApplication::processEvents();
        return page;
    }

    std::unique_ptr<RemindersSettingsView> makePage() { return makePage(access); }

    // Called before makePage, so the page finds the highlight already set when it opens.
    void highlight()
    {
        appState.setSettingsHighlight(AppStore::SettingsHighlight::remindersPermission);
    }

    // Looks for the colour in the style sheet text, not in drawn pixels, so writing the same
    // orange in another form would fail the tests.
    static bool ringIsOrange(const RemindersSettingsView &page)
    {
        return page.accessRing()->styleSheet().contains(QStringLiteral("#ff9500"));
    }

    static QStringList sectionTitles(const RemindersSettingsView &page)
    {
        QStringList titles;
        for (const FormSection *section : page.sections())
            titles.append(section->title()->text());
        return titles;
    }

    // Must stay above reminderSync: members are built in the order they are declared, and the
    // service is given this wrapper. Tests use it to slow down a fetch or make a removal fail.
    ReminderStoreWrapper wrapped{store};
    ReminderSyncService reminderSync{wrapped, clock};
};

TEST_F(RemindersPageTest, SectionsInOrderWithTheSlotForPrioritiesAfterTheSchedule)
{
    auto page = makePage();
    EXPECT_EQ(sectionTitles(*page),
              texts({"Look-Ahead Window", "Reminder Timing", "Booking Limits", "Weekly Schedule",
                     "Behavior", "Manage Reminders", "Permissions"}));
    // The slot has no title and so is missing from sectionTitles; its place is checked by
    // position. y() counts from the parent, so the comparison needs the slot and the sections to
    // share one parent.
    const int slotTop = page->prioritiesSlot()->y();
    EXPECT_GT(slotTop, page->sections()[3]->y());
    // Equality is allowed because a slot without height starts where the next section does.
    EXPECT_LE(slotTop, page->sections()[4]->y());
}

TEST_F(RemindersPageTest, TheNinetyDayWarningShowsOnlyAtNinety)
{
    auto page = makePage();
    EXPECT_FALSE(page->lookAheadWarning()->isVisible());
    // The rows run from shorter to longer: index 1 is 14 days, 2 is 30 and 3 is 90.
    page->lookAheadRadios()->rows()[3]->click();
    EXPECT_EQ(config.reminderLookAheadDays(), 90);
    EXPECT_TRUE(page->lookAheadWarning()->isVisible());
    page->lookAheadRadios()->rows()[2]->click();
    EXPECT_EQ(config.reminderLookAheadDays(), 30);
    EXPECT_FALSE(page->lookAheadWarning()->isVisible());
    EXPECT_TRUE(page->lookAheadRadios()->rows()[2]->isChecked());
    // A checkable push button on its own would switch off at a second click; in this group the
    // chosen row has to stay chosen.
    page->lookAheadRadios()->rows()[2]->click();
    EXPECT_TRUE(page->lookAheadRadios()->rows()[2]->isChecked());
}

TEST_F(RemindersPageTest, AHeldSixtyChecksNoRadioAndShowsNoWarning)
{
    // 60 is a value the config can hold but no row offers, so the page has nothing to check.
    config.setReminderLookAheadDays(60);
    auto page = makePage();
    for (const QPushButton *radio : page->lookAheadRadios()->rows())
        EXPECT_FALSE(radio->isChecked()) << radio->text().toStdString();
    EXPECT_FALSE(page->lookAheadWarning()->isVisible());
    // Opening the page must not replace the held value with one of the offered ones.
    EXPECT_EQ(config.reminderLookAheadDays(), 60);
}

TEST_F(RemindersPageTest, OffsetMenuItemsAndExplanation)
{
    auto page = makePage();
    QComboBox *menu = page->offsetMenu();
    // One item for each minute from 0 to 15, so an item's index equals its offset.
    ASSERT_EQ(menu->count(), 16);
    EXPECT_EQ(menu->itemText(0), QStringLiteral("0 — at open"));
    EXPECT_EQ(menu->itemText(1), QStringLiteral("1 min before"));
    EXPECT_EQ(menu->itemText(15), QStringLiteral("15 min before"));
    // Changed in the config while the page is open: the menu and the caption have to follow
    // without being rebuilt. The caption's example is a 2:00 PM opening, which makes 5 minutes
    // before 1:55 PM.
    config.setReminderOffsetMinutes(5);
    EXPECT_EQ(menu->currentText(), QStringLiteral("5 min before"));
    EXPECT_TRUE(page->timingCaption()->text().contains(QStringLiteral("1:55 PM (5 min before)")));
}

TEST_F(RemindersPageTest, TheStepperStopsAtZeroAndAHundred)
{
    auto page = makePage();
    config.setMaxBookingsPerWeek(1);
    // From 1 the first click reaches 0 and the second must leave it there; the pair at 99 does the
    // same at 100.
    page->maxBookings()->downButton()->click();
    page->maxBookings()->downButton()->click();
    EXPECT_EQ(config.maxBookingsPerWeek(), 0);
    config.setMaxBookingsPerWeek(99);
    page->maxBookings()->upButton()->click();
    page->maxBookings()->upButton()->click();
    EXPECT_EQ(config.maxBookingsPerWeek(), 100);
    EXPECT_EQ(page->maxBookings()->field()->text(), QStringLiteral("100"));

    page->maxBookings()->field()->setFocus();
    // Three backspaces match the three digits of "100". The typed 150 lies above the range, and
    // after Return both the config and the field must read 100.
    QTest::keyClicks(page->maxBookings()->field(), QStringLiteral("\b\b\b150"));
    QTest::keyClick(page->maxBookings()->field(), Qt::Key_Return);
    EXPECT_EQ(config.maxBookingsPerWeek(), 100);
    EXPECT_EQ(page->maxBookings()->field()->text(), QStringLiteral("100"));
}

TEST_F(RemindersPageTest, ADayRowHidesAndShowsItsControlsWithTheirValuesKept)
{
    auto page = makePage();
    DayScheduleRowView *tuesday = page->dayRows()[2];
    // Guards the index: if the order of days changed, the checks below would otherwise run on
    // another day.
    ASSERT_EQ(tuesday->day(), QStringLiteral("tuesday"));
    EXPECT_EQ(tuesday->toggle()->label()->text(), QStringLiteral("Tuesday"));
    EXPECT_TRUE(tuesday->controls()->isVisible());
    tuesday->maxPerDay()->setCurrentIndex(4);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the test emits it. Index 4 stands for 5 bookings, as the entry below shows.
    Q_EMIT tuesday->maxPerDay()->activated(4);
    tuesday->startEdit()->setTime(QTime(21, 30));
    EXPECT_EQ(config.weekdaySchedule().value(QStringLiteral("tuesday")).startTime,
              QStringLiteral("21:30"));

    tuesday->toggle()->checkBox()->click();
    EXPECT_FALSE(tuesday->controls()->isVisible());
    const DayScheduleEntry off = config.weekdaySchedule().value(QStringLiteral("tuesday"));
    // The entry reads enabled, start, end, maximum: only the first changes when the day is
    // switched off. The extra parentheses keep the macro from splitting its arguments at the
    // commas inside the braces.
    EXPECT_EQ(off, (DayScheduleEntry{false, text("21:30"), text("23:30"), 5}));

    tuesday->toggle()->checkBox()->setFocus();
    // Return on the focused box has to switch the day on as a click does, and the controls come
    // back with the values they had.
    QTest::keyClick(tuesday->toggle()->checkBox(), Qt::Key_Return);
    EXPECT_TRUE(tuesday->controls()->isVisible());
    EXPECT_EQ(tuesday->startEdit()->time(), QTime(21, 30));
    EXPECT_EQ(tuesday->maxPerDay()->currentText(), QStringLiteral("5"));
    EXPECT_TRUE(config.weekdaySchedule().value(QStringLiteral("tuesday")).enabled);
}

// Fourteen time fields read alike without their day: each is named for its day and end.
TEST_F(RemindersPageTest, EachTimeFieldIsNamedForItsDay)
{
    auto page = makePage();
    QStringList names;
    for (DayScheduleRowView *row : page->dayRows())
        names << row->startEdit()->accessibleName() << row->endEdit()->accessibleName();
    EXPECT_EQ(names.size(), 14);
    // The set drops duplicates, so 14 names left from seven rows of two fields means no two are
    // alike.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 14);
    EXPECT_EQ(page->dayRows()[2]->startEdit()->accessibleName(), QStringLiteral("Tuesday from"));
    EXPECT_EQ(page->dayRows()[2]->endEdit()->accessibleName(), QStringLiteral("Tuesday to"));
}

// One access status with the button expected for it. The name becomes part of the test's name, so
// it may hold only letters, digits and underscores.
struct AccessCase
{
    std::string name;
    AuthorizationStatus status;
    const char *button;
};

class AccessRowStatus : public RemindersPageTest, public ::testing::WithParamInterface<AccessCase>
{};

TEST_P(AccessRowStatus, ShowsTheStatusButtonAndClearButton)
{
    access.setStatus(EntityType::reminder, GetParam().status);
    auto page = makePage();
    // Only full access hides the access button and enables clearing; write-only access counts as
    // missing here, like a refusal.
    const bool full = GetParam().status == AuthorizationStatus::fullAccess;
    EXPECT_EQ(page->accessButton()->isVisible(), !full);
    if (!full) {
        EXPECT_EQ(page->accessButton()->text(), text(GetParam().button));
    }
    EXPECT_EQ(page->accessDetail()->text().startsWith(QStringLiteral("Access granted")), full);
    EXPECT_EQ(page->clearButton()->isEnabled(), full);
}

// The two statuses that can still lead to a request offer "Allow Access", the other two without
// access lead to the folder. The text for full access stays empty because the test does not read
// it.
INSTANTIATE_TEST_SUITE_P(
    Statuses, AccessRowStatus,
    ::testing::Values(
        AccessCase{"notDetermined", AuthorizationStatus::notDetermined, "Allow Access"},
        AccessCase{"denied", AuthorizationStatus::denied, "Open Calendar Folder"},
        AccessCase{"restricted", AuthorizationStatus::restricted, "Open Calendar Folder"},
        AccessCase{"writeOnly", AuthorizationStatus::writeOnly, "Allow Access"},
        AccessCase{"full", AuthorizationStatus::fullAccess, ""}),
    [](const auto &param) { return param.param.name; });

class ClearingPageTest : public RemindersPageTest
{
protected:
    // Runs before the test body, so the reminders are in the store before a page is built.
    void SetUp() override { seedReminders(); }
};

TEST_F(ClearingPageTest, TheButtonShowsClearingAndWaitsWhileAClearingRuns)
{
    // The slowed fetch keeps the clearing under way while the lines after the click check the busy
    // state.
    wrapped.fetchDelay = std::chrono::milliseconds(150);
    confirmations.setSkipped(ConfirmationPreferenceStore::Kind::clearReminders, true);
    auto page = makePage();
    EXPECT_EQ(page->clearButton()->text(), QStringLiteral("Clear All Pickleball Reminders"));
    page->clearButton()->click();
    EXPECT_EQ(page->clearButton()->text(), QStringLiteral("Clearing…"));
    EXPECT_TRUE(page->clearSpinner()->isVisible());
    EXPECT_FALSE(page->clearButton()->isEnabled());
    EXPECT_FALSE(page->clearResult()->isVisible());
    QTRY_COMPARE(page->clearButton()->text(), QStringLiteral("Clear All Pickleball Reminders"));
    EXPECT_FALSE(page->clearSpinner()->isVisible());
    EXPECT_TRUE(page->clearButton()->isEnabled());
    EXPECT_EQ(page->clearResult()->text(), QStringLiteral("Cleared 2 reminder(s)"));
    // The two active bookings are gone. "Book: Open Play s3" is a completed one, which stays while
    // the switch is off, and "Restring paddle" is not one the clearing takes in either mode.
    EXPECT_EQ(titles(), texts({"Book: Open Play s3", "Restring paddle"}));
}

TEST_F(ClearingPageTest, TheConfirmationFollowsTheSwitchAndCancelChangesNothing)
{
    auto page = makePage();
    EXPECT_TRUE(page->clearCaption()->text().endsWith(QStringLiteral(" (active only).")));
    page->clearButton()->click();
    auto *sheet = page->findChild<ConfirmationSheetView *>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->findChild<QLabel *>(QString(), Qt::FindChildrenRecursively) != nullptr);
    QStringList shown;
    for (const QLabel *label : sheet->findChildren<QLabel *>())
        shown.append(label->text());
    EXPECT_TRUE(shown.join(u'\n').contains(QStringLiteral(" (completed ones stay). ")));
    Screenshot::capture(*sheet, QSize(420, 220), QStringLiteral("reminders-confirmation"));
    sheet->cancelButton()->click();
    // Lets work posted by Cancel run first, so that a removal started by mistake would show in the
    // store and the log.
    QTest::qWait(10);
    EXPECT_EQ(titles(), everything);
    EXPECT_TRUE(logStore.entries().isEmpty());

    page->includeCompleted()->checkBox()->click();
    EXPECT_TRUE(
        page->clearCaption()->text().endsWith(QStringLiteral(", including completed ones.")));
    page->clearButton()->click();
    QTest::qWait(10);
    // Looked up again because the cancelled sheet is finished with; the wording must come from the
    // sheet opened after the switch was turned on.
    sheet = page->findChild<ConfirmationSheetView *>();
    ASSERT_NE(sheet, nullptr);
    shown.clear();
    for (const QLabel *label : sheet->findChildren<QLabel *>())
        shown.append(label->text());
    EXPECT_TRUE(shown.join(u'\n').contains(QStringLiteral(", including completed ones. ")));
    sheet->confirmButton()->click();
    QTRY_COMPARE(titles(), texts({"Restring paddle"}));
}

TEST_F(ClearingPageTest, ASkippedConfirmationClearsAtOnceWithTheSwitchAtTheClick)
{
    confirmations.setSkipped(ConfirmationPreferenceStore::Kind::clearReminders, true);
    wrapped.fetchDelay = std::chrono::milliseconds(50);
    auto page = makePage();
    page->includeCompleted()->checkBox()->click();
    page->clearButton()->click();
    // Turned off again while the delayed fetch is still running. The clearing must keep the choice
    // held at the click, so the completed booking goes too and only "Restring paddle" is left.
    page->includeCompleted()->checkBox()->click();
    EXPECT_EQ(page->findChild<ConfirmationSheetView *>(), nullptr);
    QTRY_COMPARE(titles(), texts({"Restring paddle"}));
}

TEST_F(ClearingPageTest, AnErrorShowsAsPlainTextInTheResultLine)
{
    confirmations.setSkipped(ConfirmationPreferenceStore::Kind::clearReminders, true);
    // Lets the first removal pass and throws at the second, so the clearing fails halfway.
    wrapped.beforeRemove = [](int removal) {
        if (removal == 2)
            throw EventStoreError(QStringLiteral("<a href=\"x\">busy</a>"));
    };
    auto page = makePage();
    page->clearButton()->click();
    QTRY_VERIFY(page->clearResult()->isVisible());
    // With QLabel's default format the tags would be drawn as a link; as plain text the error's
    // characters appear just as they came.
    EXPECT_EQ(page->clearResult()->textFormat(), Qt::PlainText);
    EXPECT_EQ(page->clearResult()->text(), QStringLiteral("Failed: <a href=\"x\">busy</a>"));
    // A removal left pending by the failed clearing would be written by this commit. That the full
    // list is still there shows the first removal was undone.
    store.commit();
    EXPECT_EQ(titles(), everything);
}

TEST_F(ClearingPageTest, AClearingStartedOnAClosedPageRunsToItsEnd)
{
    confirmations.setSkipped(ConfirmationPreferenceStore::Kind::clearReminders, true);
    wrapped.fetchDelay = std::chrono::milliseconds(100);
    auto page = makePage();
    page->clearButton()->click();
    // Destroys the page while the fetch is still delayed. The clearing is counted in the fixture's
    // tasks, so the test can wait for its end there and read the outcome from the log.
    page.reset();
    QTRY_COMPARE(tasks.running(), 0);
    EXPECT_EQ(logStore.entries().first().summary, LogSummary::clearRemindersCleared(2));
}

TEST_F(RemindersPageTest, HighlightWithoutAccessWarnsRingsAndScrollsAfterTheDelay)
{
    access.setStatus(EntityType::reminder, AuthorizationStatus::notDetermined);
    highlight();
    QElapsedTimer shown;
    // Started before the page is built, so the time measured can't come out shorter than the
    // page's own delay.
    shown.start();
    auto page = makePage();
    EXPECT_TRUE(page->accessWarning()->isVisible());
    EXPECT_TRUE(ringIsOrange(*page));
    QScrollBar *bar = page->scrollArea()->verticalScrollBar();
    // Without a range the bar could never move, and the waits below would fail for the wrong
    // reason.
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() > 0, 5000);
    EXPECT_GE(shown.elapsed(), RemindersSettingsView::permissionsScrollDelayMs);
    // The permissions are the last section, so the scroll ends at the bottom. The picture comes
    // after this because capturing resizes the page, which changes the range.
    QTRY_COMPARE_WITH_TIMEOUT(bar->value(), bar->maximum(), 5000);
    Screenshot::capture(*page, QSize(680, 500), QStringLiteral("reminders-highlighted"));
}

TEST_F(RemindersPageTest, HighlightWithFullAccessNeitherWarnsNorScrolls)
{
    highlight();
    auto page = makePage();
    EXPECT_FALSE(page->accessWarning()->isVisible());
    EXPECT_TRUE(ringIsOrange(*page));
    // A scroll that must not happen can't be waited for, so the test lets a fixed time pass and
    // then looks.
    QTest::qWait(700);
    EXPECT_EQ(page->scrollArea()->verticalScrollBar()->value(), 0);
}

TEST_F(RemindersPageTest, AGrantClearsTheHighlightAndTurnsTheRowGreen)
{
    access.setStatus(EntityType::reminder, AuthorizationStatus::notDetermined);
    highlight();
    auto page = makePage();
    // The checks follow with no wait, so the request, the new status and the redrawn row must all
    // be done when click() returns.
    page->accessButton()->click();
    EXPECT_FALSE(appState.settingsHighlight());
    EXPECT_FALSE(page->accessWarning()->isVisible());
    EXPECT_FALSE(ringIsOrange(*page));
    EXPECT_FALSE(page->accessButton()->isVisible());
    EXPECT_TRUE(page->accessDetail()->text().startsWith(QStringLiteral("Access granted")));
    EXPECT_TRUE(page->clearButton()->isEnabled());
}

TEST_F(RemindersPageTest, ARefusalKeepsTheWarningAndOffersTheFolder)
{
    access.setStatus(EntityType::reminder, AuthorizationStatus::notDetermined);
    // The request itself ends in a refusal; the highlight then stays, and the button changes from
    // asking to opening the folder.
    access.setRequestOutcome(AuthorizationStatus::denied);
    highlight();
    auto page = makePage();
    page->accessButton()->click();
    EXPECT_TRUE(page->accessWarning()->isVisible());
    EXPECT_TRUE(ringIsOrange(*page));
    EXPECT_EQ(page->accessButton()->text(), QStringLiteral("Open Calendar Folder"));
}

TEST_F(RemindersPageTest, BecomingActiveReadsTheStatusAgain)
{
    access.setStatus(EntityType::reminder, AuthorizationStatus::denied);
    auto page = makePage();
    EXPECT_FALSE(page->clearButton()->isEnabled());
    access.setStatus(EntityType::reminder, AuthorizationStatus::fullAccess);
    // Emitted by hand to stand for the member coming back to the program after changing the access
    // elsewhere. Until then the page keeps showing the status it read when it was built.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(page->clearButton()->isEnabled());
    EXPECT_FALSE(page->accessButton()->isVisible());
}

// Grants but never shows full access, so the polling goes on until its end.
class NeverFull final : public EventStoreAccess
{
public:
    AuthorizationStatus status(EntityType) const override
    {
        return AuthorizationStatus::notDetermined;
    }
    AuthorizationStatus request(EntityType) override { return AuthorizationStatus::fullAccess; }
};

TEST_F(RemindersPageTest, APageClosedDuringTheDelayOrThePollingIsNotTouched)
{
    // Declared before the page so that it is destroyed after it.
    NeverFull never;
    highlight();
    auto page = makePage(never);
    page.reset();
    // Keeps the event loop running after the page has gone, with the highlight's scroll still
    // pending when it closed.
    QTest::qWait(450);

    page = makePage(never);
    page->accessButton()->click();
    // One interval passes with the page open, so the polling is under way when the page is closed.
    pauses.advance(RemindersAccessModel::pollInterval);
    page.reset();
    for (int pause = 0; pause < 5; ++pause)
        pauses.advance(RemindersAccessModel::pollInterval);
    // No pause may be left waiting: the polling has to end although full access never appeared.
    EXPECT_EQ(pauses.waiting(), 0u);
}

TEST_F(RemindersPageTest, FindTargetsUseTheFixedIds)
{
    auto page = makePage();
    QCoreApplication::processEvents();
    for (const char *id : {"reminders:schedule:tuesday", "reminders:booked", "reminders:conflict"})
        EXPECT_TRUE(appState.settingsFindTargets.contains(text(id))) << id;
    EXPECT_TRUE(appState.settingsFindTargets.value(text("reminders:schedule:tuesday"))
                    .texts.contains(QStringLiteral("tuesday")));

    // Searches the texts of all targets for a word that the timing text holds only at offset 0.
    // std::as_const keeps the loop from detaching the shared container.
    const auto timingFound = [this] {
        for (const auto &target : std::as_const(appState.settingsFindTargets)) {
            if (target.texts.join(u' ').contains(QStringLiteral("exactly")))
                return true;
        }
        return false;
    };
    config.setReminderOffsetMinutes(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(timingFound());
    // The old text must be replaced, not added to: after the change to 5 minutes "exactly" may no
    // longer be found. The targets are read after a pass of the event loop.
    config.setReminderOffsetMinutes(5);
    QCoreApplication::processEvents();
    EXPECT_FALSE(timingFound());
}

TEST_F(RemindersPageTest, CancelShowsWhileDirtyAndPutsEverythingBack)
{
    auto page = makePage();
    EXPECT_FALSE(page->cancelOverlay()->isVisible());
    // Two kinds of change, a radio and a day switch, so that Cancel is seen to restore more than
    // the last one; the look-ahead goes from 14 to 30 and back.
    page->lookAheadRadios()->rows()[2]->click();
    page->dayRows()[0]->toggle()->checkBox()->click();
    EXPECT_TRUE(page->cancelOverlay()->isVisible());
    page->cancelOverlay()->cancelButton()->click();
    EXPECT_FALSE(page->cancelOverlay()->isVisible());
    EXPECT_EQ(config.reminderLookAheadDays(), 14);
    EXPECT_TRUE(page->dayRows()[0]->controls()->isVisible());
    EXPECT_TRUE(page->lookAheadRadios()->rows()[1]->isChecked());
}

TEST_F(RemindersPageTest, QuittingWithTheWindowOpenSavesTheTypedValue)
{
    AppActivationService activation;
    AppSettingsWindowService window(activation, [this](AppStore &state, BotConfigStore &settings) {
        return new RemindersSettingsView(state, settings, services(access));
    });
    window.open(appState, config, SettingsTab::reminders);
    QTest::qWait(20);
    auto *page = window.window()->findChild<RemindersSettingsView *>();
    ASSERT_NE(page, nullptr);
    window.window()->activateWindow();
    page->maxBookings()->field()->setFocus();
    // setText puts the value in the field without Return or a loss of focus, so it is still
    // uncommitted when the window closes for quitting.
    page->maxBookings()->field()->setText(QStringLiteral("9"));
    window.closeForQuit();
    QTest::qWait(20);
    // Reads the saved file and not the config object, since the value has to be written out before
    // the program ends.
    EXPECT_TRUE(configFile().contains("\"maxBookingsPerWeek\": 9"));
}

TEST_F(RemindersPageTest, Screenshots)
{
    auto page = makePage();
    Screenshot::capture(*page, QSize(680, 500), QStringLiteral("reminders-default"));
    config.setReminderLookAheadDays(90);
    // Back to the top, so that the picture shows the look-ahead section with its warning.
    page->scrollArea()->verticalScrollBar()->setValue(0);
    Screenshot::capture(*page, QSize(680, 500), QStringLiteral("reminders-lookahead90"));
}

// The parameter is the text size offset in pixels, added to the default size.
class RemindersPageSizeTest : public RemindersPageTest, public ::testing::WithParamInterface<int>
{};

TEST_P(RemindersPageSizeTest, FitsTheWindowAtTheTextSize)
{
    // PageFit::check opens its own settings window at offset 0 and then stores the new offset, so
    // no makePage is needed. The defaults given here are the ones services() hands to the page, so
    // both see the change. At offset -2 a 13 pixel text must end at 11.
    PageFit::check(
        {appState, config, defaults}, SettingsTab::reminders,
        [this](AppStore &state, BotConfigStore &settings) {
            return new RemindersSettingsView(state, settings, services(access));
        },
        GetParam(), QStringLiteral("reminders-window"));
}

// Runs once for each of -2, 0, 3 and 8. offsetName turns them into Minus2, Offset0, Offset3 and
// Offset8, because a test name can't hold a minus sign.
INSTANTIATE_TEST_SUITE_P(TextSizes, RemindersPageSizeTest, ::testing::ValuesIn(PageFit::offsets()),
                         PageFit::offsetName);

} // namespace
