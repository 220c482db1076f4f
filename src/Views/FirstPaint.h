#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>

// Runs a step once, a moment after each of the given widgets has painted for the first time: for
// the tray icon, once the tray host shows it. The moment leaves the host the event loop and the
// processor to lay the icon out in its panel, or to read it over the session bus: a
// StatusNotifierItem host draws the icon itself, and no widget is waited for. A host that never
// shows the icon holds the step only up to the time limit.
class FirstPaint : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultSettle{150};
    static constexpr std::chrono::milliseconds defaultLimit{1500};

    FirstPaint(const QList<QWidget *> &widgets, std::function<void()> step,
               std::chrono::milliseconds settle = defaultSettle,
               std::chrono::milliseconds limit = defaultLimit, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void run();

    std::function<void()> m_step;
    std::chrono::milliseconds m_settle;
    QList<QPointer<QWidget>> m_waiting;
    QTimer m_timer;
};
