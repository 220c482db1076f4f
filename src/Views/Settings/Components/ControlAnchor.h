#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

// What a row's label click stands for: of the window's enabled, shown controls that overlap the
// row's content, an editable line edit takes the focus, else a combo box opens, else a button is
// clicked. Tool buttons (steppers, segments, info buttons) are never picked.
class ControlAnchor
{
public:
    QWidget *view() const { return m_view; }
    void setView(QWidget *marker) { m_view = marker; }

    // Acts on at most one control; does nothing once the marker is gone or in no window.
    void activate() const;
    // The window's controls in depth-first order; the walk never looks inside a control.
    static QList<QWidget *> descendants(const QWidget &root);

private:
    QPointer<QWidget> m_view;
};
