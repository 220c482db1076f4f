/*
 * Tests the calendar settings page from access status through moving events between accounts to
 * deleting them, with the fixture's stores behind it. Services that a test may want to control,
 * such as the event store access and the sleeper, are passed in for each page, and folder openings
 * are recorded instead of carried out. Moves run as coroutines that pause in the sleeper, so
 * GateSleeper can hold one halfway while the page is inspected or destroyed. Results are read both
 * from the widgets and from config, the log, the preferences and the events themselves.
 */
#include "Ui/Animations.h"
#include "Ui/PageFit.h"
#include "Ui/Screenshot.h"
#include "ViewModels/Calendar/CalendarSettingsViewModel.h"
#include "Views/Settings/Calendar/CalendarSettingsView.h"
#include "Views/Settings/Calendar/DeleteCalendarEventsConfirmView.h"
#include "Views/Settings/Components/BusyIndicator.h"
#include "Views/Settings/Components/DontAskAgainToggle.h"
#include "Views/Settings/Components/RowActivatingLabeledContent.h"
#include "Views/Settings/Components/WholeRowToggleStyle.h"
#include "support/CalendarHome.h"
#include "support/InMemoryEventStoreAccess.h"
#include "support/QtPrinting.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <coroutine>
#include <utility>
#include <vector>

namespace {

using Status = AuthorizationStatus;
using Highlight = AppStore::SettingsHighlight;

// Holds every pause until the test opens the gate; a test opens it before it ends.
class GateSleeper final : public Sleeper
{
public:
    // Ignores the length of the pause and the cancellation token, so neither time nor a cancel
    // ends it; only open() does.
    QCoro::Task<> sleep(std::chrono::milliseconds, CancellationToken) override
    {
        co_await Wait{*this};
    }

    // Resumes the waiting coroutines inside this call, one after another, so a caller can check
    // their results as soon as it returns. The list is swapped for an empty one first, because a
    // resumed coroutine may sleep again and add to m_waiting during the loop. Such a new pause
    // waits for the next open().
    void open()
    {
        for (const std::coroutine_handle<> waiting : std::exchange(m_waiting, {}))
            waiting.resume();
    }

private:
    struct Wait
    {
        GateSleeper &gate;
        // Suspends without exception, even when the gate was opened earlier: open() releases those
        // waiting now and does not leave the gate open.
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting) { gate.m_waiting.push_back(waiting); }
        void await_resume() const noexcept {}
    };

    // Plain handles that own nothing. One dropped without being resumed leaves its coroutine
    // suspended for good, with the rest of its work undone.
    std::vector<std::coroutine_handle<>> m_waiting;
};

// Like the booking fixture, it inherits its stores, so they outlive the pages. A test with its own
// access or sleeper declares it before the page, and it is then destroyed after the page.
class CalendarPageTest : public ::testing::Test, protected CalendarHome
{
protected:
    explicit CalendarPageTest(bool granted = true)
        : CalendarHome(granted)
    {}

    // Fills Services by position, so the order here has to follow the order of its members. The
    // last entry stands in for opening a folder and only notes the path in opened; it captures
    // this, so the page must not outlive the fixture.
    CalendarSettingsView::Services services(EventStoreAccess &pageAccess, Sleeper &pageSleeper)
    {
        return {service,     logStore,   clock,
                pageSleeper, pageAccess, root,
                preferences, defaults,   [this](const QString &folder) { opened << folder; }};
    }

    // Shown at the settings window's page size.
    std::unique_ptr<CalendarSettingsView> page(EventStoreAccess &pageAccess, Sleeper &pageSleeper,
                                               QSize size = QSize(680, 500))
    {
        // Waits for the window to be exposed, not active. Tests that need keyboard focus have to
        // activate it themselves.
        auto made = std::make_unique<CalendarSettingsView>(appState, config,
                                                           services(pageAccess, pageSleeper));
        made->resize(size);
        made->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(made.get()));
        return made;
    }
    std::unique_ptr<CalendarSettingsView> page() { return page(access, sleeper); }

    static QStringList pickerTexts(const QComboBox &picker)
    {
        QStringList texts;
        for (int index = 0; index < picker.count(); ++index)
            texts << picker.itemText(index);
        return texts;
    }

    // Changing the index from code does not emit activated, which Qt keeps for a choice by the
    // user, so it is emitted by hand. The assertion leaves only this helper when the id is
    // missing; the calling test goes on.
    static void pick(QComboBox &picker, const QString &id)
    {
        const int index = picker.findData(id);
        ASSERT_GE(index, 0);
        picker.setCurrentIndex(index);
        Q_EMIT picker.activated(index);
    }

    QStringList opened;
};

