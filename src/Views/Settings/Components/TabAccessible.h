#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Lets the keyboard reach a widget that is not a text field; Return then does what a click does.
class TabAccessible : public QObject
{
    Q_OBJECT
public:
    // Focusable, and Return or Enter runs the action once and travels no further. Lives with the
    // widget.
    static TabAccessible *install(QWidget &widget, std::function<void()> action);
    // Focusable only: the widget keeps its own key handling.
    static void installNoReturn(QWidget &widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TabAccessible(QWidget &widget, std::function<void()> action);

    std::function<void()> m_action;
};
