#include "Platform/WakeUpBatch.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <utility>

namespace {

thread_local WakeUpBatch *innermostBatch = nullptr;

} // namespace

void WakeUpBatch::resumeSoon(std::coroutine_handle<> waiting)
{
    if (innermostBatch)
        innermostBatch->m_queued.push_back(waiting);
    else
        resumeFromEventLoop(waiting);
}

WakeUpBatch::WakeUpBatch()
    : m_outer(std::exchange(innermostBatch, this))
{}

WakeUpBatch::~WakeUpBatch()
{
    innermostBatch = m_outer;
    for (const std::coroutine_handle<> waiting : m_queued)
        resumeFromEventLoop(waiting);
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
