/*
 * Animates a small spinner: a timer that runs from show to hide steps an angle, and each step
 * requests a repaint of the icon or arc turned by it.
 */
#include "Views/Settings/Components/BusyIndicator.h"

#include "Views/Palette.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr int frameMilliseconds = 50;
constexpr int degreesPerFrame = 30;

} // namespace

BusyIndicator::BusyIndicator(QWidget *parent, int diameter)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_themeIcon(QIcon::fromTheme(QStringLiteral("process-working")))
{
    setFixedSize(sizeHint());
    setAccessibleName(QStringLiteral("Busy"));
    m_timer.setInterval(frameMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // 30 degrees every 50 ms makes 12 steps, or 600 ms, a turn; the remainder takes 330 + 30
        // back to 0.
        m_angle = (m_angle + degreesPerFrame) % 360;
        update();
    });
}

QSize BusyIndicator::sizeHint() const
{
    return {m_diameter, m_diameter};
}

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moves the origin to the centre, so the rotation turns the picture in place rather than
    // around the top-left corner.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(m_angle);
    const QRectF square(-m_diameter / 2.0, -m_diameter / 2.0, m_diameter, m_diameter);
    if (!m_themeIcon.isNull()) {
        m_themeIcon.paint(&painter, square.toRect());
        return;
    }
    // For 16 pixels the pen is 2 wide; below 12 pixels the 1.5 minimum applies.
    const qreal pen = std::max(1.5, m_diameter / 8.0);
    painter.setPen(QPen(Palette::secondaryText(*this), pen, Qt::SolidLine, Qt::RoundCap));
    constexpr int sixteenthsPerDegree = 16;
    // Insetting by the pen width keeps the stroke inside the widget. Qt counts arcs in sixteenths
    // of a degree, so 270 becomes 4320.
    painter.drawArc(square.adjusted(pen, pen, -pen, -pen), 0, 270 * sixteenthsPerDegree);
}

void BusyIndicator::showEvent(QShowEvent *event)
{
    m_timer.start();
    QWidget::showEvent(event);
}

void BusyIndicator::hideEvent(QHideEvent *event)
{
    m_timer.stop();
    QWidget::hideEvent(event);
}
