/*
 * Places a symbol and a wrapping caption side by side, the symbol being a pixmap drawn to the size
 * of its label's font. An event filter on that label redraws it when the font changes.
 */
#include "Views/Settings/Components/ExplanationRowView.h"

#include "Views/AppFont.h"
#include "Views/SymbolIcons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

ExplanationRowView::ExplanationRowView(const QString &icon, const QColor &color,
                                       const QString &text, UserDefaults &defaults, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_color(color)
    , m_symbol(new QLabel(this))
    , m_caption(new QLabel(text, this))
{
    m_symbol->setFixedWidth(symbolColumnWidth);
    m_symbol->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    AppFont::apply(*m_symbol, TextStyle::body, std::nullopt, AppFont::Design::standard, defaults);
    // A pixmap does not follow its label's font, hence the watch. It starts after the font is
    // first applied, so the constructor draws the first picture itself.
    m_symbol->installEventFilter(this);
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setWordWrap(true);
    m_caption->setForegroundRole(QPalette::PlaceholderText);
    AppFont::apply(*m_caption, TextStyle::caption, std::nullopt, AppFont::Design::standard,
                   defaults);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_symbol, 0, Qt::AlignTop);
    row->addWidget(m_caption, 1, Qt::AlignTop);
    drawSymbol();
}

bool ExplanationRowView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_symbol && event->type() == QEvent::FontChange)
        drawSymbol();
    return QWidget::eventFilter(watched, event);
}

// The symbol takes the surrounding text size, but never grows past its column.
void ExplanationRowView::drawSymbol()
{
    // A 13-pixel font gives a 13-pixel symbol; a 20-pixel one is held at 16.
    const int size = std::min(m_symbol->font().pixelSize(), symbolColumnWidth);
    m_symbol->setPixmap(SymbolIcons::pixmap(m_icon, size, m_color));
}
