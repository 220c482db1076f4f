#pragma once

#include "ViewModels/Settings/NumberStepperModel.h"

#include <QWidget>

#include <optional>

class QLineEdit;
class QToolButton;
class RowActivatingLabeledContent;
class UserDefaults;

// The row of a bounded whole-number setting: label, optional info tip, a number field and up and
// down arrows. Typing keeps only digits; Return accepts a number within the range and otherwise
// shows the current value again; it never clamps. Leaving the field commits nothing.
class NumberStepperView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int fieldWidth = 44;

    NumberStepperView(const QString &label, const std::optional<QString> &info, qint64 value,
                      NumberStepperModel::Range range, UserDefaults &defaults,
                      QWidget *parent = nullptr);

    qint64 value() const { return m_value; }
    // A change from outside (a Cancel, an import): the field shows it, dropping any typing.
    void setValue(qint64 value);
    // The field's Return.
    void commit();

    RowActivatingLabeledContent *row() const { return m_row; }
    QLineEdit *field() const { return m_field; }
    QToolButton *upButton() const { return m_up; }
    QToolButton *downButton() const { return m_down; }

Q_SIGNALS:
    // Each write of the member's: an accepted Return (also of the same value) or a step.
    void valueChanged(qint64 value);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void filterTyping(const QString &typed);
    void step(int by);
    void write(qint64 value);

    qint64 m_value;
    NumberStepperModel::Range m_range;
    QLineEdit *m_field;
    QToolButton *m_up;
    QToolButton *m_down;
    RowActivatingLabeledContent *m_row;
};
