#include "Views/MenuBarIconView.h"

#include "ViewModels/MenuBarIconViewModel.h"
#include "Views/SymbolIcons.h"
#include "Views/TrayIconEngine.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Drawing happens on the 18-unit grid of the icon, scaled to the frame.
constexpr double grid = 18.0;
const QColor badgeColor(0x2e, 0x7d, 0x32);
const QColor dotColor(255, 149, 0);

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

MenuBarIconView::MenuBarIconView(MenuBarIconViewModel &model, Install installHooks, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_installHooks(std::move(installHooks))
    , m_base(SymbolIcons::pickleball(frameSize))
    , m_idle(idleFrame(m_base, false))
    , m_idleWithDot(idleFrame(m_base, true))
{
    for (int phase = 0; phase < MenuBarIconViewModel::spinnerSteps; ++phase) {
        m_frames.append(spinnerFrame(m_base, phase, false));
        m_framesWithDot.append(spinnerFrame(m_base, phase, true));
    }
    connect(&m_tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    Q_EMIT triggered();
            });
    connect(&model, &MenuBarIconViewModel::changed, this, &MenuBarIconView::refresh);
    connect(&model, &MenuBarIconViewModel::spinnerPhaseChanged, this, &MenuBarIconView::refresh);
    refresh();
}

void MenuBarIconView::show()
{
    m_tray.show();
    m_installHooks(m_tray);
}

QPixmap MenuBarIconView::currentPixmap() const
{
    return m_current;
}

QPixmap MenuBarIconView::idleFrame(const QPixmap &base, bool updateDot, int size)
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

QPixmap MenuBarIconView::spinnerFrame(const QPixmap &base, int phase, bool updateDot, int size)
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
    painter.drawArc(circle, -30 * phase * 16, 270 * 16);
    if (updateDot)
        drawDot(painter);
    return frame;
}

QIcon MenuBarIconView::trayIcon(std::optional<int> phase, bool updateDot)
{
    return QIcon(new TrayIconEngine(phase, updateDot));
}

const QPixmap &MenuBarIconView::cachedFrame(int phase, bool updateDot) const
{
    const QList<QPixmap> &frames = updateDot ? m_framesWithDot : m_frames;
    return frames.at(phase % MenuBarIconViewModel::spinnerSteps);
}

void MenuBarIconView::refresh()
{
    const bool dot = m_model.updateAvailable();
    const QPixmap &next = m_model.isBusy() ? cachedFrame(m_model.spinnerPhase(), dot)
                                           : (dot ? m_idleWithDot : m_idle);
    if (next.cacheKey() != m_current.cacheKey()) {
        m_current = next;
        const std::optional<int> phase =
            m_model.isBusy()
                ? std::optional(m_model.spinnerPhase() % MenuBarIconViewModel::spinnerSteps)
                : std::nullopt;
        m_tray.setIcon(trayIcon(phase, dot));
    }
    m_tray.setToolTip(m_model.toolTip());
}
