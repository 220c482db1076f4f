/*
 * Limits how many requests run at once and lets foreground requests go before background ones.
 * Awaiting an Admission takes a free place or joins its lane's line, and yields a Slot that gives
 * the place back when it is destroyed. Whoever admits a request counts its place, and only
 * release() lowers the counts and then admits the next in line. Admissions and Slots share the
 * State, so it outlives the gate while they need it. Nothing here is locked, so all of it has to
 * run on one thread.
 */
#include "Services/Network/RequestGateService.h"

#include "Platform/WakeUpBatch.h"

#include <QCoreApplication>

#include <algorithm>

RequestGateService::RequestGateService(int limit, int backgroundLimit)
    : m_state(std::make_shared<State>(limit, backgroundLimit))
{}

RequestGateService::~RequestGateService()
{
    for (auto *line : {&m_state->waitingForeground, &m_state->waitingBackground}) {
        // Emptied before anyone is woken, so the line holds no pointer to an Admission whose
        // coroutine has gone on.
        const std::deque<Admission *> waiting = std::exchange(*line, {});
        for (Admission *admission : waiting)
            admission->finish(Admission::Outcome::cancelled);
    }
}

int RequestGateService::running() const
{
    return m_state->running;
}

int RequestGateService::runningBackground() const
{
    return m_state->runningBackground;
}

int RequestGateService::waitingForeground() const
{
    return static_cast<int>(m_state->waitingForeground.size());
}

int RequestGateService::waitingBackground() const
{
    return static_cast<int>(m_state->waitingBackground.size());
}

RequestGateService::State::State(int limitInAll, int backgroundLimitInAll)
    : limit(limitInAll)
    , backgroundLimit(backgroundLimitInAll)
{}

bool RequestGateService::State::admitAtOnce(RequestLane lane)
{
    if (running >= limit)
        return false;
    // The foreground line needs no check: release() refills a freed place at once, so while anyone
    // waits there, no place is free.
    if (lane == RequestLane::foreground) {
        ++running;
        return true;
    }
    // With a limit of 6 and a background limit of 2, a third background request waits even though
    // four places are free.
    if (waitingForeground.empty() && runningBackground < backgroundLimit) {
        ++running;
        ++runningBackground;
        return true;
    }
    return false;
}

void RequestGateService::State::release(RequestLane lane)
{
    running = std::max(0, running - 1);
    // A background request is counted in both numbers, so both go down.
    if (lane == RequestLane::background)
        runningBackground = std::max(0, runningBackground - 1);
    dispatch();
}

void RequestGateService::State::dispatch()
{
    while (running < limit) {
        if (!waitingForeground.empty()) {
            // Counted before the request goes on, or a newcomer in admitAtOnce() could take the
            // same place in between.
            ++running;
            Admission *next = waitingForeground.front();
            waitingForeground.pop_front();
            next->finish(Admission::Outcome::admitted);
        } else if (!waitingBackground.empty() && runningBackground < backgroundLimit) {
            ++running;
            ++runningBackground;
            Admission *next = waitingBackground.front();
            waitingBackground.pop_front();
            next->finish(Admission::Outcome::admitted);
        } else {
            // Places may stay free here, when only background requests wait and their own limit is
            // reached.
            return;
        }
    }
}

std::deque<RequestGateService::Admission *> &RequestGateService::State::line(RequestLane lane)
{
    return lane == RequestLane::foreground ? waitingForeground : waitingBackground;
}

RequestGateService::Slot::Slot(std::shared_ptr<State> state, RequestLane lane)
    : m_state(std::move(state))
    , m_lane(lane)
{}

// The moved-from Slot is left without a state, so its destructor gives nothing back.
RequestGateService::Slot::Slot(Slot &&other) noexcept
    : m_state(std::move(other.m_state))
    , m_lane(other.m_lane)
{}

RequestGateService::Slot &RequestGateService::Slot::operator=(Slot &&other) noexcept
{
    if (this != &other) {
        // The place held so far must go back before it is overwritten, or it would stay counted
        // for good.
        giveBack();
        m_state = std::move(other.m_state);
        m_lane = other.m_lane;
    }
    return *this;
}

RequestGateService::Slot::~Slot()
{
    giveBack();
}

void RequestGateService::Slot::giveBack()
{
    // Clearing m_state first makes a second call do nothing, and the local pointer keeps the State
    // alive during release().
    if (const auto state = std::exchange(m_state, nullptr))
        state->release(m_lane);
}

RequestGateService::Admission::Admission(std::shared_ptr<State> state, RequestLane lane,
                                         CancellationToken cancellation)
    : m_state(std::move(state))
    , m_lane(lane)
    , m_cancellation(std::move(cancellation))
{}

// The line holds plain pointers, so an Admission left in it would later be finished after its
// destruction.
RequestGateService::Admission::~Admission()
{
    // Only reached waiting when the awaiting frame itself is destroyed.
    if (m_state && m_waiting && m_outcome == Outcome::waiting)
        leaveLine();
    QObject::disconnect(m_onCancel);
}

bool RequestGateService::Admission::await_ready()
{
    // Checked first, so a run already cancelled takes no place.
    if (m_cancellation.isCancelled()) {
        m_outcome = Outcome::cancelled;
        return true;
    }
    if (!m_state->admitAtOnce(m_lane))
        return false;
    m_outcome = Outcome::admitted;
    return true;
}

void RequestGateService::Admission::await_suspend(std::coroutine_handle<> waiting)
{
    // Stored before joining the line, because finish() resumes through this handle.
    m_waiting = waiting;
    m_state->line(m_lane).push_back(this);
    // The context object is the application, not this Admission, so the connection has to be cut
    // by hand before the captured pointer goes stale.
    m_onCancel = QObject::connect(m_cancellation.signal(), &CancellationSignal::cancelled,
                                  QCoreApplication::instance(), [this] {
                                      if (m_outcome != Outcome::waiting)
                                          return;
                                      leaveLine();
                                      // A foreground request leaving may let background ones go.
                                      const std::shared_ptr<State> state = m_state;
                                      // From here on only the local pointer is used, which holds
                                      // even if this object is gone.
                                      finish(Outcome::cancelled);
                                      state->dispatch();
                                  });
}

RequestGateService::Slot RequestGateService::Admission::await_resume()
{
    QObject::disconnect(m_onCancel);
    // A request admitted before a cancellation still gets its Slot, since the outcome no longer
    // changes.
    if (m_outcome != Outcome::admitted)
        throw CancellationError();
    // Wraps the place already counted; counting it again would use up two.
    return Slot(m_state, m_lane);
}

// Callers take the Admission out of its line first; this does not.
void RequestGateService::Admission::finish(Outcome outcome)
{
    m_outcome = outcome;
    QObject::disconnect(m_onCancel);
    // The slot is counted already; the request goes on once the release has unwound, so a
    // release never runs someone else's request inside it.
    WakeUpBatch::resumeSoon(m_waiting);
}

void RequestGateService::Admission::leaveLine()
{
    auto &waiting = m_state->line(m_lane);
    // Keeps the order of the others, and does nothing if this one is not in the line.
    waiting.erase(std::remove(waiting.begin(), waiting.end(), this), waiting.end());
}