// Ties an access status to the sentence and the button shown for it. A null button means that the
// button is hidden, so its text is not compared.
struct AccessCase
{
    const char *name;
    Status status;
    const char *text;
    // None: no button.
    const char *button;
};

class CalendarAccessRowTest : public CalendarPageTest,
                              public ::testing::WithParamInterface<AccessCase>
{};

TEST_P(CalendarAccessRowTest, ShowsTheStatusAndItsAction)
{
    InMemoryEventStoreAccess pageAccess(GetParam().status);
    const auto shown = page(pageAccess, sleeper);

    EXPECT_EQ(shown->statusText()->text(), QString::fromUtf8(GetParam().text));
    EXPECT_EQ(shown->accessButton()->isVisible(), GetParam().button != nullptr);
    if (GetParam().button) {
        EXPECT_EQ(shown->accessButton()->text(), QString::fromUtf8(GetParam().button));
    }
    // Anything short of full access, write-only included, keeps both the account picker and the
    // delete button disabled.
    const bool full = GetParam().status == Status::fullAccess;
    EXPECT_EQ(shown->accountPicker()->isEnabled(), full);
    EXPECT_EQ(shown->deleteButton()->isEnabled(), full);
}

const char *const required = "Access required to create and update events in the calendar folder.";

// The four statuses without full access share one sentence but not one action: denied and
// restricted lead to the folder, while not determined and write-only can still ask for access.
INSTANTIATE_TEST_SUITE_P(
    Statuses, CalendarAccessRowTest,
    ::testing::Values(AccessCase{"Full", Status::fullAccess,
                                 "Access granted — events can be created and updated.", nullptr},
                      AccessCase{"Denied", Status::denied, required, "Open Calendar Folder"},
                      AccessCase{"Restricted", Status::restricted, required,
                                 "Open Calendar Folder"},
                      AccessCase{"NotDetermined", Status::notDetermined, required, "Allow Access"},
                      AccessCase{"WriteOnly", Status::writeOnly, required, "Allow Access"}),
    [](const auto &testInfo) { return std::string(testInfo.param.name); });

// Crosses the highlight with the access status. The page points at the access row only when both
// hold: it was asked to and access is missing.
struct PointerCase
{
    const char *name;
    bool highlighted;
    Status status;
    bool pointsAtAccess;
};

class CalendarPointerTest : public CalendarPageTest,
                            public ::testing::WithParamInterface<PointerCase>
{};

