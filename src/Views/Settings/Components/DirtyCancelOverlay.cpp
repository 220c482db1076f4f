#include "Views/Settings/Components/DirtyCancelOverlay.h"

#include "Views/Settings/Components/PageScrollArea.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace {

constexpr int translucentAlpha = 215;

}

namespace {

// A sibling of the covered widget where it has a parent: a scroll area lists only its viewport and
// bars to assistive technology, so a child of its own would be invisible to it.
QWidget &host(QWidget &covered)
{
    return covered.parentWidget() ? *covered.parentWidget() : covered;
}

} // namespace

DirtyCancelOverlay::DirtyCancelOverlay(QWidget &covered, std::function<void()> action)
    : QWidget(&host(covered))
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
    if (parentWidget() != &covered)
        parentWidget()->installEventFilter(this);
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
    reserveRoom();
}

void DirtyCancelOverlay::setReduceTransparency(bool on)
{
    m_reduceTransparency = on;
    update();
}

bool DirtyCancelOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_covered &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move ||
         event->type() == QEvent::LayoutRequest))
        place();
    // Widgets the page adds later would otherwise be stacked above the panel.
    if (watched == parentWidget() && event->type() == QEvent::ChildAdded && m_dirty)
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
    const QRect area = parentWidget() == &m_covered ? m_covered.rect() : m_covered.geometry();
    move(area.left() + area.width() - trailingInset - size.width(),
         area.top() + area.height() - bottomInset - size.height());
    reserveRoom();
}

// A page scrolls above the panel rather than under it, so the panel never hides a control.
void DirtyCancelOverlay::reserveRoom()
{
    if (auto *page = qobject_cast<PageScrollArea *>(&m_covered))
        page->setBottomReserve(m_dirty ? sizeHint().height() + bottomInset : 0);
}
