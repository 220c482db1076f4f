#include "Views/MenuToggleRow.h"

#include <QCheckBox>
#include <QHBoxLayout>

MenuToggleRow::MenuToggleRow(const QString &label, QWidget *parent)
    : MenuRowButton(parent)
    , m_box(new QCheckBox(label, this))
{
    // The box takes no clicks itself, so a click on it reaches the row and flips exactly once.
    m_box->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_box->setFocusPolicy(Qt::NoFocus);
    contentLayout()->addWidget(m_box, 1);
    setAccessibleName(label);
    connect(this, &QAbstractButton::clicked, this, [this] {
        setOn(!isOn());
        Q_EMIT flipped(isOn());
    });
}

bool MenuToggleRow::isOn() const
{
    return m_box->isChecked();
}

void MenuToggleRow::setOn(bool on)
{
    m_box->setChecked(on);
}
