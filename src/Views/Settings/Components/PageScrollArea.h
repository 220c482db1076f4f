#pragma once

#include <QScrollArea>

// A page's vertical scroller that never scrolls sideways: its minimum width is what its content
// needs, so a larger text size widens the window instead of cutting the page.
class PageScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit PageScrollArea(QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;
    // Keeps a strip of this height at the bottom clear of the page, for a control floating there:
    // no part of the page scrolls under it.
    void setBottomReserve(int height);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
