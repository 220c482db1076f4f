/*
 * Filters the events of the whole application and acts on two kinds. Polish takes wheel focus away
 * from value controls; a wheel step climbs from the widget to its value control, then to the
 * marked page, and is sent to that page's viewport. It goes on untouched if there is no such
 * control or page, or if the control has the focus.
 */
#include "Views/Settings/Components/FocusedWheelFilter.h"

#include "Views/Settings/Components/NumberStepperView.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QTabBar>
#include <QWheelEvent>

namespace {

constexpr char pageProperty[] = "ondrelWheelScrollsPage";

bool isValueControl(const QWidget &widget)
{
    return qobject_cast<const QComboBox *>(&widget) ||
           qobject_cast<const QAbstractSpinBox *>(&widget) ||
           qobject_cast<const QTabBar *>(&widget) ||
           qobject_cast<const NumberStepperView *>(&widget);
}

bool hasKeyboardFocus(const QWidget &control)
{
    // The focus may sit in a child, such as the number field inside a NumberStepperView, and still
    // counts as the control's.
    const QWidget *focused = QApplication::focusWidget();
    return focused && (focused == &control || control.isAncestorOf(focused));
}

} // namespace

FocusedWheelFilter::FocusedWheelFilter(QObject *parent)
    : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

FocusedWheelFilter::~FocusedWheelFilter()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

void FocusedWheelFilter::markPage(QScrollArea &page)
{
    page.setProperty(pageProperty, true);
}

bool FocusedWheelFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Polish && event->type() != QEvent::Wheel)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    if (event->type() == QEvent::Polish) {
        // The default wheel focus would hand a control the focus on the first wheel step.
        if (isValueControl(*widget) && widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    QWidget *control = valueControl(widget);
    if (!control || hasKeyboardFocus(*control))
        return false;
    QScrollArea *page = pageOf(*control);
    if (!page)
        return false;
    const auto *wheel = static_cast<QWheelEvent *>(event);
    QWidget *viewport = page->viewport();
    // The position is mapped anew because the original one is relative to the watched widget; the
    // rest is copied, so the scroll phases and pixel steps survive.
    QWheelEvent forwarded(viewport->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
                          wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                          wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source());
    // The new event passes through this filter too, and gets by as long as no value control
    // encloses the page.
    QCoreApplication::sendEvent(viewport, &forwarded);
    return true;
}

QWidget *FocusedWheelFilter::valueControl(QWidget *widget)
{
    // Stopping at a window keeps an open drop-down list, a window of its own, from counting as
    // part of its combo box.
    for (QWidget *candidate = widget; candidate && !candidate->isWindow();
         candidate = candidate->parentWidget()) {
        if (isValueControl(*candidate))
            return candidate;
    }
    return nullptr;
}

QScrollArea *FocusedWheelFilter::pageOf(QWidget &control)
{
    // A list scrolling inside the page (a checklist) passes the wheel on to the page as well.
    for (QWidget *ancestor = control.parentWidget(); ancestor;
         ancestor = ancestor->parentWidget()) {
        // Areas without the mark are climbed past.
        auto *area = qobject_cast<QScrollArea *>(ancestor);
        if (area && area->property(pageProperty).toBool())
            return area;
    }
    return nullptr;
}
