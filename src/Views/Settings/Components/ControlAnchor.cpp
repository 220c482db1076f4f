/*
 * Turns a click on a row into an action on the control beside it, found by position rather than by
 * a stored link. The window's controls are gathered, narrowed to reachable ones that overlap the
 * row, and then tried by kind in a fixed order.
 */
#include "Views/Settings/Components/ControlAnchor.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

namespace {

bool isControl(const QWidget &widget)
{
    return qobject_cast<const QAbstractButton *>(&widget) ||
           qobject_cast<const QComboBox *>(&widget) || qobject_cast<const QLineEdit *>(&widget) ||
           qobject_cast<const QAbstractSpinBox *>(&widget) ||
           qobject_cast<const QAbstractSlider *>(&widget);
}

void collect(const QWidget &parent, QList<QWidget *> &controls)
{
    for (QObject *child : parent.children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        // Dialogs and popups can be children of a widget yet are windows of their own, with no
        // position inside this one.
        if (!widget || widget->isWindow())
            continue;
        // Stopping here keeps the inner line edit of a spin box or editable combo box from being
        // taken for a field. Spin boxes and sliders are collected, but activate() acts on neither.
        if (isControl(*widget))
            controls.append(widget);
        else
            collect(*widget, controls);
    }
}

QRect inWindow(const QWidget &widget, const QWidget &window)
{
    return {widget.mapTo(&window, QPoint(0, 0)), widget.size()};
}

template<typename Control, typename Test>
Control *first(const QList<QWidget *> &candidates, Test test)
{
    for (QWidget *candidate : candidates) {
        auto *control = qobject_cast<Control *>(candidate);
        if (control && test(*control))
            return control;
    }
    return nullptr;
}

} // namespace

QList<QWidget *> ControlAnchor::descendants(const QWidget &root)
{
    QList<QWidget *> controls;
    collect(root, controls);
    return controls;
}

void ControlAnchor::activate() const
{
    if (!m_view)
        return;
    const QWidget *window = m_view->window();
    const QRect row = inWindow(*m_view, *window);
    QList<QWidget *> candidates = descendants(*window);
    // A control is out of reach when it or a container above it is hidden.
    candidates.removeIf([&](const QWidget *control) {
        // Both rectangles are in window coordinates. A row at y 40 with height 30 covers 40 to 69,
        // so a control starting at 70 does not count.
        return !control->isVisibleTo(window) || !control->isEnabled() ||
               !inWindow(*control, *window).intersects(row);
    });
    if (auto *field = first<QLineEdit>(candidates,
                                       [](const QLineEdit &edit) { return !edit.isReadOnly(); })) {
        field->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (auto *popUp = first<QComboBox>(candidates, [](const QComboBox &) { return true; })) {
        popUp->showPopup();
        return;
    }
    // QToolButton derives from QAbstractButton and would match the cast, so the test has to
    // exclude it.
    if (auto *button = first<QAbstractButton>(candidates, [](const QAbstractButton &candidate) {
            return !qobject_cast<const QToolButton *>(&candidate);
        }))
        button->click();
}
