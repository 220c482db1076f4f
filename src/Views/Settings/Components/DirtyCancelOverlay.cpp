#include "Views/Settings/Components/DirtyCancelOverlay.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace {

constexpr int translucentAlpha = 215;

}

DirtyCancelOverlay::DirtyCancelOverlay(QWidget &covered, std::function<void()> action)
    : QWidget(&covered)
    , m_covered(covered)
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    m_cancel->setAutoDefault(false);
    m_cancel->setDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(margin, margin, margin, margin);
    row->addWidget(m_cancel);
    covered.installEventFilter(this);
    setVisible(false);
}

void DirtyCancelOverlay::setDirty(bool dirty)
{
    m_dirty = dirty;
    if (dirty) {
        place();
        raise();
    }
    setVisible(dirty);
}

void DirtyCancelOverlay::setReduceTransparency(bool on)
{
    m_reduceTransparency = on;
    update();
}

bool DirtyCancelOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_covered &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        place();
    // Widgets the page adds later would otherwise be stacked above the panel.
    if (watched == &m_covered && event->type() == QEvent::ChildAdded && m_dirty)
        raise();
    return QWidget::eventFilter(watched, event);
}

void DirtyCancelOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::Window);
    if (!m_reduceTransparency)
        fill.setAlpha(translucentAlpha);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(panel, fill);
}

void DirtyCancelOverlay::place()
{
    const QSize size = sizeHint();
    resize(size);
    move(m_covered.width() - trailingInset - size.width(),
         m_covered.height() - bottomInset - size.height());
}