TEST_P(CalendarPointerTest, WarnsOutlinesAndScrollsOnlyWhileAccessIsMissing)
{
    if (GetParam().highlighted)
        appState.setSettingsHighlight(Highlight::calendarPermission);
    InMemoryEventStoreAccess pageAccess(GetParam().status);
    // At 260 px high the content does not fit, which gives the page something to scroll. The
    // assertion on the maximum guards this, since without a range the checks for no scrolling
    // would pass for nothing.
    const auto shown = page(pageAccess, sleeper, QSize(680, 260));
    const QScrollBar *bar = shown->scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    EXPECT_EQ(shown->warningLine()->isVisible(), GetParam().pointsAtAccess);
    EXPECT_EQ(shown->accessButtonOutlined() && shown->accessButton()->isVisible(),
              GetParam().pointsAtAccess);
    // Even when the page is going to scroll, it opens at the top: the movement begins only after a
    // delay.
    EXPECT_EQ(bar->value(), 0);
    if (!GetParam().pointsAtAccess) {
        // Waits out the page's own scroll delay and 150 ms more, so a scroll that merely starts
        // late is caught too.
        QTest::qWait(int(CalendarSettingsView::scrollDelay.count()) + 150);
        EXPECT_EQ(bar->value(), 0);
        return;
    }
    // Eased as the Reminders page's scroll is, to the same end.
    QTRY_VERIFY_WITH_TIMEOUT(bar->findChild<QPropertyAnimation *>() != nullptr, 5000);
    // The animation is a child of the scroll bar, so it is found by type from there. It has to be
    // looked up while it exists, hence the polling before this.
    const auto *scroll = bar->findChild<QPropertyAnimation *>();
    EXPECT_EQ(scroll->duration(), 250);
    EXPECT_EQ(scroll->easingCurve().type(), QEasingCurve::InOutQuad);
    finishAnimations(*shown);
    EXPECT_EQ(bar->value(), scroll->endValue().toInt());
    // Shows that the end value is a real distance, as the comparison above would also hold for a
    // scroll from 0 to 0.
    EXPECT_GT(bar->value(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Highlights, CalendarPointerTest,
    ::testing::Values(PointerCase{"MissingAccess", true, Status::notDetermined, true},
                      PointerCase{"Denied", true, Status::denied, true},
                      PointerCase{"AlreadyFull", true, Status::fullAccess, false},
                      PointerCase{"NoPointer", false, Status::denied, false}),
    [](const auto &testInfo) { return std::string(testInfo.param.name); });

// Starts without access by passing false up to CalendarHome. The constructor is needed because
// CalendarPageTest grants access by default.
class CalendarFreshFolderTest : public CalendarPageTest
{
protected:
    CalendarFreshFolderTest()
        : CalendarPageTest(false)
    {}
};

TEST_F(CalendarFreshFolderTest, AllowAccessGrantsPollsAndFillsThePicker)
{
    appState.setSettingsHighlight(Highlight::calendarPermission);
    const auto shown = page();
    ASSERT_EQ(shown->accessButton()->text(), QStringLiteral("Allow Access"));
    EXPECT_TRUE(shown->accountPicker()->isEnabled() == false);
    EXPECT_EQ(pickerTexts(*shown->accountPicker()), QStringList{QStringLiteral("—")});

    // One click has to grant access, clear the highlight and reload the accounts. The checks
    // follow without a wait, so the page must be up to date when the click returns.
    QTest::mouseClick(shown->accessButton(), Qt::LeftButton);

    EXPECT_EQ(appState.settingsHighlight(), std::nullopt);
    EXPECT_EQ(shown->calendarStatus(), Status::fullAccess);
    EXPECT_FALSE(shown->warningLine()->isVisible());
    EXPECT_FALSE(shown->accessButton()->isVisible());
    EXPECT_TRUE(shown->accountPicker()->isEnabled());
    EXPECT_EQ(pickerTexts(*shown->accountPicker()),
              (QStringList{QStringLiteral("On This Computer"), QStringLiteral("Work")}));
    EXPECT_EQ(shown->accountPicker()->currentText(), QStringLiteral("On This Computer"));
    // The picker first shown with "—" grows to its longest account.
    QCoreApplication::processEvents();
    QComboBox &picker = *shown->accountPicker();
    // Asks the style for the part of the combo box that shows text, without frame and arrow. The
    // whole widget's width would pass even with the account name cut short.
    QStyleOptionComboBox option;
    option.initFrom(&picker);
    const QRect text = picker.style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                      QStyle::SC_ComboBoxEditField, &picker);
    EXPECT_GE(text.width(),
              picker.fontMetrics().horizontalAdvance(QStringLiteral("On This Computer")))
        << picker.width() << " px wide";
}

// Opened by a sync to ask for access, the page hands the keyboard to Allow Access: Return
// presses it.
TEST_F(CalendarFreshFolderTest, AllowAccessTakesTheFocusAndReturnPressesIt)
{
    appState.setSettingsHighlight(Highlight::calendarPermission);
    const auto shown = page();
    // page() waits only for exposure, but a button can take the focus only in an active window.
    shown->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shown->window()));
    QTRY_VERIFY_WITH_TIMEOUT(shown->accessButton()->hasFocus(), 5000);
    // Sent to whatever holds the focus and not to the button by name, so it also proves that the
    // keyboard really ended up there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(shown->calendarStatus(), Status::fullAccess);
}

TEST_F(CalendarFreshFolderTest, AnUnusableFolderIsDeniedAndOpensItsNearestFolder)
{
    // The tests run as root, which ignores mode bits: a file where a folder belongs stops it.
    const QString dataHome = QFileInfo(QFileInfo(root).path()).path();
    // Takes away the folder that holds root, then puts a plain file in dataHome, so the path to
    // root can no longer be created.
    ASSERT_TRUE(QDir(QFileInfo(root).path()).removeRecursively());
    ASSERT_TRUE(TestFiles::write(dataHome + QStringLiteral("/Ondrel"), "not a folder"));
    const auto shown = page();

    EXPECT_EQ(shown->calendarStatus(), Status::denied);
    EXPECT_EQ(shown->accessButton()->text(), QStringLiteral("Open Calendar Folder"));
    EXPECT_TRUE(opened.isEmpty());
    QTest::mouseClick(shown->accessButton(), Qt::LeftButton);
    // The nearest folder that still exists above root is dataHome, so that is what the button
    // opens. Before the click the list was empty: showing the page opens nothing.
    EXPECT_EQ(opened, QStringList{dataHome});
}

