#include "Views/Settings/Components/WholeRowToggleStyle.h"

#include "Views/Settings/Components/TabAccessible.h"

#include <QCheckBox>
#include <QSignalBlocker>

WholeRowToggleStyle::WholeRowToggleStyle(const QString &label, UserDefaults &defaults,
                                         const std::optional<QString> &info, QWidget *parent)
    : RowActivatingLabeledContent(label, new QCheckBox, defaults, info, parent)
    , m_box(static_cast<QCheckBox *>(content()))
{
    m_box->setAccessibleName(label);
    // Every way the member flips it counts: a click, a key, or a screen reader's toggle action,
    // which changes the state without a click.
    connect(m_box, &QCheckBox::toggled, this, &WholeRowToggleStyle::toggled);
    TabAccessible::install(*m_box, [this] { m_box->click(); });
}

bool WholeRowToggleStyle::isOn() const
{
    return m_box->isChecked();
}

void WholeRowToggleStyle::setOn(bool on)
{
    const QSignalBlocker quiet(m_box);
    m_box->setChecked(on);
    m_box->update();
}

void WholeRowToggleStyle::activate()
{
    m_box->click();
}
