/*
 * Shows one symbol in a fixed square, choosing its colour at each paint.
 */
#include "Views/TintedSymbol.h"

#include "Views/SymbolIcons.h"

#include <QPainter>

TintedSymbol::TintedSymbol(int size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
{
    setFixedSize(sizeHint());
}

void TintedSymbol::setSymbol(const QString &symbol, const QColor &tint)
{
    // Setting the same symbol and tint again causes no repaint.
    if (symbol == m_symbol && tint == m_tint)
        return;
    m_symbol = symbol;
    m_tint = tint;
    update();
}

QSize TintedSymbol::sizeHint() const
{
    return {m_size, m_size};
}

void TintedSymbol::paintEvent(QPaintEvent *)
{
    if (m_symbol.isEmpty())
        return;
    // Resolved here because SymbolIcons would fall back to the application's palette, not this
    // widget's.
    const QColor color = m_tint.isValid() ? m_tint : palette().color(QPalette::WindowText);
    QPainter painter(this);
    painter.drawPixmap(rect(), SymbolIcons::pixmap(m_symbol, m_size, color));
}
