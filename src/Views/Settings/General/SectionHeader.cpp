/*
 * Moves a section's title into a new row at the top, followed by an information button.
 */
#include "Views/Settings/General/SectionHeader.h"

#include "Views/Settings/Components/InfoTip.h"
#include "Views/Settings/FormSection.h"

#include <QBoxLayout>
#include <QLabel>

namespace SectionHeader {

InfoTip *addInfo(FormSection &section, const QString &text, UserDefaults &defaults)
{
    // The section's layout must be a box layout, since the new row is inserted by index.
    auto *layout = qobject_cast<QBoxLayout *>(section.layout());
    auto *header = new QWidget(&section);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // Taken out first, because a widget should sit in one layout at a time.
    layout->removeWidget(section.title());
    row->addWidget(section.title(), 0, Qt::AlignVCenter);
    auto *tip = new InfoTip(section.title()->text(), text, defaults, header);
    row->addWidget(tip, 0, Qt::AlignVCenter);
    row->addStretch(1);
    layout->insertWidget(0, header);
    return tip;
}

} // namespace SectionHeader
