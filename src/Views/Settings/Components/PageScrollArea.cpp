#include "Views/Settings/Components/PageScrollArea.h"

#include <QEvent>
#include <QScrollBar>

#include <algorithm>

PageScrollArea::PageScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QSize PageScrollArea::minimumSizeHint() const
{
    QSize hint = QScrollArea::minimumSizeHint();
    const QWidget *content = widget();
    if (!content)
        return hint;
    // The vertical bar's room is kept whether or not it shows, so that its coming and going
    // never changes what the window needs.
    const int needed = std::max(content->minimumSizeHint().width(), content->minimumWidth()) +
                       2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    hint.setWidth(std::max(hint.width(), needed));
    return hint;
}

void PageScrollArea::setBottomReserve(int height)
{
    if (viewportMargins().bottom() != height)
        setViewportMargins(0, 0, 0, height);
}

bool PageScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    // The content's layout changed (a text size, a shown section): what the page needs may have
    // changed with it.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}
