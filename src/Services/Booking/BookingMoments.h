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
    void released();

private:
    void release(quint64 id);
    // How long the nearest moment within `margin` can still count, if there is one.
    std::optional<std::chrono::milliseconds> blockingFor(std::chrono::milliseconds margin) const;

    const Clock &m_clock;
    // Moments by hold.
    std::map<quint64, QDateTime> m_moments;
    quint64 m_lastId = 0;
};
