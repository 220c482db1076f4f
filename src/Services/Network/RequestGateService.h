#pragma once

#include "Platform/CancellationToken.h"
#include "Platform/RequestLane.h"

#include <QMetaObject>

#include <coroutine>
#include <deque>
#include <memory>

// Bounds the club requests running at once: `limit` in all, `backgroundLimit` of them in the
// background lane. A background request never overtakes a waiting foreground one. Used from the
// main thread only.
class RequestGateService
{
    struct State;

public:
    explicit RequestGateService(int limit, int backgroundLimit);
    explicit RequestGateService(int limit)
        : RequestGateService(limit, limit)
    {}
    RequestGateService(const RequestGateService &) = delete;
    RequestGateService &operator=(const RequestGateService &) = delete;
    // Ends every request still waiting: each goes on with a CancellationError.
    ~RequestGateService();

    // One held slot of a lane, given back when the slot goes away; it may outlive the gate.
    class Slot
    {
    public:
        Slot(std::shared_ptr<State> state, RequestLane lane);
        Slot(Slot &&other) noexcept;
        Slot &operator=(Slot &&other) noexcept;
        Slot(const Slot &) = delete;
        Slot &operator=(const Slot &) = delete;
        ~Slot();

    private:
        void giveBack();

        std::shared_ptr<State> m_state;
        RequestLane m_lane;
    };

    // Awaiting it suspends until the caller holds a slot of the lane. A request still waiting
    // when its cancellation fires, or when the gate goes away, leaves the line and the await
    // throws CancellationError.
    class Admission
    {
    public:
        Admission(std::shared_ptr<State> state, RequestLane lane, CancellationToken cancellation);
        // Moved only before it is awaited.
        Admission(Admission &&) noexcept = default;
        Admission(const Admission &) = delete;
        Admission &operator=(const Admission &) = delete;
        Admission &operator=(Admission &&) = delete;
        ~Admission();

        bool await_ready();
        void await_suspend(std::coroutine_handle<> waiting);
        Slot await_resume();

    private:
        friend class RequestGateService;
        enum class Outcome
        {
            waiting,
            admitted,
            cancelled
        };

        // Wakes the waiting request once the caller has unwound.
        void finish(Outcome outcome);
        void leaveLine();

        std::shared_ptr<State> m_state;
        RequestLane m_lane;
        CancellationToken m_cancellation;
        std::coroutine_handle<> m_waiting;
        Outcome m_outcome = Outcome::waiting;
        QMetaObject::Connection m_onCancel;
    };

    Admission acquire(RequestLane lane, CancellationToken cancellation = CancellationToken::none())
    {
        return Admission(m_state, lane, std::move(cancellation));
    }

    int running() const;
    int runningBackground() const;
    int waitingForeground() const;
    int waitingBackground() const;

private:
    struct State
    {
        State(int limitInAll, int backgroundLimitInAll);

        bool admitAtOnce(RequestLane lane);
        void release(RequestLane lane);
        void dispatch();
        std::deque<Admission *> &line(RequestLane lane);

        const int limit;
        const int backgroundLimit;
        int running = 0;
        int runningBackground = 0;
        std::deque<Admission *> waitingForeground;
        std::deque<Admission *> waitingBackground;
    };

    std::shared_ptr<State> m_state;
};
