#include "Views/TrayIconEngine.h"

#include "Views/MenuBarIconView.h"
#include "Views/SymbolIcons.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>

TrayIconEngine::TrayIconEngine(std::optional<int> phase, bool updateDot)
    : m_phase(phase)
    , m_updateDot(updateDot)
{}

void TrayIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode,
                           QIcon::State state)
{
    const qreal scale = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, scale));
}

QPixmap TrayIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap TrayIconEngine::scaledPixmap(const QSize &size, QIcon::Mode, QIcon::State, qreal scale)
{
    const int side = qRound(std::min(size.width(), size.height()) * scale);
    if (side <= 0)
        return {};
    const QPixmap base = SymbolIcons::pickleball(side);
    QPixmap frame = m_phase ? MenuBarIconView::spinnerFrame(base, *m_phase, m_updateDot, side)
                            : MenuBarIconView::idleFrame(base, m_updateDot, side);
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
