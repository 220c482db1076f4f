#include "Platform/AsyncSleep.h"
#include "Platform/RunContext.h"
#include "Services/Network/ParallelTaskService.h"

#include <QCoroTask>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace {

struct Job
{
    int value;
    int delayMs;
    bool fails = false;
};

QCoro::Task<int> finishAfter(Job job, QList<int> *finished, RunContext context)
{
    try {
        co_await sleepFor(std::chrono::milliseconds(job.delayMs), context.cancellation);
    } catch (const CancellationError &) {
        co_return -job.value;
    }
    if (job.fails)
        throw std::runtime_error("job " + std::to_string(job.value) + " failed");
    finished->append(job.value);
    co_return job.value * 10;
}

QCoro::Task<std::vector<int>> runJobs(std::vector<Job> jobs, QList<int> *finished,
                                      RunContext context)
{
    const auto transform = [finished, context](Job job) {
        return finishAfter(job, finished, context);
    };
    co_return co_await ParallelTaskService::map(std::move(jobs), transform);
}

TEST(ParallelTaskService, ResultsFollowTheInputOrderWhateverOrderJobsFinish)
{
    QList<int> finished;
    const auto results =
        QCoro::waitFor(runJobs({{1, 60}, {2, 30}, {3, 1}}, &finished, RunContext{}));
    EXPECT_EQ(results, (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(finished, (QList<int>{3, 2, 1})) << "the jobs ran side by side";
}

TEST(ParallelTaskService, AnEmptyListGivesAnEmptyList)
{
    QList<int> finished;
    EXPECT_TRUE(QCoro::waitFor(runJobs({}, &finished, RunContext{})).empty());
}

TEST(ParallelTaskService, CancellingTheCallerReachesEveryJobAndTheMapStillReturns)
{
    RunContext context;
    QTimer::singleShot(10, [token = context.cancellation] { token.cancel(); });
    QList<int> finished;
    const auto results =
        QCoro::waitFor(runJobs({{1, 1}, {2, 30'000}, {3, 30'000}}, &finished, context));
    EXPECT_EQ(results, (std::vector<int>{10, -2, -3}));
}

// The failure the map ended with; waitFor itself cannot carry one.
QCoro::Task<std::optional<std::string>> failureOf(QCoro::Task<std::vector<int>> map)
{
    try {
        co_await std::move(map);
    } catch (const std::runtime_error &error) {
        co_return error.what();
    }
    co_return std::nullopt;
}

TEST(ParallelTaskService, AFailureIsRethrownOnlyOnceEveryJobHasEnded)
{
    QList<int> finished;
    const auto failure = QCoro::waitFor(
        failureOf(runJobs({{1, 1}, {2, 1, true}, {3, 80}, {4, 1, true}}, &finished, RunContext{})));
    EXPECT_EQ(failure, "job 2 failed");
    EXPECT_EQ(finished, (QList<int>{1, 3})) << "the slow job ended before the map did";
}

} // namespace
