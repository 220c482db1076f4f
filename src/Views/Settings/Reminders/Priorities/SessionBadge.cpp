/*
 * Draws a capsule outline and then lets QLabel paint the text over it. The contents margins keep
 * the text clear of the line.
 */
#include "Views/Settings/Reminders/Priorities/SessionBadge.h"

#include "Views/AppFont.h"
#include "Views/Palette.h"

#include <QPainter>

namespace {

constexpr double outlineOpacity = 0.5;

} // namespace

SessionBadge::SessionBadge(const QString &text, const QString &help, UserDefaults &defaults,
                           QWidget *parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setToolTip(help);
    setContentsMargins(5, 1, 5, 1);
    setForegroundRole(QPalette::PlaceholderText);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    AppFont::apply(*this, TextStyle::caption2, QFont::DemiBold, AppFont::Design::standard,
                   defaults);
}

void SessionBadge::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor outline = Palette::secondaryText(*this);
        outline.setAlphaF(outlineOpacity);
        painter.setPen(QPen(outline, 1));
        // A one pixel pen is centred on its path, so half a pixel of inset keeps the whole line
        // inside the widget. A 40 by 16 badge gives a 39 by 15 shape with a corner radius of 7.5.
        const QRectF inside = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(inside, inside.height() / 2, inside.height() / 2);
    }
    QLabel::paintEvent(event);
}
