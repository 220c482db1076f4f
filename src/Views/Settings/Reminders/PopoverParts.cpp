/*
 * Free functions that build styled widgets and place pop-overs, with no state between calls. Each
 * created widget belongs to the parent passed in. The two placing functions take an existing
 * pop-over and need its contents complete, because they size it before working out its position.
 */
#include "Views/Settings/Reminders/PopoverParts.h"

#include "Views/AppFont.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QStyle>

#include <algorithm>

namespace PopoverParts {

// Wrapping is on for each label made here, so a caller that wants a single line has to turn it
// off. AlignLeading follows the layout direction, left or right.
QLabel *plainLabel(const QString &text, TextStyle style, UserDefaults &defaults, QWidget *parent,
                   std::optional<QFont::Weight> weight)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    AppFont::apply(*label, style, weight, AppFont::Design::standard, defaults);
    return label;
}

QLabel *secondaryLabel(const QString &text, TextStyle style, UserDefaults &defaults,
                       QWidget *parent, std::optional<QFont::Weight> weight)
{
    QLabel *label = plainLabel(text, style, defaults, parent, weight);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QScrollArea *cappedText(const QString &text, int width, int maximumHeight, UserDefaults &defaults,
                        QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    // The resizable area keeps the label at the viewport's width, where it wraps, so no sideways
    // scrolling is needed.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QLabel *label = plainLabel(text, TextStyle::caption, defaults, area);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    area->setWidget(label);
    // Measured as if the scroll bar showed, so the text is never cut short.
    const int textWidth = width - area->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // With width 300 and a 14 pixel scroll bar the text is measured at 286. A height of 90 under a
    // maximum of 200 is used as it is; 350 becomes 200 and scrolls. The lower bound of 1 also
    // means maximumHeight must be at least 1, as std::clamp requires ordered bounds.
    area->setFixedHeight(std::clamp(label->heightForWidth(textWidth), 1, maximumHeight));
    return area;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

void showBelow(QWidget &popover, const QWidget &anchor)
{
    popover.adjustSize();
    const QPoint below = anchor.mapToGlobal(QPoint(anchor.width() / 2, anchor.height()));
    // The point is in screen coordinates, so the pop-over must be a window of its own. With the
    // anchor's middle at x 500 and a width of 200, its left edge lands at 400.
    popover.move(below.x() - popover.width() / 2, below.y());
    popover.show();
}

void showBeside(QWidget &popover, const QWidget &anchor)
{
    popover.adjustSize();
    // In a right-to-left layout the trailing edge is the left one, so the pop-over starts its own
    // width to the left of the anchor.
    const QPoint trailing = anchor.mapToGlobal(anchor.isRightToLeft() ? QPoint(-popover.width(), 0)
                                                                      : QPoint(anchor.width(), 0));
    // Centres the two vertically: an anchor at y 100 with height 40 and a pop-over 120 high give
    // 100 + 20 - 60 = 60.
    popover.move(trailing.x(), trailing.y() + anchor.height() / 2 - popover.height() / 2);
    popover.show();
}

} // namespace PopoverParts
