/*
 * Turns Return and Enter presses on a button into clicks through an event filter that the button
 * owns as its child.
 */
#include "Views/Settings/Help/ReturnClicks.h"

#include <QAbstractButton>
#include <QKeyEvent>

void ReturnClicks::install(QAbstractButton &button)
{
    button.installEventFilter(new ReturnClicks(button));
}

ReturnClicks::ReturnClicks(QAbstractButton &button)
    : QObject(&button)
{}

bool ReturnClicks::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    static_cast<QAbstractButton *>(watched)->click();
    // Reporting the key as handled keeps the button from processing it too.
    return true;
}
