/*
 * Drives one number, m_level, from 0 (clear) to 1 (fully lit), and derives the row's whole look
 * from it. Pointer events go through setHovered to fadeTo, which animates the level, while a press
 * or release goes through jumpTo, which sets it at once. Both paths end in updateLook, which mixes
 * the text colour into the palette and asks for a repaint; paintEvent then lays the accent fill
 * under the content. While a row is hovered, a timer runs checkPointer, which ends the hover once
 * the pointer is elsewhere.
 */
#include "Views/MenuRowButton.h"

#include "Views/FocusRing.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>

namespace {

// Mixes each channel linearly, alpha included: black to white at level 0.25 gives 0.25 in red,
// green and blue.
QColor blended(const QColor &from, const QColor &to, double level)
{
    const auto mix = [level](float a, float b) { return a + (b - a) * static_cast<float>(level); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

} // namespace

MenuRowButton::MenuRowButton(QWidget *parent)
    : QAbstractButton(parent)
    , m_content(new QHBoxLayout(this))
{
    m_content->setContentsMargins(16, 10, 16, 10);
    m_content->setSpacing(6);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    m_fade.setDuration(fadeMilliseconds);
    // This curve never overshoots, so the level stays between 0 and 1 as the colour mixing
    // expects.
    m_fade.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_level = value.toDouble();
        updateLook();
    });
    // The base class updates isDown() before it emits either signal, so isHighlighted() already
    // gives the new state here.
    connect(this, &QAbstractButton::pressed, this, [this] { jumpTo(isHighlighted()); });
    connect(this, &QAbstractButton::released, this, [this] { jumpTo(isHighlighted()); });
    m_pointerCheck.setInterval(pointerCheckMilliseconds);
    connect(&m_pointerCheck, &QTimer::timeout, this, &MenuRowButton::checkPointer);
    updateLook();
}

bool MenuRowButton::isHighlighted() const
{
    return m_hovered || isDown();
}

QSize MenuRowButton::sizeHint() const
{
    return m_content->sizeHint();
}

QSize MenuRowButton::minimumSizeHint() const
{
    return m_content->minimumSize();
}

void MenuRowButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor accent = palette().color(QPalette::Highlight);
    // The level scales the accent's own alpha, so an opaque accent at level 0.5 covers the
    // background by half.
    if (m_level > 0) {
        QColor fill = accent;
        fill.setAlphaF(fill.alphaF() * static_cast<float>(m_level));
        painter.fillRect(rect(), fill);
    }
    // On the accent fill the ring takes the row's text colour, which is white there.
    if (FocusRing::shows(*this))
        FocusRing::paint(painter, rect(),
                         m_level >= 0.5 ? palette().color(QPalette::WindowText) : accent);
}

void MenuRowButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void MenuRowButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

void MenuRowButton::hideEvent(QHideEvent *event)
{
    QAbstractButton::hideEvent(event);
    // Hidden under the pointer, no leave comes; the row opens clear the next time.
    m_hovered = false;
    // The state is reset by hand because setHovered(false) would start a fade on a row nobody
    // sees.
    m_pointerCheck.stop();
    m_fade.stop();
    m_level = 0;
    updateLook();
}

void MenuRowButton::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    update();
}

void MenuRowButton::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    update();
}

// A leave can go missing while a popup holds the pointer: entering one row takes the highlight
// from every other row of its window.
void MenuRowButton::setHovered(bool hovered)
{
    if (hovered) {
        // The nested call passes false and so skips this loop, which keeps the recursion one level
        // deep.
        for (MenuRowButton *other : window()->findChildren<MenuRowButton *>()) {
            if (other != this && other->m_hovered)
                other->setHovered(false);
        }
    }
    m_hovered = hovered;
    if (hovered)
        m_pointerCheck.start();
    else
        m_pointerCheck.stop();
    // The target is isHighlighted() and not the hover alone, so a row still held down stays lit
    // when the pointer leaves.
    fadeTo(isHighlighted());
}

void MenuRowButton::checkPointer()
{
    if (!rect().contains(mapFromGlobal(QCursor::pos())))
        setHovered(false);
}

void MenuRowButton::jumpTo(bool highlighted)
{
    // Under the pointer the highlight is the pointer's, fading as it does; a press alone changes
    // the look at once.
    if (m_hovered)
        return;
    m_fade.stop();
    m_level = highlighted ? 1.0 : 0.0;
    updateLook();
}

void MenuRowButton::fadeTo(bool highlighted)
{
    const double target = highlighted ? 1.0 : 0.0;
    // A repeated request for the same end lets the running fade finish instead of starting its
    // time over.
    if (m_fade.state() == QAbstractAnimation::Running && m_fade.endValue().toDouble() == target)
        return;
    m_fade.stop();
    if (m_level == target) {
        updateLook();
        return;
    }
    // Starting from the present level avoids a jump on reversal: a row left at 0.6 fades from 0.6
    // to 0.
    m_fade.setStartValue(m_level);
    m_fade.setEndValue(target);
    m_fade.start();
}

void MenuRowButton::keyPressEvent(QKeyEvent *event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && m_runsOnReturn) {
        // The key is consumed even when the row is disabled, so it does not travel on to the
        // parent.
        if (isEnabled())
            click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

bool MenuRowButton::hitButton(const QPoint &position) const
{
    return rect().contains(position);
}

void MenuRowButton::updateLook()
{
    QPalette look = palette();
    // The base colour comes from the parent because this row's palette already holds the last mix.
    // Mixing from it again would compound: black at level 0.5 would be half white on the first
    // call and three quarters on the second.
    const QColor normal = parentWidget() ? parentWidget()->palette().color(QPalette::WindowText)
                                         : QPalette().color(QPalette::WindowText);
    const QColor text = blended(normal, QColor(Qt::white), m_level);
    // Text is left alone: a check box draws its mark in it on its own light box.
    look.setColor(QPalette::WindowText, text);
    look.setColor(QPalette::ButtonText, text);
    setPalette(look);
    update();
}
