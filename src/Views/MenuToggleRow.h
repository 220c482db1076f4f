#pragma once

#include "Views/MenuRowButton.h"

class QCheckBox;

// A panel row with a checkbox: a click anywhere on the row, or Return, flips the value once.
class MenuToggleRow : public MenuRowButton
{
    Q_OBJECT
public:
    explicit MenuToggleRow(const QString &label, QWidget *parent = nullptr);

    bool isOn() const;
    void setOn(bool on);

Q_SIGNALS:
    void flipped(bool on);

private:
    QCheckBox *m_box;
};
