#pragma once

#include "Platform/Clock.h"

#include <QDateTime>

#include <optional>

// The service's own time: another clock's, until a control request sets it or moves it. Once set,
// it stands still except when moved again, so a test can step the service and the program through
// a booking moment together.
class DemoClock final : public Clock
{
public:
    explicit DemoClock(const Clock &base)
        : m_base(base)
    {}

    QDateTime now() const override
    {
        return m_fixed ? *m_fixed : m_base.now().addMSecs(m_offsetMs);
    }

    void set(const QDateTime &instant) { m_fixed = instant.toUTC(); }
    void advance(qint64 milliseconds)
    {
        if (m_fixed)
            m_fixed = m_fixed->addMSecs(milliseconds);
        else
            m_offsetMs += milliseconds;
    }

private:
    const Clock &m_base;
    std::optional<QDateTime> m_fixed;
    qint64 m_offsetMs = 0;
};
