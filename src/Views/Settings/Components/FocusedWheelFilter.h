#pragma once

#include <QObject>

class QScrollArea;
class QWidget;

// Keeps the mouse wheel from changing a value while the member scrolls a page: over a menu
// picker, stepper, time field or tab bar without keyboard focus, the wheel scrolls the page
// instead. It watches the whole application while it lives, so rows a page adds later are
// covered too; the settings window owns it.
class FocusedWheelFilter : public QObject
{
    Q_OBJECT
public:
    explicit FocusedWheelFilter(QObject *parent = nullptr);
    ~FocusedWheelFilter() override;

    // Marks the page's scroll area as the one its controls pass the wheel to.
    static void markPage(QScrollArea &page);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static QWidget *valueControl(QWidget *widget);
    static QScrollArea *pageOf(QWidget &control);
};