TEST_F(CalendarPageTest, ThePickerIsDisabledWhileMoving)
{
    GateSleeper held;
    const auto shown = page(access, held);
    ASSERT_TRUE(shown->accountPicker()->isEnabled());

    // No program events exist yet, so the move starts without an alert and then stops at its first
    // pause in held. That keeps the page in its moving state for the checks below.
    pick(*shown->accountPicker(), workId);

    EXPECT_FALSE(shown->accountPicker()->isEnabled());
    EXPECT_TRUE(shown->movingLine()->isVisible());
    const auto *spinner = shown->movingLine()->findChild<BusyIndicator *>();
    ASSERT_NE(spinner, nullptr);
    const int firstAngle = spinner->angle();
    // A changed angle shows that the spinner turns and is not just drawn. The polling also runs
    // the event loop, which its animation needs.
    QTRY_VERIFY_WITH_TIMEOUT(spinner->angle() != firstAngle, 1000);
    // The move finishes inside open(), so the picker, the moving line and the result text can be
    // checked straight away.
    held.open();
    EXPECT_TRUE(shown->accountPicker()->isEnabled());
    EXPECT_FALSE(shown->movingLine()->isVisible());
    EXPECT_EQ(shown->moveResultLabel()->text(),
              QStringLiteral("✓ Pickleball calendars now live in Work."));
    EXPECT_EQ(shown->accountPicker()->currentData().toString(), workId);
}

struct AlertCase
{
    const char *name;
    int count;
    const char *button;
};

class CalendarMoveAlertTest : public CalendarPageTest,
                              public ::testing::WithParamInterface<AlertCase>
{};

TEST_P(CalendarMoveAlertTest, AsksBeforeMovingAndMovesOnConfirmation)
{
    addProgramEvents(workId, GetParam().count);
    const auto shown = page();
    ASSERT_EQ(shown->accountPicker()->currentData().toString(), workId);

    // With events to move, the pick only raises the alert. Nothing moves until its button is
    // pressed.
    pick(*shown->accountPicker(), EventStore::localSourceIdentifier);

    QMessageBox *alert = shown->moveAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    EXPECT_EQ(alert->text(), QStringLiteral("Move pickleball events?"));
    EXPECT_EQ(alert->informativeText(),
              QStringLiteral("Every event the app created (") + QString::number(GetParam().count) +
                  QStringLiteral(", past and upcoming) moves to On This Computer. Old Pickleball "
                                 "calendars are deleted once empty; events you added yourself "
                                 "are never touched."));
    QStringList buttons;
    for (QAbstractButton *button : alert->buttons())
        buttons << button->text();
    // The order of buttons in a message box depends on the platform, so the texts are sorted
    // before they are compared.
    buttons.sort();
    EXPECT_EQ(buttons,
              (QStringList{QStringLiteral("Cancel"), QString::fromUtf8(GetParam().button)}));
    Screenshot::capture(*alert, alert->sizeHint(),
                        QStringLiteral("calendar-movealert-") +
                            QString::fromLatin1(GetParam().name));

    for (QAbstractButton *button : alert->buttons()) {
        if (button->text() != QStringLiteral("Cancel"))
            button->click();
    }
    // The map must hold a single account. An event left behind in Work would add a second entry
    // and fail the comparison.
    EXPECT_EQ(programEventsByAccount(),
              (QMap<QString, int>{{EventStore::localSourceIdentifier, GetParam().count}}));
    EXPECT_EQ(shown->accountPicker()->currentData().toString(), EventStore::localSourceIdentifier);
    EXPECT_EQ(config.calendarAccountId(), EventStore::localSourceIdentifier);
}

// Counts of 1 and 3 cover the singular and the plural of the button text.
INSTANTIATE_TEST_SUITE_P(Counts, CalendarMoveAlertTest,
                         ::testing::Values(AlertCase{"one", 1, "Move 1 Event"},
                                           AlertCase{"three", 3, "Move 3 Events"}),
                         [](const auto &testInfo) { return std::string(testInfo.param.name); });

