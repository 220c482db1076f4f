/*
 * Draws one calendar day as a button: its number, a row of colored dots underneath and a rounded
 * tint when selected. The day, dots and past flag are fixed at construction, so a changed day
 * needs a new button; only the selection and the enabled state change later. The size hint and the
 * painting use the same text and dot measures and must be changed together.
 */
#include "Views/Settings/Reminders/SessionDayButton.h"

#include "Views/AppFont.h"
#include "Views/Palette.h"
#include "Views/Settings/Components/TabAccessible.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int cornerRadius = 6;
constexpr int stackSpacing = 2;
constexpr double selectionOpacity = 0.2;
constexpr double tertiaryOpacity = 0.5;

} // namespace

SessionDayButton::SessionDayButton(const QDateTime &day, int dayNumber, QList<QColor> dots,
                                   bool isPast, UserDefaults &defaults, QWidget *parent)
    : QAbstractButton(parent)
    , m_day(day)
    , m_dots(std::move(dots))
    , m_isPast(isPast)
{
    setText(QString::number(dayNumber));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    AppFont::apply(*this, TextStyle::callout, std::nullopt, AppFont::Design::standard, defaults);
    // click() does nothing on a disabled button, so this route cannot select a day without
    // sessions either.
    TabAccessible::install(*this, [this] { click(); });
}

void SessionDayButton::setSelected(bool selected)
{
    // The calendar calls this on all its cells at each selection, so only those that really change
    // are repainted.
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QSize SessionDayButton::sizeHint() const
{
    // Room for the dots is counted even when there are none, so numbers line up across a week.
    const int content = fontMetrics().height() + stackSpacing + dotSize;
    return {10, std::max(minimumCellHeight, content + 4)};
}

QSize SessionDayButton::minimumSizeHint() const
{
    // Equal to the hint, so that a tight layout cannot squash the number into the dots.
    return sizeHint();
}

QColor SessionDayButton::numberColor() const
{
    QColor primary = palette().color(QPalette::WindowText);
    // Tested first, so a past day is faded even when it has sessions and can be clicked.
    if (m_isPast) {
        primary.setAlphaF(tertiaryOpacity);
        return primary;
    }
    return isEnabled() ? primary : Palette::secondaryText(*this);
}

void SessionDayButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Painted first, so the tint lies under the number and dots.
    if (m_selected) {
        QColor fill = Palette::accent(*this);
        fill.setAlphaF(selectionOpacity);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
        painter.fillPath(shape, fill);
    }
    const int textHeight = fontMetrics().height();
    // Centers number and dots as one block: with a text height of 16 and dots of 4, the block is
    // 22 high and starts at 9 in a cell of 40.
    const int top = (height() - (textHeight + stackSpacing + dotSize)) / 2;
    painter.setPen(numberColor());
    painter.drawText(QRect(0, top, width(), textHeight), Qt::AlignCenter, text());

    // There is one gap fewer than dots: three dots of 4 with gaps of 2 take 3 * 6 - 2 = 16.
    // Without dots the width is negative, but the loop then draws nothing.
    const int dotsWidth = static_cast<int>(m_dots.size()) * (dotSize + dotSpacing) - dotSpacing;
    int x = (width() - dotsWidth) / 2;
    const int y = top + textHeight + stackSpacing;
    painter.setPen(Qt::NoPen);
    for (const QColor &dot : std::as_const(m_dots)) {
        painter.setBrush(dot);
        painter.drawEllipse(QRect(x, y, dotSize, dotSize));
        x += dotSize + dotSpacing;
    }
}
