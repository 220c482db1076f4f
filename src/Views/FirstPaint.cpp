/*
 * Watches for first paints with an event filter on each widget and runs the step from one timer,
 * which serves first as the time limit and then as the settling delay. The last first paint
 * restarts it with the settling time.
 */
#include "Views/FirstPaint.h"

#include <QEvent>

FirstPaint::FirstPaint(const QList<QWidget *> &widgets, std::function<void()> step,
                       std::chrono::milliseconds settle, std::chrono::milliseconds limit,
                       QObject *parent)
    : QObject(parent)
    , m_step(std::move(step))
    , m_settle(settle)
{
    for (QWidget *widget : widgets) {
        m_waiting.append(widget);
        widget->installEventFilter(this);
    }
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &FirstPaint::run);
    m_timer.start(m_waiting.isEmpty() ? settle : limit);
}

bool FirstPaint::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && m_waiting.removeAll(watched) > 0) {
        watched->removeEventFilter(this);
        // The paint itself follows this filter.
        if (m_waiting.isEmpty())
            m_timer.start(m_settle);
    }
    return QObject::eventFilter(watched, event);
}

void FirstPaint::run()
{
    if (!m_step)
        return;
    for (const QPointer<QWidget> &widget : std::as_const(m_waiting)) {
        if (widget)
            widget->removeEventFilter(this);
    }
    m_waiting.clear();
    // Emptying the member before the call makes a later timeout return early, so the step can't
    // run twice.
    const std::function<void()> step = std::exchange(m_step, {});
    step();
}
