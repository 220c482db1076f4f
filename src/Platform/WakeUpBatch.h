#pragma once

#include <coroutine>
#include <vector>

// Resumes a coroutine once the code that let it go has unwound, never inside that code. While a
// batch is open (a pass of network work driven from the event loop), the coroutine is resumed
// when the batch resumes its queue, so a request it starts goes out in the same pass; otherwise,
// and from an event loop run inside the batch's pass (a modal dialog, say), it is resumed from
// the event loop. Main thread only.
class WakeUpBatch
{
public:
    static void resumeSoon(std::coroutine_handle<> waiting);

    WakeUpBatch();
    // Whatever is still queued goes on from the event loop.
    ~WakeUpBatch();
    WakeUpBatch(const WakeUpBatch &) = delete;
    WakeUpBatch &operator=(const WakeUpBatch &) = delete;

    // Resumes the queue in order, and whatever those resumed queue in turn.
    void resumeQueued();

private:
    static void handOverToEventLoopsRunInside();
    static void resumeFromEventLoop(std::coroutine_handle<> waiting);

    WakeUpBatch *m_outer;
    int m_loopLevel;
    std::vector<std::coroutine_handle<>> m_queued;
};
