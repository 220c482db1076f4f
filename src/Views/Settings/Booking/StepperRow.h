#pragma once

#include "ViewModels/Settings/NumberStepperModel.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

// A labelled whole-number field with up and down arrows. Typing keeps only numerals; Return
// accepts a number within the range, otherwise the field shows the value again; never clamps.
class StepperRow : public QWidget
{
    Q_OBJECT
public:
    StepperRow(const QString &label, qint64 value, NumberStepperModel::Range range,
               QWidget *parent = nullptr);

    qint64 value() const { return m_value; }
    void setValue(qint64 value);
    void commit();

    QLineEdit *field() const { return m_field; }
    QToolButton *upButton() const { return m_up; }
    QToolButton *downButton() const { return m_down; }

Q_SIGNALS:
    void valueChanged(qint64 value);

private:
    void step(int by);

    qint64 m_value;
    NumberStepperModel::Range m_range;
    QLabel *m_label;
    QLineEdit *m_field;
    QToolButton *m_up;
    QToolButton *m_down;
};
