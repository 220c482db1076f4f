#pragma once

#include <QObject>

class QAbstractButton;

// Return and Enter on a focused button click it, as Space does, outside dialogs too.
class ReturnClicks : public QObject
{
    Q_OBJECT
public:
    static void install(QAbstractButton &button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ReturnClicks(QAbstractButton &button);
};
