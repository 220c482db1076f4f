#include "Views/MenuRowButton.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>

MenuRowButton::MenuRowButton(QWidget *parent)
    : QAbstractButton(parent)
    , m_content(new QHBoxLayout(this))
{
    m_content->setContentsMargins(16, 10, 16, 10);
    m_content->setSpacing(6);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::pressed, this, &MenuRowButton::updateLook);
    connect(this, &QAbstractButton::released, this, &MenuRowButton::updateLook);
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
    if (!isHighlighted())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Highlight));
}

void MenuRowButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    updateLook();
}

void MenuRowButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    updateLook();
}

void MenuRowButton::keyPressEvent(QKeyEvent *event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && m_runsOnReturn) {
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
    const QColor text = isHighlighted()  ? QColor(Qt::white)
                        : parentWidget() ? parentWidget()->palette().color(QPalette::WindowText)
                                         : QPalette().color(QPalette::WindowText);
    look.setColor(QPalette::WindowText, text);
    look.setColor(QPalette::ButtonText, text);
    look.setColor(QPalette::Text, text);
    setPalette(look);
    update();
}
