#pragma once

#include <QFrame>
#include <QPointer>

class QLabel;
class UserDefaults;

// Where the DUPR app shows the member's DUPR ID: a pop-over of text only, no picture.
class DUPRIdHelpView : public QFrame
{
    Q_OBJECT
public:
    static constexpr int popoverWidth = 448;
    static constexpr int margin = 14;

    DUPRIdHelpView(UserDefaults &defaults, QWidget *parent = nullptr);

    // Hangs the pop-over at the trailing edge of the given widget and shows it. A click on that
    // widget while the pop-over is open only closes it.
    void presentBeside(QWidget &anchor);

    QLabel *title() const { return m_title; }
    QList<QLabel *> steps() const { return m_steps; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QPointer<QWidget> m_anchor;
    QLabel *m_title;
    QList<QLabel *> m_steps;
};
