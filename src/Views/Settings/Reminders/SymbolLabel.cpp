/*
 * Lays out a symbol and a wrapping text side by side, with the symbol sized from the text's font
 * so that the two match at any text size.
 */
#include "Views/Settings/Reminders/SymbolLabel.h"

#include "Views/AppFont.h"
#include "Views/Palette.h"
#include "Views/SymbolIcons.h"

#include <QHBoxLayout>

SymbolLabel::SymbolLabel(const QString &symbol, const QString &text, TextStyle style,
                         UserDefaults &defaults, QWidget *parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_text(new QLabel(text, this))
{
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    AppFont::apply(*m_text, style, std::nullopt, AppFont::Design::standard, defaults);
    auto *icon = new QLabel(this);
    // The font must be applied before this measurement, or the icon would be sized for the default
    // font.
    const int size = m_text->fontMetrics().height();
    icon->setPixmap(SymbolIcons::pixmap(symbol, size, Palette::secondaryText(*this)));
    icon->setFixedSize(size, size);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // Top alignment keeps the symbol beside the first line when the text wraps.
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
}
