#pragma once

#include <QObject>

#include <exception>
#include <memory>

// Thrown where a run notices that it was cancelled; told apart from a cancelled request.
class CancellationError : public std::exception
{
public:
    const char *what() const noexcept override { return "cancelled"; }
};

class CancellationSignal : public QObject
{
    Q_OBJECT
public:
    bool isCancelled() const { return m_cancelled; }
    void cancel();

Q_SIGNALS:
    void cancelled();

private:
    bool m_cancelled = false;
};

// A shared, copyable view of one cancellation. A default token is never cancelled.
class CancellationToken
{
public:
    CancellationToken();

    static CancellationToken none() { return CancellationToken(); }

    bool isCancelled() const { return m_signal->isCancelled(); }
    void cancel() const { m_signal->cancel(); }
    void throwIfCancelled() const;

    // Emits cancelled() once, when cancel() is first called; lives as long as any copy.
    const CancellationSignal *signal() const { return m_signal.get(); }

    // Copies of one token are equal; two tokens made apart never are.
    bool operator==(const CancellationToken &other) const { return m_signal == other.m_signal; }

private:
    std::shared_ptr<CancellationSignal> m_signal;
};
