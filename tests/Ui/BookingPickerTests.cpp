/*
 * Operates the two booking pickers through real widgets. View models are filled with candidates,
 * rows are clicked or pressed, and the choice is read back from the model, the dialog's result or
 * a signal. ConflictPickerAlertService puts the conflict dialog behind an awaitable task, which
 * yields a choice or, when its token is canceled, nothing. Several tests also capture a screenshot
 * of the state they have set up.
 */
#include "Ui/Screenshot.h"

#include "ViewModels/BookingFlow/BookMissedPickerViewModel.h"
#include "ViewModels/BookingFlow/ConflictPickerViewModel.h"
#include "Views/BookingFlow/BookMissedPickerView.h"
#include "Views/BookingFlow/ConflictPickerAlertService.h"
#include "Views/BookingFlow/ConflictPickerDialog.h"
#include "Views/BookingFlow/SessionRowButton.h"
#include "support/BookingSessions.h"
#include "support/ManualClock.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCoroTask>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace BookingSessions;

namespace {

const QSize conflictSize(560, 300);
const QSize missedSize(BookMissedPickerView::width, 460);

ConflictCandidate named(ConflictCandidate candidate, const char *name)
{
    candidate.session.name = QString::fromUtf8(name);
    return candidate;
}

// Tests pick rows by index and so depend on their order in the widget tree. In the conflict dialog
// index 1 is the second candidate of the first list; in the missed picker the last row is the
// upcoming session.
QList<SessionRowButton *> rows(QWidget &widget)
{
    return widget.findChildren<SessionRowButton *>();
}

// Compares only the start of the text, because a button may end in a count, as in "Book Selected
// (2)". The first match is returned, or null if there is none.
QPushButton *button(QWidget &widget, const QString &prefix)
{
    for (QPushButton *candidate : widget.findChildren<QPushButton *>()) {
        if (candidate->text().startsWith(prefix))
            return candidate;
    }
    return nullptr;
}

bool showsText(QWidget &widget, const QString &text)
{
    for (QLabel *label : widget.findChildren<QLabel *>()) {
        // isVisibleTo asks whether the label would show if the widget did, so this also works for
        // a dialog that is not on the screen. The text must match as a whole, not in part.
        if (label->isVisibleTo(&widget) && label->text() == text)
            return true;
    }
    return false;
}

TEST(ConflictPickerViewTest, BothColumnsWithAGrayedRowAndARankedWaitlist)
{
    ConflictCandidate waitlisted =
        named(candidate("B", hour(18, 30), hour(20), 2), "Pickleball Open Play : 3.5-4.0 DUPR");
    // Position 3 and a total of 7 become the text "Waitlist #3 of 7" checked below.
    waitlisted.session.waitlistPosition = 3;
    waitlisted.session.reservationTotalWaitlisted = 7;
    waitlisted.session.spotsRemaining = 0;
    ConflictPickerViewModel model(
        {named(candidate("A", hour(18), hour(20), 0), "Pickleball Open Play : 3.0-3.5 DUPR"),
         waitlisted},
        {named(candidate("N1", hour(19), hour(21), 1), "Drills & Skills"),
         named(candidate("N2", hour(20, 30), hour(22), 3), "Pickleball Open Play : All Levels")},
        true);
    ConflictPickerDialog dialog(model);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Book Now — Scheduling Conflict"));
    EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
    Screenshot::capture(dialog, conflictSize, QStringLiteral("conflictpicker-both-columns"));
    EXPECT_TRUE(showsText(dialog, QStringLiteral("conflicts")));
    EXPECT_TRUE(showsText(dialog, QStringLiteral("Waitlist #3 of 7")));
    // The session is named "Pickleball Open Play : 3.0-3.5 DUPR". The part after the colon has a
    // label of its own, or this exact match would fail.
    EXPECT_TRUE(showsText(dialog, QStringLiteral("3.0-3.5 DUPR")));

    // Index 1 is "B". The click has to reach the model, not just change how the row looks.
    QTest::mouseClick(rows(dialog).at(1), Qt::LeftButton);
    EXPECT_EQ(model.selectedPrevId(), QStringLiteral("B"));
    Screenshot::capture(dialog, conflictSize, QStringLiteral("conflictpicker-second-picked"));
}

TEST(ConflictPickerViewTest, AColumnOfOneIgnoresClicksAndShowsNoMarks)
{
    ConflictPickerViewModel model({candidate("A", hour(18), hour(20))}, {}, true);
    ConflictPickerDialog dialog(model);
    Screenshot::capture(dialog, conflictSize, QStringLiteral("conflictpicker-single"));
    EXPECT_FALSE(showsText(dialog, QStringLiteral("◉")));
    // Attached after the dialog is built and captured, so it counts only changes caused by the
    // click.
    QSignalSpy spy(&model, &ConflictPickerViewModel::changed);
    QTest::mouseClick(rows(dialog).at(0), Qt::LeftButton);
    EXPECT_EQ(spy.count(), 0);
}

// A screen reader hears each row by its session and time and presses it; Tab shows a ring on
// the row it reaches.
TEST(ConflictPickerViewTest, RowsAreNamedPressableAndShowTheirFocus)
{
    ConflictPickerViewModel model(
        {named(candidate("A", hour(18), hour(20), 0), "Pickleball Open Play : 3.0-3.5 DUPR"),
         named(candidate("B", hour(18, 30), hour(20), 1), "Drills & Skills")},
        {named(candidate("N1", hour(19), hour(21), 1), "Beginner Open Play")}, true);
    ConflictPickerDialog dialog(model);
    dialog.show();
    dialog.activateWindow();
    // Keyboard focus and the ring drawn for it need an active window, so the test can't go on
    // before the dialog is one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    SessionRowButton *second = rows(dialog).at(1);
    QAccessibleInterface *row = QAccessible::queryAccessibleInterface(second);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->text(QAccessible::Name).startsWith(QStringLiteral("Drills & Skills, ")))
        << row->text(QAccessible::Name).toStdString();
    ASSERT_NE(row->actionInterface(), nullptr);
    row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The press may take effect only after doAction has returned, so the test lets the event loop
    // run for up to two seconds until "B" is selected.
    EXPECT_TRUE(
        QTest::qWaitFor([&model] { return model.selectedPrevId() == QStringLiteral("B"); }, 2000));