TEST_F(CalendarPageTest, TheAlertsCancelRestoresThePickerAndWritesNothing)
{
    addProgramEvents(workId, 2);
    const auto shown = page();
    pick(*shown->accountPicker(), EventStore::localSourceIdentifier);
    ASSERT_NE(shown->moveAlert(), nullptr);

    // Escape acts as the Cancel button of the message box.
    QTest::keyClick(shown->moveAlert(), Qt::Key_Escape);

    EXPECT_FALSE(shown->model().pendingMove());
    // pick() had already switched the combo box to the local account, so the page has to set it
    // back to Work.
    EXPECT_EQ(shown->accountPicker()->currentData().toString(), workId);
    EXPECT_TRUE(logStore.entries().isEmpty());
    EXPECT_FALSE(QFile::exists(config.configPath()));
    EXPECT_EQ(programEventsByAccount(), (QMap<QString, int>{{workId, 2}}));
}

TEST_F(CalendarPageTest, TheDeleteSheetFollowsItsSwitchesAndCancelRecordsNothing)
{
    addProgramEvents(workId, 1);
    const auto shown = page();
    QTest::mouseClick(shown->deleteButton(), Qt::LeftButton);
    DeleteCalendarEventsConfirmView *sheet = shown->deleteSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_FALSE(sheet->includePastSwitch()->isChecked());
    EXPECT_EQ(sheet->scopeLabel()->text(), QStringLiteral("Only upcoming events will be deleted."));
    EXPECT_EQ(sheet->confirmButton()->text(), QStringLiteral("Delete Upcoming Events"));
    EXPECT_FALSE(sheet->nextTimeLabel()->isVisible());
    Screenshot::capture(*sheet, sheet->sizeHint(), QStringLiteral("calendar-deletesheet"));

    // Makes the "Next time" sentence follow the past events switch: it speaks of upcoming events
    // now and of both once that switch is on.
    sheet->dontAskAgain()->checkBox()->setChecked(true);
    EXPECT_EQ(sheet->nextTimeLabel()->text(),
              QStringLiteral("Next time, only upcoming events are deleted without asking."));
    sheet->includePastSwitch()->setChecked(true);
    EXPECT_EQ(sheet->scopeLabel()->text(),
              QStringLiteral("Past and upcoming events will be deleted."));
    EXPECT_EQ(sheet->confirmButton()->text(), QStringLiteral("Delete All Events"));
    EXPECT_EQ(sheet->nextTimeLabel()->text(),
              QStringLiteral("Next time, past and upcoming events are deleted without asking."));
    Screenshot::capture(*sheet, sheet->sizeHint(), QStringLiteral("calendar-deletesheet-past"));

    QTest::keyClick(sheet, Qt::Key_Escape);
    // Gives the event loop a turn, so that work queued while the sheet closed has run before the
    // checks that nothing was recorded.
    QTest::qWait(0);

    // Both switches were on when the sheet was cancelled, and neither choice may be kept. The one
    // event has to be there still.
    EXPECT_TRUE(preferences.skipped().isEmpty());
    EXPECT_FALSE(defaults.contains(ConfirmationPreferenceStore::includePastKey));
    EXPECT_EQ(programEventsByAccount(), (QMap<QString, int>{{workId, 1}}));
    EXPECT_TRUE(logStore.entries().isEmpty());
}

TEST_F(CalendarPageTest, DontAskAgainWithPastEventsDeletesAtOnceNextTime)
{
    addProgramEvents(workId, 2, EventKitNaming::title(QString()), -3);
    const auto shown = page();
    QTest::mouseClick(shown->deleteButton(), Qt::LeftButton);
    DeleteCalendarEventsConfirmView *sheet = shown->deleteSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->includePastSwitch()->setChecked(true);
    sheet->dontAskAgain()->checkBox()->setChecked(true);

    // Confirming does two things: it stores the skipped question together with the past events
    // choice, and it deletes. The stored choice matters because the next deletion has no sheet to
    // ask it on.
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);

    EXPECT_TRUE(preferences.isSkipped(ConfirmationPreferenceStore::Kind::deleteCalendarEvents));
    EXPECT_EQ(defaults.stringList(ConfirmationPreferenceStore::skippedKey),
              QStringList{QStringLiteral("deleteCalendarEvents")});
    EXPECT_EQ(defaults.boolean(ConfirmationPreferenceStore::includePastKey), true);
    EXPECT_EQ(shown->clearResultLabel()->text(),
              QStringLiteral("✓ Deleted 2 pickleball calendar events (past + upcoming)."));

    addProgramEvents(workId, 1, EventKitNaming::title(QString()), -2);
    // This time the deletion runs straight from the button, with the remembered choice. The result
    // counts only this run, so it says 1 event and not 3.
    QTest::mouseClick(shown->deleteButton(), Qt::LeftButton);
    QTest::qWait(0);

    EXPECT_TRUE(programEventsByAccount().isEmpty());
    EXPECT_EQ(shown->clearResultLabel()->text(),
              QStringLiteral("✓ Deleted 1 pickleball calendar event (past + upcoming)."));
}

