/*
 * Lays out a colour bar, a time, a column of labels, a status and a chevron side by side inside
 * one abstract button. The children let the mouse through, so hover, press and click reach the row
 * wherever the pointer is. The texts are set once in the constructor and have no setter, so a
 * changed session needs a new row. The row itself paints just the hover tint, and takes its size
 * hints from the layout.
 */
#include "Views/Settings/Reminders/CalendarSessionRow.h"

#include "Views/AppFont.h"
#include "Views/Palette.h"
#include "Views/Settings/Components/TabAccessible.h"
#include "Views/Settings/Reminders/PopoverParts.h"
#include "Views/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int barWidth = 4;
constexpr int barHeight = 14;
// Half of barWidth, so both ends of the bar are full half circles.
constexpr int barRadius = 2;
constexpr double hoverOpacity = 0.08;

// A child that leaves every click to the row.
template<typename Widget>
Widget *passive(Widget *widget)
{
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    return widget;
}

QLabel *colorBar(const QColor &color, QWidget *parent)
{
    QPixmap bar(barWidth, barHeight);
    // A new pixmap holds undefined pixels; clearing it first keeps the corners outside the rounded
    // shape transparent.
    bar.fill(Qt::transparent);
    QPainter painter(&bar);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, barWidth, barHeight), barRadius, barRadius);
    painter.fillPath(shape, color);
    // The painter has to finish before the label takes the pixmap, since Qt does not allow
    // assigning one that is still being painted.
    painter.end();
    auto *label = new QLabel(parent);
    label->setPixmap(bar);
    label->setFixedSize(barWidth, barHeight);
    return label;
}

// Digits of equal width, so the times of a day line up.
QLabel *monospacedTime(const QString &text, UserDefaults &defaults, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFixedWidth(CalendarSessionRow::timeColumnWidth);
    AppFont::apply(*label, TextStyle::caption, std::nullopt, AppFont::Design::monospaced, defaults);
    return label;
}

} // namespace

CalendarSessionRow::CalendarSessionRow(Session session, const Texts &texts, const QColor &color,
                                       UserDefaults &defaults, QWidget *parent)
    : QAbstractButton(parent)
    , m_session(std::move(session))
    , m_color(color)
    , m_time(passive(monospacedTime(texts.time, defaults, this)))
    , m_label(passive(PopoverParts::plainLabel(texts.label, TextStyle::caption, defaults, this)))
    , m_status(
          passive(PopoverParts::secondaryLabel(texts.status, TextStyle::caption2, defaults, this)))
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(texts.label);
    // The callback goes through click(), so activation from here emits the same signals as a mouse
    // click.
    TabAccessible::install(*this, [this] { click(); });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Labels from PopoverParts wrap by default; the status turns this off to stay on one line.
    m_status->setWordWrap(false);

    auto *labels = new QVBoxLayout;
    labels->setSpacing(1);
    labels->addWidget(m_label);
    if (texts.court) {
        m_court = passive(
            PopoverParts::secondaryLabel(*texts.court, TextStyle::caption2, defaults, this));
        labels->addWidget(m_court);
    }
    auto *chevron = passive(new QLabel(this));
    const int symbolSize = m_status->fontMetrics().height();
    QColor tertiary = Palette::secondaryText(*this);
    // Scales the alpha instead of replacing it, so a colour that is already translucent gets
    // fainter: 0.5 becomes 0.3.
    tertiary.setAlphaF(tertiary.alphaF() * 0.6);
    chevron->setPixmap(SymbolIcons::pixmap(QStringLiteral("chevron.right"), symbolSize, tertiary));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 3, 2, 3);
    row->setSpacing(8);
    row->addWidget(passive(colorBar(color, this)), 0, Qt::AlignTop);
    row->addWidget(m_time, 0, Qt::AlignTop);
    // The label column is the one item with a stretch factor, so it takes the spare width and the
    // status and chevron stay at the trailing end.
    row->addLayout(labels, 1);
    row->addWidget(m_status, 0, Qt::AlignTop);
    row->addWidget(chevron, 0, Qt::AlignTop);
}

QSize CalendarSessionRow::sizeHint() const
{
    return layout()->sizeHint();
}

QSize CalendarSessionRow::minimumSizeHint() const
{
    return layout()->minimumSize();
}

void CalendarSessionRow::paintEvent(QPaintEvent *)
{
    // isDown() keeps the tint while the row is pressed, even if the pointer is not over it.
    if (!underMouse() && !isDown())
        return;
    QPainter painter(this);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(hoverOpacity);
    painter.fillRect(rect(), fill);
}
