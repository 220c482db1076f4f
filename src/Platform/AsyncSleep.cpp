#include "Platform/AsyncSleep.h"

#include <QCoroTimer>
#include <QTimer>

QCoro::Task<> sleepFor(std::chrono::milliseconds duration, CancellationToken token)
{
    token.throwIfCancelled();
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(duration);
    // Cancellation ends the wait at once by firing the timer early.
    QObject::connect(token.signal(), &CancellationSignal::cancelled, &timer,
                     [&timer] { timer.start(0); });
    timer.start();
    co_await timer;
    token.throwIfCancelled();
}
