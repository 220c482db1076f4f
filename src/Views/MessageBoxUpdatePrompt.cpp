/*
 * Puts each message in a modal box that blocks the caller until it is closed; offerUpdate turns
 * the button used into its answer.
 */
#include "Views/MessageBoxUpdatePrompt.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

const QString title = QStringLiteral("Ondrel");

} // namespace

UpdatePrompt::Choice MessageBoxUpdatePrompt::offerUpdate(const QString &shortVersion)
{
    QMessageBox box(QMessageBox::Information, title,
                    QStringLiteral("Ondrel ") + shortVersion + QStringLiteral(" is available."));
    QPushButton *install =
        box.addButton(QStringLiteral("Install and Relaunch"), QMessageBox::AcceptRole);
    QPushButton *later = box.addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
    box.setDefaultButton(install);
    // Escape or closing the window counts as this button, so dismissing the box yields
    // Choice::later and only the install button itself starts an update.
    box.setEscapeButton(later);
    box.exec();
    return box.clickedButton() == install ? Choice::installAndRelaunch : Choice::later;
}

void MessageBoxUpdatePrompt::showUpToDate()
{
    QMessageBox::information(nullptr, title, QStringLiteral("You're up to date."), QMessageBox::Ok);
}

void MessageBoxUpdatePrompt::showError(const QString &text)
{
    QMessageBox::warning(nullptr, title, text, QMessageBox::Ok);
}
