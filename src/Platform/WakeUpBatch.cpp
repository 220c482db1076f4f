#include "Platform/WakeUpBatch.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <utility>

namespace {

// Process-wide: batches nest on the stack of the thread whose event loop they hold back.
thread_local WakeUpBatch *innermostBatch = nullptr;

} // namespace

void WakeUpBatch::resumeSoon(std::coroutine_handle<> waiting)
{
    if (innermostBatch && innermostBatch->m_loopLevel == QThread::currentThread()->loopLevel())
        innermostBatch->m_queued.push_back(waiting);
    else
        resumeFromEventLoop(waiting);
}

WakeUpBatch::WakeUpBatch()
    : m_outer(std::exchange(innermostBatch, this))
    , m_loopLevel(QThread::currentThread()->loopLevel())
{
    handOverToEventLoopsRunInside();
}

WakeUpBatch::~WakeUpBatch()
{
    innermostBatch = m_outer;
    for (const std::coroutine_handle<> waiting : m_queued)
        resumeFromEventLoop(waiting);
}

// An event loop run inside a batch's pass (a modal dialog, say) must not wait for the batch:
// as soon as it looks for events, what the batch holds goes to it.
void WakeUpBatch::handOverToEventLoopsRunInside()
{
    // Process-wide: one watch per thread's event dispatcher.
    thread_local QPointer<QAbstractEventDispatcher> watched;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher || watched == dispatcher)
        return;
    watched = dispatcher;
    const auto handOver = [] {
        if (!innermostBatch)
            return;
        for (const std::coroutine_handle<> waiting : std::exchange(innermostBatch->m_queued, {}))
            resumeFromEventLoop(waiting);
    };
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, handOver);
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, handOver);
}

void WakeUpBatch::resumeQueued()
{
    while (!m_queued.empty()) {
        const std::vector<std::coroutine_handle<>> queued = std::exchange(m_queued, {});
        for (const std::coroutine_handle<> waiting : queued)
            waiting.resume();
    }
}

// Without an event loop (the program is ending) nothing can go on.
void WakeUpBatch::resumeFromEventLoop(std::coroutine_handle<> waiting)
{
    if (QCoreApplication *application = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            application, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
}
