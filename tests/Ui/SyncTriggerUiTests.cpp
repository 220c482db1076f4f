/*
 * Drives the real no-internet message box from inside its own wait. The test body blocks in
 * waitFor until the alert's coroutine ends, so a timer callback does the inspecting and then
 * clicks the button that lets the wait finish.
 */
#include "Views/MessageBoxAlertService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QCoro::Task<> showAndNote(MessageBoxAlertService *alert, bool *closed)
{
    // The flag is set after the await resumes, so a false value seen by the timer proves that the
    // alert is still pending.
    co_await alert->showNoInternetAlert();
    *closed = true;
}

TEST(MessageBoxAlertService, ShowsOneWarningWithOKAndReturnsWhenClosed)
{
    MessageBoxAlertService alert;
    bool closed = false;
    QMessageBox *shown = nullptr;
    QTimer::singleShot(0, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                shown = box;
        }
        ASSERT_NE(shown, nullptr);
        EXPECT_FALSE(closed);
        EXPECT_EQ(shown->text(), QStringLiteral("No Internet Connection"));
        EXPECT_EQ(shown->informativeText(),
                  QStringLiteral("Sync requires an internet connection. Please check your "
                                 "network and try again."));
        EXPECT_EQ(shown->icon(), QMessageBox::Warning);
        EXPECT_EQ(shown->windowModality(), Qt::ApplicationModal);
        ASSERT_EQ(shown->buttons().size(), 1);
        // Qt button labels may carry an ampersand as a mnemonic mark, so it is stripped before
        // comparing.
        EXPECT_EQ(shown->buttons().first()->text().remove(QLatin1Char('&')), QStringLiteral("OK"));
        shown->buttons().first()->click();
    });

    QCoro::waitFor(showAndNote(&alert, &closed));

    EXPECT_TRUE(closed);
}

} // namespace
