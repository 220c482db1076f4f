#include "Services/System/DebugLogService.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <thread>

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

// 2024-05-01 11:45:12 UTC, the clock of the start-up benchmarks.
const QDateTime launchTime = QDateTime::fromSecsSinceEpoch(1'714'563'912, Qt::UTC);

// A log folder of about `megabytes` MB in four daily files of request lines spread over the last
// three and a half days, so retention drops the oldest lines and, above 5 MB, the cap cuts.
const QTemporaryDir &logFolderOf(int megabytes)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
    auto &folder = folders[megabytes];
    if (folder)
        return *folder;
    folder = std::make_unique<QTemporaryDir>();
    const qint64 lineCount = qint64(megabytes) * 1'048'576 / 200;
    for (int file = 0; file < 4; ++file) {
        QFile out(folder->filePath(QStringLiteral("debug-2024-04-2%1.log").arg(file + 6)));
        if (!out.open(QIODevice::WriteOnly))
            return *folder;
        out.write(DebugLogService::fileHeader(launchTime).toUtf8() + '\n');
        for (qint64 i = 0; i < lineCount / 4; ++i) {
            const qint64 age = (3 - file) * 86'400 + 43'200 - i * 86'400 / (lineCount / 4 + 1);
            out.write(DebugLogService::format(launchTime.addSecs(-age),
                                              DebugLogService::Level::info, std::nullopt,
                                              QStringLiteral("network"), message)
                          .toUtf8() +
                      '\n');
        }
    }
    return *folder;
}

void copyFolder(const QString &from, const QString &to)
{
    const QDir source(from);
    for (const QString &name : source.entryList(QDir::Files))
        QFile::copy(source.filePath(name), to + QLatin1Char('/') + name);
}

// What launching costs the main thread over a log of 0, 5 or 28 MB: the log made, its clean-up
// started and the launch line queued. The clean-up itself runs on the log's writer.
// Timed by hand around those steps alone. Each folder is copied afresh, and a launch follows no
// copy of megabytes: the copy's traffic would slow even the start of the writer's thread, so
// every size starts after the same short rest.
void BM_StartUp(benchmark::State &state)
{
    const QTemporaryDir &source = logFolderOf(int(state.range(0)));
    for (auto _ : state) {
        auto folder = std::make_unique<QTemporaryDir>();
        copyFolder(source.path(), folder->path());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto start = std::chrono::steady_clock::now();
        auto log = std::make_unique<DebugLogService>(folder->path(), [] { return launchTime; });
        log->startCleanUp();
        log->log(DebugLogService::Level::info, QStringLiteral("app"), QStringLiteral("Launched"));
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_StartUp)
    ->ArgName("MB")
    ->Arg(0)
    ->Arg(5)
    ->Arg(28)
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The clean-up's own work on the writer, waited for.
void BM_CleanUp(benchmark::State &state)
{
    const QTemporaryDir &source = logFolderOf(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = std::make_unique<QTemporaryDir>();
        copyFolder(source.path(), folder->path());
        auto log = std::make_unique<DebugLogService>(folder->path(), [] { return launchTime; });
        state.ResumeTiming();
        log->cleanUp();
        state.PauseTiming();
        log.reset();
        folder.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CleanUp)
    ->ArgName("MB")
    ->Arg(5)
    ->Arg(28)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
