#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>

// A task's value or what it threw. QCoro::waitFor never returns for a task that throws, so tests
// wait for this instead.
template<typename T>
struct Settled
{
    std::optional<T> value;
    std::exception_ptr error;

    template<typename E>
    bool threw() const
    {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const E &) {
            return true;
        } catch (...) {
        }
        return false;
    }
};

template<typename T>
QCoro::Task<Settled<T>> settleTask(QCoro::Task<T> task)
{
    Settled<T> result;
    try {
        result.value = co_await std::move(task);
    } catch (...) {
        result.error = std::current_exception();
    }
    co_return result;
}

template<typename T>
Settled<T> settle(QCoro::Task<T> task)
{
    return QCoro::waitFor(settleTask(std::move(task)));
}
