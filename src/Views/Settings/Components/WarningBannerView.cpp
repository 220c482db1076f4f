/*
 * Builds a warning row from a triangle symbol and a caption text in the same orange, all of it in
 * the constructor.
 */
#include "Views/Settings/Components/WarningBannerView.h"

#include "Views/AppFont.h"
#include "Views/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLabel>

WarningBannerView::WarningBannerView(const QString &message, UserDefaults &defaults,
                                     QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(message, this))
{
    const QColor orange(0xff, 0x95, 0x00);
    // Covers the child labels too: clicks go to whatever lies beneath, so a control added to this
    // row would get no mouse input.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *symbol = new QLabel(this);
    symbol->setPixmap(
        SymbolIcons::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 12, orange));
    // Markup characters in the message appear literally instead of being read as rich text.
    m_label->setTextFormat(Qt::PlainText);
    QPalette orangeText = m_label->palette();
    orangeText.setColor(QPalette::WindowText, orange);
    m_label->setPalette(orangeText);
    AppFont::apply(*m_label, TextStyle::caption, std::nullopt, AppFont::Design::standard, defaults);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(8);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    row->addWidget(m_label, 1, Qt::AlignVCenter);
}
