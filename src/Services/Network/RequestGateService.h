#pragma once

#include "Platform/RequestLane.h"

#include <coroutine>
#include <deque>

// Bounds the club requests running at once: `limit` in all, `backgroundLimit` of them in the
// background lane. A background request never overtakes a waiting foreground one. Used from the
// main thread only.
class RequestGateService
{
public:
    explicit RequestGateService(int limit, int backgroundLimit);
    explicit RequestGateService(int limit)
        : RequestGateService(limit, limit)
    {}
    RequestGateService(const RequestGateService &) = delete;
    RequestGateService &operator=(const RequestGateService &) = delete;

    // 6 in all, 2 in the background.
    static RequestGateService &shared();

    // Awaiting it suspends until the caller holds a slot of the lane; it never throws, and a
    // cancelled run keeps its place in the line.
    class Admission
    {
    public:
        Admission(RequestGateService &gate, RequestLane lane)
            : m_gate(gate)
            , m_lane(lane)
        {}
        bool await_ready() { return m_gate.admitAtOnce(m_lane); }
        void await_suspend(std::coroutine_handle<> waiting) { m_gate.enqueue(m_lane, waiting); }
        void await_resume() const noexcept {}

    private:
        RequestGateService &m_gate;
        RequestLane m_lane;
    };

    Admission acquire(RequestLane lane) { return Admission(*this, lane); }
    // Gives back a slot of the lane and hands free slots to waiting requests.
    void release(RequestLane lane);

    int running() const { return m_running; }
    int runningBackground() const { return m_runningBackground; }
    int waitingForeground() const { return static_cast<int>(m_waitingForeground.size()); }
    int waitingBackground() const { return static_cast<int>(m_waitingBackground.size()); }

private:
    bool admitAtOnce(RequestLane lane);
    void enqueue(RequestLane lane, std::coroutine_handle<> waiting);
    void dispatch();
    static void resumeLater(std::coroutine_handle<> waiting);

    const int m_limit;
    const int m_backgroundLimit;
    int m_running = 0;
    int m_runningBackground = 0;
    std::deque<std::coroutine_handle<>> m_waitingForeground;
    std::deque<std::coroutine_handle<>> m_waitingBackground;
};
