#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

// Runs one task per element side by side and returns the results in element order. The
// transform is an ordinary callable (not itself a coroutine) that returns the task of a coroutine
// taking its arguments by value; it passes on the caller's RunContext, so every task keeps the
// run id, the request lane and the cancellation of the caller. When tasks fail, the map still
// waits for every task and then rethrows the first failure in element order: a task left behind
// would go on running (destroying a task does not stop it) with nobody waiting for it.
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
        std::vector<std::optional<Result>> finished(tasks.size());
        std::exception_ptr firstFailure;
        for (std::size_t i = 0; i < tasks.size(); ++i) {
            try {
                Result result = co_await std::move(tasks[i]);
                finished[i].emplace(std::move(result));
            } catch (...) {
                if (!firstFailure)
                    firstFailure = std::current_exception();
            }
        }
        if (firstFailure)
            std::rethrow_exception(firstFailure);
        std::vector<Result> results;
        results.reserve(finished.size());
        for (auto &result : finished)
            results.push_back(std::move(*result));
        co_return results;
    }
};
