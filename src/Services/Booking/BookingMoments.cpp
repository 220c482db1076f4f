#include "Services/Booking/BookingMoments.h"

#include "Platform/Clock.h"

#include <QCoroTimer>
#include <QTimer>

#include <algorithm>
#include <optional>

BookingMoments::Hold::Hold(BookingMoments &moments, quint64 id)
    : m_moments(&moments)
    , m_id(id)
{}

BookingMoments::Hold::Hold(Hold &&other) noexcept
    : m_moments(std::exchange(other.m_moments, nullptr))
    , m_id(std::exchange(other.m_id, 0))
{}

BookingMoments::Hold &BookingMoments::Hold::operator=(Hold &&other) noexcept
{
    if (this != &other) {
        release();
        m_moments = std::exchange(other.m_moments, nullptr);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

void BookingMoments::Hold::release()
{
    if (m_moments)
        m_moments->release(m_id);
    m_moments = nullptr;
}

BookingMoments::Waiting::Waiting(BookingMoments &moments, std::chrono::milliseconds margin)
    : m_moments(&moments)
    , m_margin(margin)
{
    ++moments.m_waits[margin];
}

BookingMoments::Waiting::~Waiting()
{
    if (!m_moments)
        return;
    const auto found = m_moments->m_waits.find(m_margin);
    if (found != m_moments->m_waits.end() && --found->second == 0)
        m_moments->m_waits.erase(found);
}

BookingMoments::BookingMoments(const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{}

BookingMoments::Hold BookingMoments::hold(const QDateTime &moment)
{
    m_moments.emplace(++m_lastId, moment);
    return Hold(*this, m_lastId);
}

void BookingMoments::release(quint64 id)
{
    if (m_moments.erase(id) == 0 || !mayEndAWait())
        return;
    // Queued, so that the booking that let go goes on before the work that waited.
    QMetaObject::invokeMethod(this, &BookingMoments::released, Qt::QueuedConnection);
}

bool BookingMoments::mayEndAWait() const
{
    return std::any_of(m_waits.begin(), m_waits.end(),
                       [this](const auto &wait) { return !blockingFor(wait.first); });
}

bool BookingMoments::isNear(std::chrono::milliseconds margin) const
{
    return blockingFor(margin).has_value();
}

std::optional<std::chrono::milliseconds>
BookingMoments::blockingFor(std::chrono::milliseconds margin) const
{
    const QDateTime now = m_clock.now();
    std::optional<std::chrono::milliseconds> longest;
    for (const auto &[id, moment] : m_moments) {
        const qint64 ahead = now.msecsTo(moment);
        const qint64 counted = ahead + leaveAllowance.count();
        if (ahead >= margin.count() || counted <= 0)
            continue;
        longest = std::max(longest.value_or(std::chrono::milliseconds::zero()),
                           std::chrono::milliseconds(counted));
    }
    return longest;
}

QCoro::Task<> BookingMoments::clear(std::chrono::milliseconds margin)
{
    const Waiting waiting(*this, margin);
    const QPointer<BookingMoments> self(this);
    while (const std::optional<std::chrono::milliseconds> wait = blockingFor(margin)) {
        // A release that may end the wait fires the timer at once; otherwise it fires when the
        // last near moment stops counting by itself. A timer, not a wait for the signal itself:
        // two releases sent before the wait resumes would otherwise resume it twice.
        QTimer timer;
        timer.setSingleShot(true);
        timer.setInterval(*wait);
        connect(this, &BookingMoments::released, &timer, [&timer] { timer.start(0); });
        timer.start();
        co_await timer;
        // Moments that went have nothing left to wait for.
        if (!self)
            co_return;
    }
}
