#include "Platform/DebugLogService.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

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

// A log folder of about `megabytes` MB in four daily files, each named for the day of its lines:
// request lines spread over the last three and a half days up to the launch, so retention cuts
// into the oldest file and, above 5 MB, the cap deletes files and cuts the newest.
const QTemporaryDir &logFolderOf(int megabytes)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
    auto &folder = folders[megabytes];
    if (folder)
        return *folder;
    folder = std::make_unique<QTemporaryDir>();
    const qint64 lineCount = qint64(megabytes) * 1'048'576 / 200;
    const qint64 span = 3 * 86'400 + 43'200;
    std::map<QString, QByteArray> files;
    for (qint64 i = 0; i < lineCount; ++i) {
        const QDateTime date = launchTime.addSecs(-span + i * span / lineCount);
        QByteArray &file = files[QStringLiteral("debug-") +
                                 date.toLocalTime().toString(QStringLiteral("yyyy-MM-dd")) +
                                 QStringLiteral(".log")];
        if (file.isEmpty())
            file = DebugLogService::fileHeader(date).toUtf8() + '\n';
        file += DebugLogService::format(date, DebugLogService::Level::info, std::nullopt,
                                        QStringLiteral("network"), message)
                    .toUtf8() +
                '\n';
    }
    for (const auto &[name, bytes] : files) {
        QFile out(folder->filePath(name));
        if (out.open(QIODevice::WriteOnly))
            out.write(bytes);
    }
    return *folder;
}

void copyFolder(const QString &from, const QString &to)
{
    const QDir source(from);
    for (const QString &name : source.entryList(QDir::Files))
        QFile::copy(source.filePath(name), to + QLatin1Char('/') + name);
}

// The clean-up the program waits for at launch, over a fresh copy of a log of 0, 5 or 28 MB;
// "again" is the launch after that, with nothing left to do.
void BM_CleanUp(benchmark::State &state)
{
    const QTemporaryDir &source = logFolderOf(int(state.range(0)));
    const bool again = state.range(1) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = std::make_unique<QTemporaryDir>();
        copyFolder(source.path(), folder->path());
        auto log = std::make_unique<DebugLogService>(folder->path(), [] { return launchTime; });
        if (again) {
            log->cleanUp();
            log = std::make_unique<DebugLogService>(folder->path(), [] { return launchTime; });
        }
        state.ResumeTiming();
        log->cleanUp();
        state.PauseTiming();
        log.reset();
        folder.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CleanUp)
    ->ArgNames({"MB", "again"})
    ->ArgsProduct({{0, 5, 28}, {0, 1}})
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
