/*
 * Gives a page a top-level window centred on the primary screen, and keeps its minimum size in
 * step with the page's layout. Escape goes through close(), so it ends in closeEvent and the
 * closing signal like any other close.
 */
#include "Views/ServiceWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

ServiceWindow::ServiceWindow(const QString &title, QSize size, QSize minimumSize)
    : m_minimumFloor(minimumSize)
{
    setWindowTitle(title);
    setMinimumSize(minimumSize);
    resize(size);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size);
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void ServiceWindow::setPage(QWidget *page)
{
    layout()->addWidget(page);
}

void ServiceWindow::bringForward()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

// The minimum is worked out from the floor each time, not from the current minimum, so it can
// shrink again. The larger of each dimension wins: a floor of 400×300 and a need of 450×200 give
// 450×300.
bool ServiceWindow::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // Posted whenever something inside changed what it needs.
    if (event->type() == QEvent::LayoutRequest)
        setMinimumSize(m_minimumFloor.expandedTo(layout()->totalMinimumSize()));
    return handled;
}

void ServiceWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // A close that was refused leaves the window open, so it is not announced.
    if (event->isAccepted())
        Q_EMIT closing();
}

void ServiceWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
