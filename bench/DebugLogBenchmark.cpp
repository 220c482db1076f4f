#include "Services/System/DebugLogService.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A request line of the kind the HTTP layer writes: an address, a member id, a token and a
// registered secret, so every redaction step runs.
const QString message = QStringLiteral(
    "GET https://relay.example.com/api/members?memberId=12345&x=1 for john.doe@example.com "
    "token=abc123def (200, 123 ms) session s3cr3t-session-id");

void registerSecrets(DebugLogService &log)
{
    log.registerSecret(QStringLiteral("s3cr3t-session-id"), QStringLiteral("<redacted>"));
    log.registerSecret(QStringLiteral("hunter22"), QStringLiteral("<redacted>"));
}

// What a caller pays for one log() call while the writer works alongside.
void BM_LogCallerSide(benchmark::State &state)
{
    QTemporaryDir folder;
    DebugLogService log(folder.path());
    registerSecrets(log);
    const std::optional<QString> runId = QStringLiteral("sync#0A3F");
    const QString category = QStringLiteral("network");
    for (auto _ : state)
        log.log(DebugLogService::Level::info, category, message, runId);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogCallerSide)->UseRealTime();

// The same with four callers at once on one log, as when a sync runs beside the user interface.
void BM_LogFourCallers(benchmark::State &state)
{
    static QTemporaryDir folder;
    static DebugLogService log(folder.path());
    if (state.thread_index() == 0)
        registerSecrets(log);
    const std::optional<QString> runId = QStringLiteral("sync#0A3F");
    const QString category = QStringLiteral("network");
    for (auto _ : state)
        log.log(DebugLogService::Level::info, category, message, runId);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogFourCallers)->Threads(4)->Iterations(50'000)->UseRealTime();

// Lines the writer redacts, formats and appends per second: a burst queued, then flushed.
void BM_WriterLines(benchmark::State &state)
{
    QTemporaryDir folder;
    DebugLogService log(folder.path());
    registerSecrets(log);
    const std::optional<QString> runId = QStringLiteral("sync#0A3F");
    const QString category = QStringLiteral("network");
    const auto burst = state.range(0);
    for (auto _ : state) {
        for (int64_t i = 0; i < burst; ++i)
            log.log(DebugLogService::Level::info, category, message, runId);
        log.flush();
    }
    state.SetItemsProcessed(state.iterations() * burst);
}
BENCHMARK(BM_WriterLines)
    ->Arg(1)
    ->Arg(100)
    ->Arg(10'000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The two steps of the writer's work per line that do not touch the disk.
void BM_RedactPatterns(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(DebugLogService::redactPatterns(message));
}
BENCHMARK(BM_RedactPatterns);

void BM_Format(benchmark::State &state)
{
    const QDateTime date = QDateTime::currentDateTimeUtc();
    const std::optional<QString> runId = QStringLiteral("sync#0A3F");
    for (auto _ : state)
        benchmark::DoNotOptimize(DebugLogService::format(date, DebugLogService::Level::info, runId,
                                                         QStringLiteral("network"), message));
}
BENCHMARK(BM_Format);

} // namespace

BENCHMARK_MAIN();
