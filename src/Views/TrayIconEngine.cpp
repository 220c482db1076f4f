/*
 * Both paint() and pixmap() end in scaledPixmap(), which works out the side in device pixels,
 * fetches the base picture at that side and hands it to idleFrame() or spinnerFrame(). Those two
 * compose a transparent square frame in 18-unit coordinates, so badge and dot keep their
 * proportions at any size. The engine holds just the phase and the dot flag, which is all clone()
 * has to copy.
 */
#include "Views/TrayIconEngine.h"

#include "Views/SymbolIcons.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>

namespace {

// Drawing happens on the 18-unit grid of the icon, scaled to the frame.
constexpr double grid = 18.0;
const QColor badgeColor(0x2e, 0x7d, 0x32);
const QColor dotColor(255, 149, 0);

// Sets its own composition mode, pen and brush, so it can follow the arc drawing in
// spinnerFrame(). The circle fills the top-right corner: x 12 to 18, y 0 to 6.
void drawDot(QPainter &painter)
{
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dotColor);
    painter.drawEllipse(QRectF(12, 0, 6, 6));
}

QPixmap canvas(int size)
{
    QPixmap frame(size, size);
    frame.fill(Qt::transparent);
    return frame;
}

} // namespace

TrayIconEngine::TrayIconEngine(std::optional<int> phase, bool updateDot)
    : m_phase(phase)
    , m_updateDot(updateDot)
{}

void TrayIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode,
                           QIcon::State state)
{
    const qreal scale = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    // A tray slot need not be square: the picture keeps its shape, centred in it.
    const int side = std::min(rect.width(), rect.height());
    QRect square(0, 0, side, side);
    square.moveCenter(rect.center());
    painter->drawPixmap(square, scaledPixmap(square.size(), mode, state, scale));
}

QPixmap TrayIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap TrayIconEngine::scaledPixmap(const QSize &size, QIcon::Mode, QIcon::State, qreal scale)
{
    // The shorter edge decides: a 22 by 24 request at scale 1.5 gives 33 pixels. A side of zero or
    // less returns a null pixmap before any drawing starts.
    const int side = qRound(std::min(size.width(), size.height()) * scale);
    if (side <= 0)
        return {};
    const QPixmap base = SymbolIcons::pickleball(side);
    QPixmap frame = m_phase ? spinnerFrame(base, *m_phase, m_updateDot, side)
                            : idleFrame(base, m_updateDot, side);
    // Set after drawing, so the frame methods work in raw pixels and their own scaling is not
    // multiplied by the ratio.
    frame.setDevicePixelRatio(scale);
    return frame;
}

QList<QSize> TrayIconEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    // Hosts that take a list of pictures get these; hosts that paint ask for their own size.
    return {QSize(16, 16), QSize(22, 22), QSize(24, 24),
            QSize(32, 32), QSize(48, 48), QSize(64, 64)};
}

QIconEngine *TrayIconEngine::clone() const
{
    return new TrayIconEngine(m_phase, m_updateDot);
}

QString TrayIconEngine::key() const
{
    return QStringLiteral("TrayIconEngine");
}

bool TrayIconEngine::isNull()
{
    return false;
}

QPixmap TrayIconEngine::idleFrame(const QPixmap &base, bool updateDot, int size)
{
    QPixmap frame = canvas(size);
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / grid, size / grid);
    painter.drawPixmap(QRectF(0, 0, grid, grid), base, base.rect());
    if (updateDot)
        drawDot(painter);
    return frame;
}

QPixmap TrayIconEngine::spinnerFrame(const QPixmap &base, int phase, bool updateDot, int size)
{
    QPixmap frame = canvas(size);
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / grid, size / grid);
    painter.drawPixmap(QRectF(0, 0, grid, grid), base, base.rect());
    // Clear the base under and around the badge in the bottom-right corner.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // The circle spans 8 to 19 on both axes, centred on the arc at 13.5. Its radius of 5.5 against
    // the arc's outer 4.1 leaves a clear ring of 1.4 units.
    painter.drawEllipse(QRectF(grid - 10, grid - 10, 11, 11));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Each step turns the 270-degree arc and its gap 30 degrees clockwise.
    const QPointF centre(grid - 4.5, grid - 4.5);
    const double radius = 3.3;
    QPen pen(badgeColor, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock, so a
    // negative start turns clockwise: phase 3 starts at -90 degrees.
    painter.drawArc(circle, -30 * phase * 16, 270 * 16);
    if (updateDot)
        drawDot(painter);
    return frame;
}