    rows(dialog).at(0)->setFocus();
    QTest::keyClick(rows(dialog).at(0), Qt::Key_Tab);
    // The cast gives null if Tab lands on anything other than a session row.
    auto *focused = qobject_cast<SessionRowButton *>(QApplication::focusWidget());
    ASSERT_NE(focused, nullptr);
    // Samples one pixel of the ring, at the left edge and half way down. It must have exactly the
    // palette's highlight color.
    const QColor ring = focused->grab().toImage().pixelColor(0, focused->height() / 2);
    EXPECT_EQ(ring, focused->palette().color(QPalette::Highlight));
}

TEST(ConflictPickerAlertTest, TheWaitingQuestionBlocksTheOtherWindowsAndStopClosesIt)
{
    // A second visible window, needed to take the focus away from the question further down.
    QWidget settingsWindow;
    settingsWindow.show();
    ConflictPickerAlertService service;
    const CancellationToken token;
    QCoro::Task<std::optional<ConflictPickerService::Choice>> asked = service.show(
        {candidate("A", hour(18), hour(20))}, {candidate("N", hour(19), hour(21))}, true, token);
    // A QCoro task runs at once up to its first suspension, so the dialog already exists here
    // although nothing has been awaited.
    ConflictPickerDialog *dialog = service.waiting();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(QApplication::activeModalWidget(), dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    // The question belongs to the picker that asked it.
    const ConflictPickerAlertService other;
    EXPECT_EQ(other.waiting(), nullptr);
    EXPECT_FALSE(other.raiseWaiting());
    // A click elsewhere (the settings window) and then on the icon brings it back to the front.
    settingsWindow.activateWindow();
    // The result tells whether there was a question to raise: true here, false for the other
    // service above and false again once this question has ended.
    EXPECT_TRUE(service.raiseWaiting());
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));

    token.cancel();
    // The answer arrives through the event loop, as every awaited signal does.
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked.isReady(); }, 1'000));
    // Canceling ends the question without a choice, so the task yields std::nullopt instead of a
    // Choice.
    EXPECT_EQ(QCoro::waitFor(std::move(asked)), std::nullopt);
    EXPECT_EQ(service.waiting(), nullptr);
    EXPECT_FALSE(service.raiseWaiting());
}

TEST(ConflictPickerAlertTest, AnAnswerComesBackForTheRunToBook)
{
    ConflictPickerAlertService service;
    QCoro::Task<std::optional<ConflictPickerService::Choice>> asked =
        service.show({candidate("A", hour(18), hour(20))}, {}, true, CancellationToken());
    ConflictPickerDialog *dialog = service.waiting();
    ASSERT_NE(dialog, nullptr);
    // No row is clicked before. The only candidate of the first list counts as selected from the
    // start, so this press alone answers with "A".
    QTest::mouseClick(button(*dialog, QStringLiteral("Book Selected")), Qt::LeftButton);
    const std::optional<ConflictPickerService::Choice> choice = QCoro::waitFor(std::move(asked));
    ASSERT_TRUE(choice.has_value());
    ASSERT_TRUE(choice->previous.has_value());
    EXPECT_EQ(choice->previous->id(), QStringLiteral("A"));
}

