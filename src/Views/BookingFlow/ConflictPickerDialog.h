#pragma once

#include <QDialog>

class ConflictPickerViewModel;

// The Book Now conflict question: its texts, the two-column picker and "Book Selected" / "Cancel".
// Started from the tray, it has no parent window and is application-modal.
class ConflictPickerDialog : public QDialog
{
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Book Now — Scheduling Conflict");

    explicit ConflictPickerDialog(ConflictPickerViewModel &model, QWidget *parent = nullptr);
};
