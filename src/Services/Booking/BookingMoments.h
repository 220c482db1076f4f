#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <chrono>
#include <map>
#include <optional>

class Clock;

// The booking moments still waited for, so that work that can wait keeps the thread free while
// one is near. A moment counts from its hold until the booking lets it go, at the latest a little
// after the moment, by when its request has left. Main thread only.
class BookingMoments final : public QObject
{
    Q_OBJECT

public:
    // How near a moment keeps back the writes a booking causes.
    static constexpr std::chrono::milliseconds writeMargin{1000};
    // How near a moment keeps back a sync's store phases and healing.
    static constexpr std::chrono::milliseconds deferrableMargin{2000};
    // How long after its moment a booking still counts: its request has left by then, however
    // slow the answer.
    static constexpr std::chrono::milliseconds leaveAllowance{1000};

    // Counts one moment while it lives.
    class Hold
    {
    public:
        Hold() = default;
        Hold(BookingMoments &moments, quint64 id);
        ~Hold() { release(); }
        Hold(Hold &&other) noexcept;
        Hold &operator=(Hold &&other) noexcept;
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

        // The booking's request has left.
        void release();

    private:
        QPointer<BookingMoments> m_moments;
        quint64 m_id = 0;
    };

    explicit BookingMoments(const Clock &clock, QObject *parent = nullptr);

    [[nodiscard]] Hold hold(const QDateTime &moment);
    // A held moment is due within `margin` from now.
    bool isNear(std::chrono::milliseconds margin) const;
    // Returns once no held moment is due within `margin`; at once when none is.
    QCoro::Task<> clear(std::chrono::milliseconds margin);

Q_SIGNALS:
    // A moment was let go and a wait may end: sent only when one can, so that a series of
    // bookings does not wake every write that waits at each of them.
    void released();

private:
    // Counts a wait for its margin while it lives.
    class Waiting
    {
    public:
        Waiting(BookingMoments &moments, std::chrono::milliseconds margin);
        ~Waiting();
        Waiting(const Waiting &) = delete;
        Waiting &operator=(const Waiting &) = delete;

    private:
        QPointer<BookingMoments> m_moments;
        std::chrono::milliseconds m_margin;
    };

    void release(quint64 id);
    // A wait for one of the margins waited for would end now.
    bool mayEndAWait() const;
    // How long the nearest moment within `margin` can still count, if there is one.
    std::optional<std::chrono::milliseconds> blockingFor(std::chrono::milliseconds margin) const;

    const Clock &m_clock;
    // Moments by hold.
    std::map<quint64, QDateTime> m_moments;
    quint64 m_lastId = 0;
    // How many waits there are for each margin.
    std::map<std::chrono::milliseconds, int> m_waits;
};
