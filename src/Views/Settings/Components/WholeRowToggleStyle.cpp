#include "Views/Settings/Components/WholeRowToggleStyle.h"

#include "Views/Settings/Components/TabAccessible.h"

#include <QCheckBox>

WholeRowToggleStyle::WholeRowToggleStyle(const QString &label, UserDefaults &defaults,
                                         const std::optional<QString> &info, QWidget *parent)
    : RowActivatingLabeledContent(label, new QCheckBox, defaults, info, parent)
    , m_box(static_cast<QCheckBox *>(content()))
{
    m_box->setAccessibleName(label);
    connect(m_box, &QCheckBox::clicked, this, &WholeRowToggleStyle::toggled);
    TabAccessible::install(*m_box, [this] { m_box->click(); });
}

bool WholeRowToggleStyle::isOn() const
{
    return m_box->isChecked();
}

void WholeRowToggleStyle::setOn(bool on)
{
    m_box->setChecked(on);
}

void WholeRowToggleStyle::activate()
{
    m_box->click();
}
