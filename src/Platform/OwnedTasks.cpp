/*
 * Wraps each started task in a coroutine that counts it, catches what it throws and reports the
 * failure.
 */
#include "Platform/OwnedTasks.h"

#include "Platform/CancellationToken.h"

#include <exception>

OwnedTasks::OwnedTasks(Report report)
    : m_shared(std::make_shared<Shared>(Shared{std::move(report)}))
{}

OwnedTasks::~OwnedTasks()
{
    m_shared->ownerAlive = false;
}

void OwnedTasks::start(QCoro::Task<> task, QString what)
{
    // Ended wrappers are dropped only here, at the next start.
    std::erase_if(m_tasks, [](const QCoro::Task<> &owned) { return owned.isReady(); });
    // Counted before the wrapper is made, because it runs at once and may already count down.
    ++m_shared->running;
    m_tasks.push_back(guarded(std::move(task), std::move(what), m_shared));
}

int OwnedTasks::running() const
{
    return m_shared->running;
}

// Holding the shared state by value keeps it valid after the owner is gone.
QCoro::Task<> OwnedTasks::guarded(QCoro::Task<> task, QString what, std::shared_ptr<Shared> shared)
{
    QString error;
    try {
        co_await std::move(task);
    } catch (const CancellationError &) {
        error = QStringLiteral("cancelled");
    } catch (const std::exception &failure) {
        error = QString::fromUtf8(failure.what());
    } catch (...) {
        error = QStringLiteral("unknown error");
    }
    --shared->running;
    if (!error.isEmpty() && shared->ownerAlive && shared->report)
        shared->report(what, error);
}
