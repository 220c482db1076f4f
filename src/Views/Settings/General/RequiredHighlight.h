#pragma once

#include <QWidget>

// The orange border around an empty required field. It is always laid over the field, drawn or
// not, so switching it never moves the layout, and it takes no clicks.
class RequiredHighlight : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal lineWidth = 1.5;
    static constexpr qreal cornerRadius = 4;

    static RequiredHighlight *attach(QWidget &field);

    bool isOn() const { return m_on; }
    void setOn(bool on);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    explicit RequiredHighlight(QWidget &field);

    bool m_on = false;
};
