/*
 * Draws a border on a transparent child widget that covers a field. It watches the field's events
 * to keep its own size equal to the field's, and paints only while switched on.
 */
#include "Views/Settings/General/RequiredHighlight.h"

#include "Views/Palette.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

RequiredHighlight *RequiredHighlight::attach(QWidget &field)
{
    return new RequiredHighlight(field);
}

RequiredHighlight::RequiredHighlight(QWidget &field)
    : QWidget(&field)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(field.rect());
    field.installEventFilter(this);
    show();
}

void RequiredHighlight::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    update();
}

bool RequiredHighlight::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        // Puts the overlay back above the field's other children, which could otherwise cover the
        // border.
        raise();
    }
    return QWidget::eventFilter(watched, event);
}

void RequiredHighlight::paintEvent(QPaintEvent *)
{
    if (!m_on)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Palette::color(Palette::NamedColor::orange), lineWidth);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    // A stroke is centred on its path, so half of it would fall outside the widget and be clipped.
    // With a width of 1.5 the rectangle shrinks by 0.75 on each side.
    const qreal inset = lineWidth / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), cornerRadius,
                            cornerRadius);
}