TEST(ConflictPickerViewTest, BookSelectedAcceptsAndCancelRejects)
{
    ConflictPickerViewModel model({candidate("A", hour(18), hour(20))}, {}, true);
    ConflictPickerDialog dialog(model);
    // open shows the dialog without blocking, so the click can follow in the same test; exec would
    // wait here. The dialog is then opened again, and the second result replaces the first.
    dialog.open();
    QTest::mouseClick(button(dialog, QStringLiteral("Book Selected")), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    dialog.open();
    QTest::mouseClick(button(dialog, QStringLiteral("Cancel")), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// A runs 10:00–11:00, B 11:15–12:15 and C 14:00–15:00; the upcoming U runs 14:30–15:30. A and B
// are 15 minutes apart, less than the gap of 30, so they exclude each other unless back-to-back
// sessions are allowed. C and U overlap by half an hour and clash in either case.
BookMissedPickerViewModel missedModel(bool allowBackToBack)
{
    return BookMissedPickerViewModel(
        {named(candidate("A", hour(10), hour(11), 0), "Pickleball Open Play : 3.0-3.5 DUPR"),
         named(candidate("B", hour(11, 15), hour(12, 15), 1), "Pickleball Open Play : 3.5+"),
         named(candidate("C", hour(14), hour(15), 2), "Round Robin Social")},
        {named(candidate("U", hour(14, 30), hour(15, 30), 1), "Pickleball Open Play : 4.0+")},
        allowBackToBack, 30);
}

class BookMissedPickerViewTest : public testing::Test
{
protected:
    // Eight o'clock is before each session of missedModel, so none of them has begun.
    ManualClock clock{hour(8)};
};

TEST_F(BookMissedPickerViewTest, InitialChoiceWithTheGapAndAnOpeningText)
{
    BookMissedPickerViewModel model = missedModel(false);
    model.upcomingConflicts();
    BookMissedPickerView view(model, clock);
    Screenshot::capture(view, missedSize, QStringLiteral("bookmissedpicker-initial"));
    EXPECT_TRUE(showsText(view, QStringLiteral("Sessions need 30+ min gap between them.")));
    EXPECT_TRUE(showsText(view, QStringLiteral("conflicts with a checked session")));
    // Back-to-back sessions are not allowed here, so only one of A and B can be ticked. Together
    // with C that makes two.
    EXPECT_EQ(button(view, QStringLiteral("Book"))->text(), QStringLiteral("Book Selected (2)"));
}

TEST_F(BookMissedPickerViewTest, WaitingForAnUpcomingSessionGraysTheCandidateItClashesWith)
{
    BookMissedPickerViewModel model = missedModel(true);
    BookMissedPickerView view(model, clock);
    view.show();
    // The last row is U. Choosing to wait for it unticks C, which is still running when U starts.
    QTest::mouseClick(rows(view).last(), Qt::LeftButton);
    EXPECT_EQ(model.waitForIds(), QSet<QString>{QStringLiteral("U")});
    EXPECT_FALSE(model.checkedIds().contains(QStringLiteral("C")));
    Screenshot::capture(view, missedSize, QStringLiteral("bookmissedpicker-waiting"));
}

TEST_F(BookMissedPickerViewTest, EmptyPickerCanOnlyCancel)
{
    BookMissedPickerViewModel model({}, {}, true, 30);
    BookMissedPickerView view(model, clock);
    Screenshot::capture(view, missedSize, QStringLiteral("bookmissedpicker-empty"));
    QPushButton *book = button(view, QStringLiteral("Book Selected"));
    ASSERT_NE(book, nullptr);
    EXPECT_FALSE(book->isEnabled());
    QSignalSpy booked(&model, &BookMissedPickerViewModel::bookRequested);
    // The shortcut is tried as well as the button, because a disabled button alone would not show
    // that the keys do nothing.
    QTest::keyClick(&view, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(booked.count(), 0);
    QSignalSpy cancelled(&model, &BookMissedPickerViewModel::cancelled);
    // Canceling needs no ticked session and so still works in an empty picker.
    QTest::keyClick(&view, Qt::Key_Escape, Qt::ControlModifier);
    EXPECT_EQ(cancelled.count(), 1);
}

TEST_F(BookMissedPickerViewTest, ControlReturnBooksTheTickedSessions)
{
    BookMissedPickerViewModel model = missedModel(true);
    BookMissedPickerView view(model, clock);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QSignalSpy booked(&model, &BookMissedPickerViewModel::bookRequested);
    QTest::keyClick(&view, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(booked.count(), 1);
    // Back-to-back sessions are allowed, so the 15 minutes between A and B don't matter and all
    // three are ticked from the start. The signal carries their ids in list order, without the
    // upcoming U.
    EXPECT_EQ(booked.at(0).at(0).toStringList(),
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
}

} // namespace
