/*
 * Builds radio rows from flat, checkable push buttons, with no button group to make them
 * exclusive. Instead m_selected holds the choice, and refresh() derives every row's check state
 * and icon from it. A click and setSelectedIndex() both store the index and refresh; only the
 * click emits.
 */
#include "Views/Settings/Components/RadioRowsView.h"

#include "Views/Palette.h"

#include <QEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int circleSize = 14;

// A ring, filled in its middle when selected; the toolkit has no such symbols of its own.
QPixmap circle(bool filled, const QColor &color)
{
    QPixmap picture(circleSize, circleSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.5));
    // The inset leaves room for the pen, which reaches 0.75 beyond the outline: from 1 to 13, the
    // ring covers 0.25 to 13.75 of the 14 pixels.
    painter.drawEllipse(QRectF(1, 1, circleSize - 2, circleSize - 2));
    if (filled) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // The dot spans 4 to 10, centred on 7 like the ring.
        painter.drawEllipse(QRectF(4, 4, circleSize - 8, circleSize - 8));
    }
    return picture;
}

} // namespace

RadioRowsView::RadioRowsView(const QStringList &titles, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(rowSpacing);
    for (qsizetype index = 0; index < titles.size(); ++index) {
        auto *row = new QPushButton(titles.at(index), this);
        row->setFlat(true);
        row->setCheckable(true);
        // In a dialog, an auto-default button would take Return as a click while it has the focus.
        row->setAutoDefault(false);
        row->setIconSize(QSize(circleSize, circleSize));
        row->setStyleSheet(
            QStringLiteral("QPushButton { text-align: left; border: none; padding: 0; }"));
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(row, &QPushButton::clicked, this, [this, index = static_cast<int>(index)] {
            m_selected = index;
            // A click flips a checkable button by itself, so clicking the chosen row would uncheck
            // it; this checks it again.
            refresh();
            Q_EMIT selected(index);
        });
        column->addWidget(row);
        m_rows.append(row);
    }
    refresh();
}

void RadioRowsView::setSelectedIndex(int index)
{
    m_selected = index;
    refresh();
}

void RadioRowsView::changeEvent(QEvent *event)
{
    // The colours are painted into the icons, so a new palette or enabled state needs new
    // pictures.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        refresh();
    // A row with a style sheet keeps the font it was first polished with; the text size reaches
    // it only when handed on.
    if (event->type() == QEvent::FontChange) {
        for (QPushButton *row : std::as_const(m_rows))
            row->setFont(font());
    }
    QWidget::changeEvent(event);
}

void RadioRowsView::refresh()
{
    const QColor dimmed = Palette::secondaryText(*this);
    const QColor accent = isEnabled() ? Palette::accent(*this) : dimmed;
    for (qsizetype index = 0; index < m_rows.size(); ++index) {
        const bool chosen = index == m_selected;
        // setChecked() does not emit clicked, so this cannot run the click handler again.
        m_rows.at(index)->setChecked(chosen);
        m_rows.at(index)->setIcon(circle(chosen, chosen ? accent : dimmed));
    }
}
