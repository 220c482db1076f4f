/*
 * Draws one sidebar entry by hand: a tinted background when selected, then the symbol, the title
 * and the focus frame. The size hint, the title's elision and the painting all use the same
 * spacing constants, so a change to the layout has to be made in all three. Selection is a flag
 * set from outside through setSelected; a click does not change it here.
 */
#include "Views/Settings/SettingsSidebarItem.h"

#include "Views/SymbolIconEngine.h"
#include "Views/SymbolIcons.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace {

constexpr int iconWidth = 16;
constexpr int spacing = 8;
constexpr int horizontalInset = 10;
constexpr int verticalInset = 6;
constexpr double cornerRadius = 6;

} // namespace

SettingsSidebarItem::SettingsSidebarItem(const SettingsPageDescriptor &page, QWidget *parent)
    : QAbstractButton(parent)
    , m_tab(page.tab)
    , m_symbol(page.icon)
{
    // The text must be set before the accessible name below, which is read from it. The accessible
    // name stays complete even when the painted title is shortened.
    setText(m_tab.rawValue());
    setIcon(SymbolIconEngine::icon(m_symbol));
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(text());
}

void SettingsSidebarItem::setSelected(bool selected)
{
    // An unchanged state returns early and saves a repaint.
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QSize SettingsSidebarItem::sizeHint() const
{
    const int textHeight = fontMetrics().height();
    // For a title 100 wide and 17 high this gives 16 + 8 + 100 + 20 = 144 by 17 + 12 = 29.
    return {iconWidth + spacing + fontMetrics().horizontalAdvance(text()) + 2 * horizontalInset,
            std::max(textHeight, iconWidth) + 2 * verticalInset};
}

QString SettingsSidebarItem::shownTitle() const
{
    // The sidebar widens to fit its titles; one that still does not fit ends in "…".
    const int available = width() - 2 * horizontalInset - iconWidth - spacing;
    // The same sums in reverse: a width of 144 leaves 144 - 20 - 16 - 8 = 100, so a title at its
    // hinted width is not cut.
    return fontMetrics().elidedText(text(), Qt::ElideRight, available);
}

void SettingsSidebarItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette().color(QPalette::Highlight);
    if (m_selected) {
        QColor fill = accent;
        fill.setAlphaF(0.15F);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    }
    const QColor ink = m_selected ? accent : palette().color(QPalette::WindowText);
    const QRect inner =
        rect().adjusted(horizontalInset, verticalInset, -horizontalInset, -verticalInset);
    // QRect's centre rounds down for an even height, which the + 1 makes up for. An inner area on
    // rows 6 to 21 has its centre at 13, so the icon starts at 13 - 8 + 1 = 6 and fills it
    // exactly.
    const QRect iconRect(inner.left(), inner.center().y() - iconWidth / 2 + 1, iconWidth,
                         iconWidth);
    // Rendered in the ink colour on each paint, so symbol and title change colour together on
    // selection.
    painter.drawPixmap(iconRect, SymbolIcons::pixmap(m_symbol, iconWidth, ink));
    painter.setPen(ink);
    const QRect textRect = inner.adjusted(iconWidth + spacing, 0, 0, 0);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownTitle());
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void SettingsSidebarItem::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Return and Enter act as a click and stop here; other keys, such as Space, get the base
        // class's handling.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
