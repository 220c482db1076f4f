/*
 * Decides whether a widget should show a focus ring and draws it, restoring the painter's state
 * afterwards.
 */
#include "Views/FocusRing.h"

#include <QPainter>
#include <QWidget>

namespace FocusRing {

namespace {

constexpr int ringWidth = 2;

} // namespace

bool shows(const QWidget &widget)
{
    return widget.hasFocus() && widget.window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void paint(QPainter &painter, const QRect &rect, const QColor &color)
{
    painter.save();
    painter.setPen(QPen(color, ringWidth));
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on its path, so moving in by 2 / 2 = 1 pixel keeps the stroke inside.
    const int inset = ringWidth / 2;
    painter.drawRect(QRectF(rect).adjusted(inset, inset, -inset, -inset));
    painter.restore();
}

} // namespace FocusRing
