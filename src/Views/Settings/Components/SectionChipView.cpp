/*
 * Shows one title section's configuration and reports what the user does with it. m_config is the
 * state behind the chip: refresh() carries it to the check box and the name's colour, and
 * paintEvent() takes the tint from it. A toggle by the user travels the other way, from the check
 * box into m_config and out through visibilityChanged, while setConfig() changes the chip
 * silently. Mouse handling ends at dragRequested; running the drag is left to the receiver.
 */
#include "Views/Settings/Components/SectionChipView.h"

#include "Views/AppFont.h"
#include "Views/Palette.h"
#include "Views/Settings/Components/TabAccessible.h"
#include "Views/SymbolIcons.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>

namespace {

constexpr qreal cornerRadius = 6;
constexpr int tertiaryAlpha = 110;

QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

} // namespace

SectionChipView::SectionChipView(const TitleSectionConfig &config, UserDefaults &defaults,
                                 QWidget *parent)
    : QWidget(parent)
    , m_config(config)
    , m_handle(new QLabel(this))
    , m_toggle(new QCheckBox(this))
    , m_name(new QLabel(displayName(config.section), this))
{
    AppFont::apply(*m_handle, TextStyle::caption2, std::nullopt, AppFont::Design::standard,
                   defaults);
    m_handle->installEventFilter(this);
    m_toggle->setAccessibleName(QStringLiteral("Show %1").arg(displayName(config.section)));
    m_toggle->setEnabled(!isLocked(config.section));
    // A screen reader's toggle changes the box without a click: it counts as the member's.
    connect(m_toggle, &QCheckBox::toggled, this, [this](bool on) {
        // The new value is stored before the signal goes out, so a receiver that reads config()
        // already sees it.
        m_config.visible = on;
        refresh();
        Q_EMIT visibilityChanged(on);
    });
    TabAccessible::install(*m_toggle, [this] { flip(); });
    m_name->setTextFormat(Qt::PlainText);
    AppFont::apply(*m_name, TextStyle::caption, std::nullopt, AppFont::Design::standard, defaults);
    setToolTip(tooltip(config.section));
    // The chip has no drop handling of its own. Accepting drops makes Qt deliver drag events to
    // it, where TitleSectionsOrderView picks them up with its event filter.
    setAcceptDrops(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(4);
    row->addSpacing(2);
    row->addWidget(m_handle, 0, Qt::AlignVCenter);
    row->addWidget(m_toggle, 0, Qt::AlignVCenter);
    row->addWidget(m_name, 0, Qt::AlignVCenter);
    drawHandle();
    refresh();
}

// TitleSectionsOrderView finds chips by comparing this with TitleSectionOrder::id(), so the two
// must give the same string for a section.
QString SectionChipView::id() const
{
    return rawValue(m_config.section);
}

// Expects a configuration of the section the chip was built with: the name, the tooltip, the
// handle and the toggle's enabled state are not renewed here.
void SectionChipView::setConfig(const TitleSectionConfig &config)
{
    m_config = config;
    refresh();
}

bool SectionChipView::eventFilter(QObject *watched, QEvent *event)
{
    // The handle is a pixmap drawn at the font's pixel size, so it does not follow a font change
    // by itself.
    if (watched == m_handle && event->type() == QEvent::FontChange)
        drawHandle();
    return QWidget::eventFilter(watched, event);
}

void SectionChipView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressedAt = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void SectionChipView::mouseMoveEvent(QMouseEvent *event)
{
    // The distance is the sum of both axes: from (10, 10) to (16, 14) is 6 + 4 = 10, enough for a
    // start distance of 10.
    if (m_pressedAt && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - *m_pressedAt).manhattanLength() >=
            QApplication::startDragDistance()) {
        // Forgetting the press limits it to one drag request, however far the pointer moves on.
        m_pressedAt.reset();
        Q_EMIT dragRequested();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void SectionChipView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint =
        m_config.visible ? Palette::accent(*this) : Palette::color(Palette::NamedColor::gray);
    QPainterPath outline;
    // The half-pixel inset keeps the 1-pixel border inside the widget: at a width of 100 the
    // outline runs from 0.5 to 99.5. On the bare edge, half the line would be cut off.
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius,
                           cornerRadius);
    painter.fillPath(outline, withOpacity(tint, m_config.visible ? 0.12 : 0.08));
    painter.setPen(QPen(withOpacity(tint, m_config.visible ? 0.35 : 0.25), 1));
    painter.drawPath(outline);
}

void SectionChipView::refresh()
{
    {
        // Without the blocker, setChecked() would run the toggled handler, and a change made
        // through setConfig() would be announced as the user's.
        const QSignalBlocker quiet(m_toggle);
        m_toggle->setChecked(m_config.visible);
    }
    m_name->setForegroundRole(m_config.visible ? QPalette::WindowText : QPalette::PlaceholderText);
    update();
}

void SectionChipView::drawHandle()
{
    const bool locked = isLocked(m_config.section);
    QColor color = Palette::secondaryText(*this);
    // The lock is drawn fainter than the drag handle, with an alpha of 110 out of 255.
    if (locked)
        color.setAlpha(tertiaryAlpha);
    m_handle->setPixmap(SymbolIcons::pixmap(locked ? QStringLiteral("lock.fill")
                                                   : QStringLiteral("line.3.horizontal"),
                                            m_handle->font().pixelSize(), color));
}

void SectionChipView::flip()
{
    if (isLocked(m_config.section))
        return;
    // Going through click() makes Return take the same path as the mouse: toggled, then m_config,
    // then visibilityChanged.
    m_toggle->click();
}
