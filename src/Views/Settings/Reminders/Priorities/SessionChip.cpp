/*
 * Paints a coloured dot and a text on a faint capsule of the same colour, without child widgets.
 * sizeHint() and paintEvent() use the same paddings and must change together, or the text no
 * longer fits.
 */
#include "Views/Settings/Reminders/Priorities/SessionChip.h"

#include "Views/AppFont.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int dotSize = 6;
constexpr int dotGap = 3;
constexpr int horizontalPadding = 6;
constexpr int verticalPadding = 2;
constexpr double tintOpacity = 0.15;

} // namespace

SessionChip::SessionChip(QString text, QColor color, UserDefaults &defaults, QWidget *parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_color(std::move(color))
{
    AppFont::apply(*this, TextStyle::caption2, std::nullopt, AppFont::Design::standard, defaults);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(m_text);
}

// A text 40 wide in a font 14 high gives 6 + 6 + 3 + 40 + 6 = 61 by 2 + 14 + 2 = 18.
QSize SessionChip::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(m_text);
    return {horizontalPadding + dotSize + dotGap + textWidth + horizontalPadding,
            verticalPadding + std::max(metrics.height(), dotSize) + verticalPadding};
}

QSize SessionChip::minimumSizeHint() const
{
    return sizeHint();
}

void SessionChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    // The opacity is set on a copy, so the dot below still gets the full colour.
    QColor tint = m_color;
    tint.setAlphaF(tintOpacity);
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.fillPath(capsule, tint);

    // Centres the dot vertically: a chip 18 high puts its top at 6.
    const double dotTop = (bounds.height() - dotSize) / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(QRectF(horizontalPadding, dotTop, dotSize, dotSize));

    // The dot was drawn with no pen, and text is drawn with the pen, so it has to be set again.
    painter.setPen(palette().color(QPalette::WindowText));
    const QRectF textRect(horizontalPadding + dotSize + dotGap, 0,
                          bounds.width() - horizontalPadding - dotSize - dotGap, bounds.height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
}
