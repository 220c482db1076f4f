#pragma once

#include <QCoroTask>

#include <type_traits>
#include <utility>
#include <vector>

// Runs one task per element side by side and returns the results in element order. The
// transform is an ordinary callable (not itself a coroutine) that returns the task of a coroutine
// taking its arguments by value; it passes on the caller's RunContext, so every task keeps the
// run id, the request lane and the cancellation of the caller. The transform must not throw:
// where a request may fail, its result carries the failure.
class ParallelTaskService
{
public:
    template<typename Element, typename Transform>
    static auto map(std::vector<Element> elements, Transform transform)
        -> QCoro::Task<std::vector<typename std::invoke_result_t<Transform, Element>::value_type>>
    {
        using Result = typename std::invoke_result_t<Transform, Element>::value_type;
        std::vector<QCoro::Task<Result>> tasks;
        tasks.reserve(elements.size());
        // QCoro tasks start at once: every task runs before the first one is awaited.
        for (auto &element : elements)
            tasks.push_back(transform(std::move(element)));
        std::vector<Result> results;
        results.reserve(tasks.size());
        for (auto &task : tasks)
            results.push_back(co_await std::move(task));
        co_return results;
    }
};
