/*
 * Stacks a bold question, a hint, the picker and two buttons in one modal dialog. The picker works
 * straight on the model passed in, so that model must outlive the dialog, whose own result says
 * just accepted or rejected.
 */
#include "Views/BookingFlow/ConflictPickerDialog.h"

#include "Views/BookingFlow/ConflictPickerView.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ConflictPickerDialog::ConflictPickerDialog(ConflictPickerViewModel &model, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    setWindowModality(Qt::ApplicationModal);

    auto *message = new QLabel(title, this);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    auto *informative =
        new QLabel(QStringLiteral("Multiple sessions are available. Select one per column."), this);
    informative->setWordWrap(true);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Book Selected"), QDialogButtonBox::AcceptRole)
        ->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    // Both slots just close the dialog with a result code; nothing here undoes what was picked in
    // the model when Cancel is pressed.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(message);
    layout->addWidget(informative);
    layout->addWidget(new ConflictPickerView(model, this));
    layout->addWidget(buttons);
}
