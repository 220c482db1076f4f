/*
 * Draws a symbol for QIcon by routing both paint and pixmap into scaledPixmap. That method picks a
 * colour from the icon mode, looks in the shared QPixmapCache and has SymbolIcons render the
 * picture on a miss.
 */
#include "Views/SymbolIconEngine.h"

#include "Views/SymbolIcons.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>

namespace {

// The palette is read on each call rather than stored, which is how icons already handed out pick
// up a palette change.
QColor colorFor(QIcon::Mode mode)
{
    const QPalette palette = QApplication::palette();
    switch (mode) {
    case QIcon::Disabled:
        return palette.color(QPalette::Disabled, QPalette::WindowText);
    case QIcon::Selected:
        return palette.color(QPalette::Active, QPalette::HighlightedText);
    case QIcon::Normal:
    case QIcon::Active:
        break;
    }
    return palette.color(QPalette::Active, QPalette::WindowText);
}

} // namespace

SymbolIconEngine::SymbolIconEngine(QString symbol, bool fullColor)
    : m_symbol(std::move(symbol))
    , m_fullColor(fullColor)
{}

QIcon SymbolIconEngine::icon(const QString &symbol)
{
    if (!SymbolIcons::isKnown(symbol))
        return {};
    // QIcon takes ownership of the engine. The pickleball picture is marked full colour so that no
    // palette colour replaces its own.
    return QIcon(new SymbolIconEngine(symbol, symbol == SymbolIcons::pickleballSymbol));
}

void SymbolIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode,
                             QIcon::State state)
{
    // A 16×16 rect on a device with ratio 2 gets a 32×32 pixel picture. A painter without a device
    // counts as ratio 1.
    const qreal scale = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, scale));
}

QPixmap SymbolIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap SymbolIconEngine::scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State,
                                       qreal scale)
{
    // The product is rounded to whole pixels: 22 at scale 1.25 is 27.5 and becomes 28.
    const QSize pixels = size * scale;
    const QColor color = m_fullColor ? QColor() : colorFor(mode);
    // The colour is part of the key, so a changed palette misses the old entry. The icon state is
    // left out because it does not affect the drawing.
    const QString key = QStringLiteral("ondrel-symbol-engine:%1:%2x%3:%4")
                            .arg(m_symbol)
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(color.isValid() ? color.rgba() : 0u);
    QPixmap made;
    if (!QPixmapCache::find(key, &made)) {
        made = SymbolIcons::rendered(m_symbol, pixels, color);
        QPixmapCache::insert(key, made);
    }
    // The ratio is set on this copy after the lookup, so one cached picture serves 16 at scale 2
    // and 32 at scale 1.
    made.setDevicePixelRatio(scale);
    return made;
}

QList<QSize> SymbolIconEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    // Every size draws sharp; these are the ones offered to whoever asks for a list.
    return {QSize(16, 16), QSize(22, 22), QSize(24, 24),
            QSize(32, 32), QSize(48, 48), QSize(64, 64)};
}

QIconEngine *SymbolIconEngine::clone() const
{
    return new SymbolIconEngine(m_symbol, m_fullColor);
}

QString SymbolIconEngine::key() const
{
    return QStringLiteral("SymbolIconEngine");
}

bool SymbolIconEngine::isNull()
{
    return false;
}
