#include "Services/Network/RequestGateService.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>

RequestGateService::RequestGateService(int limit, int backgroundLimit)
    : m_limit(limit)
    , m_backgroundLimit(backgroundLimit)
{}

RequestGateService &RequestGateService::shared()
{
    static RequestGateService gate(6, 2);
    return gate;
}

bool RequestGateService::admitAtOnce(RequestLane lane)
{
    if (m_running >= m_limit)
        return false;
    if (lane == RequestLane::foreground) {
        ++m_running;
        return true;
    }
    if (m_waitingForeground.empty() && m_runningBackground < m_backgroundLimit) {
        ++m_running;
        ++m_runningBackground;
        return true;
    }
    return false;
}

void RequestGateService::enqueue(RequestLane lane, std::coroutine_handle<> waiting)
{
    if (lane == RequestLane::foreground)
        m_waitingForeground.push_back(waiting);
    else
        m_waitingBackground.push_back(waiting);
}

void RequestGateService::release(RequestLane lane)
{
    m_running = std::max(0, m_running - 1);
    if (lane == RequestLane::background)
        m_runningBackground = std::max(0, m_runningBackground - 1);
    dispatch();
}

void RequestGateService::dispatch()
{
    while (m_running < m_limit) {
        if (!m_waitingForeground.empty()) {
            ++m_running;
            const auto next = m_waitingForeground.front();
            m_waitingForeground.pop_front();
            resumeLater(next);
        } else if (!m_waitingBackground.empty() && m_runningBackground < m_backgroundLimit) {
            ++m_running;
            ++m_runningBackground;
            const auto next = m_waitingBackground.front();
            m_waitingBackground.pop_front();
            resumeLater(next);
        } else {
            return;
        }
    }
}

void RequestGateService::resumeLater(std::coroutine_handle<> waiting)
{
    // The slot is counted already; the request goes on in its own turn of the event loop, so a
    // release never runs someone else's request inside it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
}
