#pragma once

#include <QObject>

class QScrollArea;
class QWidget;

// Keeps the mouse wheel from changing a value while the member scrolls a page: over a menu
// picker, stepper, time field or tab bar without keyboard focus, the wheel scrolls the page
// instead. One filter for the whole application, so rows a page adds later are covered too.
class FocusedWheelFilter : public QObject
{
    Q_OBJECT
public:
    // Marks the page's scroll area as the one its controls pass the wheel to.
    static void install(QScrollArea &page);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;

    static QWidget *valueControl(QWidget *widget);
    static QScrollArea *pageOf(QWidget &control);
};
