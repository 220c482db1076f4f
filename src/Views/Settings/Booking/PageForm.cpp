/*
 * Builds widgets straight into the layouts it is given, so a page is laid out in the order of its
 * calls. scrollingColumn comes first and yields the column; section appends a header and a frame
 * to it and yields the layout that labels and switch rows then go into. No state is kept between
 * calls, and the text size is taken from the defaults passed in each time.
 */
#include "Views/Settings/Booking/PageForm.h"

#include "Views/AppFont.h"
#include "Views/Palette.h"
#include "Views/Settings/Components/FocusedWheelFilter.h"
#include "Views/Settings/Components/PageScrollArea.h"
#include "Views/Settings/Components/WholeRowToggleStyle.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

namespace PageForm {

QVBoxLayout *scrollingColumn(QWidget &page, QScrollArea *&scrollArea)
{
    auto *outer = new QVBoxLayout(&page);
    outer->setContentsMargins(0, 0, 0, 0);
    scrollArea = new PageScrollArea(&page);
    FocusedWheelFilter::markPage(*scrollArea);
    outer->addWidget(scrollArea);
    auto *content = new QWidget(scrollArea);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(18);
    scrollArea->setWidget(content);
    return column;
}

QVBoxLayout *section(QVBoxLayout &column, const QString &title, int spacing, UserDefaults &defaults,
                     QWidget **body)
{
    auto *header = label(title, defaults, TextStyle::headline);
    column.addWidget(header);
    auto *frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(spacing);
    // The negative spacer takes back part of the column's spacing: in a column from
    // scrollingColumn, 18 - 12 leaves 6 pixels between a header and its own frame.
    column.addSpacing(-12);
    column.addWidget(frame);
    if (body)
        *body = frame;
    return layout;
}

QLabel *label(const QString &text, UserDefaults &defaults, TextStyle style, bool secondary,
              std::optional<QFont::Weight> weight)
{
    auto *made = new QLabel(text);
    made->setWordWrap(true);
    made->setTextFormat(Qt::PlainText);
    AppFont::apply(*made, style, weight, AppFont::Design::standard, defaults);
    if (secondary)
        setTextColor(*made, Palette::secondaryText(*made));
    return made;
}

WholeRowToggleStyle *switchRow(QVBoxLayout &into, const QString &title, const QString &caption,
                               UserDefaults &defaults)
{
    // The caption sits in the row's label side, so a click on it flips the switch, it greys out
    // with the row, and it is the switch's description rather than a control of its own.
    auto *toggle = new WholeRowToggleStyle(title, defaults);
    // The cast needs the label side to have a box layout. Turned vertical, index 1 puts the note
    // directly under the title.
    auto *side = static_cast<QBoxLayout *>(toggle->labelSide()->layout());
    side->setDirection(QBoxLayout::TopToBottom);
    side->setSpacing(0);
    QLabel *note = label(caption, defaults, TextStyle::caption2);
    // Setting the Active and Inactive groups alone leaves the Disabled colour as it was;
    // setTextColor would overwrite it.
    QPalette palette = note->palette();
    const QColor secondary = Palette::secondaryText(*note);
    palette.setColor(QPalette::Active, QPalette::WindowText, secondary);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, secondary);
    note->setPalette(palette);
    note->setBuddy(toggle->checkBox());
    side->insertWidget(1, note);
    toggle->checkBox()->setAccessibleDescription(caption);
    into.addWidget(toggle);
    return toggle;
}

// Without a group the colour goes to Active, Inactive and Disabled alike, so the label keeps it
// when disabled.
void setTextColor(QLabel &label, const QColor &color)
{
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, color);
    label.setPalette(palette);
}

} // namespace PageForm