TEST_F(CalendarPageTest, AMoveEndsAndWritesItsEntryAfterThePageCloses)
{
    GateSleeper held;
    auto shown = page(access, held);
    pick(*shown->accountPicker(), workId);
    ASSERT_TRUE(shown->model().isMoving());

    // Destroys the page while its move is suspended in held. The move has to keep alive what it
    // needs without the page, since open() resumes it after the page is gone.
    shown.reset();
    held.open();

    ASSERT_EQ(logStore.entries().size(), 1);
    // The log entry carries the same sentence as the page's result label, without the check mark
    // in front.
    EXPECT_EQ(logStore.entries().first().output,
              QStringLiteral("Pickleball calendars now live in Work."));
    EXPECT_EQ(config.calendarAccountId(), workId);
}

TEST_F(CalendarPageTest, TheRowsAnswerAClickOnTheirLabels)
{
    const auto shown = page();
    WholeRowToggleStyle *removePast = shown->removePastSwitch();
    ASSERT_FALSE(removePast->isOn());

    // Three ways to flip one setting follow each other: the label turns it on, Return on the check
    // box turns it off, and the caption turns it on again.
    QTest::mouseClick(removePast->labelSide(), Qt::LeftButton);
    EXPECT_TRUE(config.removePastCalendarEvents());
    removePast->checkBox()->setFocus();
    QTest::keyClick(removePast->checkBox(), Qt::Key_Return);
    EXPECT_FALSE(config.removePastCalendarEvents());
    auto *caption = qobject_cast<QLabel *>(removePast->labelSide()->layout()->itemAt(1)->widget());
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), removePast->checkBox()->accessibleDescription());
    QTest::mouseClick(caption, Qt::LeftButton);
    EXPECT_TRUE(config.removePastCalendarEvents());

    QComboBox *picker = shown->accountPicker();
    ASSERT_TRUE(picker->isEnabled());
    // The row is reached as the picker's direct parent; a widget put between them would make this
    // cast null.
    auto *row = qobject_cast<RowActivatingLabeledContent *>(picker->parentWidget());
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row->labelSide(), Qt::LeftButton);
    EXPECT_TRUE(picker->view()->isVisible());
    // Closes the popup that the label click opened before the page is destroyed.
    picker->hidePopup();
}

TEST_F(CalendarPageTest, RendersThePage)
{
    addProgramEvents(EventStore::localSourceIdentifier, 2);
    const auto shown = page();
    Screenshot::capture(*shown, QSize(680, 900), QStringLiteral("calendar-page"));
    appState.setSettingsHighlight(Highlight::calendarPermission);
    // Lets a second page show missing access while the fixture's own access stays granted. It is
    // declared before that page so that it outlives it.
    InMemoryEventStoreAccess missing(Status::notDetermined);
    const auto pointed = page(missing, sleeper);
    Screenshot::capture(*pointed, QSize(680, 900), QStringLiteral("calendar-accessmissing"));
}

class CalendarPageSizeTest : public CalendarPageTest, public ::testing::WithParamInterface<int>
{};

// The page is made with the state and settings handed to the callback, while services() still
// supplies the fixture's own access, sleeper and stores.
TEST_P(CalendarPageSizeTest, FitsTheWindowAtTheTextSize)
{
    PageFit::check(
        {appState, config, defaults}, SettingsTab::calendar,
        [this](AppStore &state, BotConfigStore &settings) {
            return new CalendarSettingsView(state, settings, services(access, sleeper));
        },
        GetParam(), QStringLiteral("calendar-window"));
}

INSTANTIATE_TEST_SUITE_P(TextSizes, CalendarPageSizeTest, ::testing::ValuesIn(PageFit::offsets()),
                         PageFit::offsetName);

} // namespace
