// The help pages' costs: topic search, a search keystroke with its page update, reading a large
// update feed, and building and writing a bug report over a full diagnostic log.
#include "Models/DocumentationTopic.h"
#include "Platform/Clock.h"
#include "Platform/DebugLogService.h"
#include "Platform/KeychainService.h"
#include "Platform/Sleeper.h"
#include "Platform/UserDefaults.h"
#include "Services/Update/AppcastFeed.h"
#include "Stores/BotConfigStore.h"
#include "Stores/DocumentationSelectionStore.h"
#include "Stores/LogStore.h"
#include "ViewModels/Settings/BugReportViewModel.h"
#include "Views/Documentation/DocumentationView.h"
#include "support/InMemorySecretStore.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Stands still at 2024-05-01 11:45:12 UTC, the day in the name of the log file that
// BM_BugReportSend fills and the second in its lines.
class FixedClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::fromSecsSinceEpoch(1'714'563'912, Qt::UTC); }
};

// Completes immediately, so the settings store built on it never waits for real time to pass.
class NoSleep final : public Sleeper
{
public:
    QCoro::Task<> sleep(std::chrono::milliseconds, CancellationToken) override { co_return; }
};

void BM_DocumentationMatching(benchmark::State &state)
{
    // The topic list is fetched once outside the loop, which leaves only the matching in the
    // figure.
    const auto &topics = DocumentationTopic::all();
    for (auto _ : state)
        benchmark::DoNotOptimize(DocumentationTopic::matching(QStringLiteral("reminder"), topics));
}
BENCHMARK(BM_DocumentationMatching)->Unit(benchmark::kMicrosecond);

void BM_SearchKeystrokeWithPageRebuild(benchmark::State &state)
{
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
    DocumentationSelectionStore store(QStringLiteral("sync"));
    // The view is given a size but show() is not called here, so the figure is for updating the
    // widgets and not for painting them.
    DocumentationView view(store, defaults);
    view.resize(820, 560);
    const QStringList queries{QStringLiteral("s"), QStringLiteral("sy"), QStringLiteral("syn"),
                              QStringLiteral("sync")};
    qsizetype index = 0;
    for (auto _ : state) {
        // Cycles through s, sy, syn, sync and back to s. Neighbouring queries always differ, which
        // matters because QLineEdit emits textChanged only when the text really changes.
        view.searchField().setText(queries.at(index++ % queries.size()));
        // No event loop runs here, so widgets released with deleteLater would pile up from one
        // iteration to the next. Sending the deferred deletes by hand frees them and counts that
        // cost in the keystroke.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_SearchKeystrokeWithPageRebuild)->Unit(benchmark::kMillisecond);

// Builds a feed of about 1 MB: a list line is 1,009 bytes, each item holds two in its description
// and three in its detailed notes, and 200 items make 1,009,000 bytes before the other markup.
// CDATA lets the list tags stand unescaped.
QByteArray largeFeed()
{
    QByteArray feed("<?xml version=\"1.0\"?><rss version=\"2.0\" "
                    "xmlns:vc=\"https://ondrel.example/xml/vc\"><channel>");
    const QByteArray line = QByteArray("<li>") + QByteArray(1'000, 'n') + QByteArray("</li>");
    for (int item = 0; item < 200; ++item) {
        feed += "<item><vc:shortVersion>1." + QByteArray::number(item) +
                "</vc:shortVersion><pubDate>Tue, 04 Jun 2024 18:00:00 +0000</pubDate>"
                "<description><![CDATA[<ul>" +
                line.repeated(2) + "</ul>]]></description><vc:detailedNotes><![CDATA[<ul>" +
                line.repeated(3) + "</ul>]]></vc:detailedNotes></item>";
    }
    return feed + "</channel></rss>";
}

void BM_AppcastParse(benchmark::State &state)
{
    const QByteArray feed = largeFeed();
    for (auto _ : state)
        benchmark::DoNotOptimize(AppcastFeed::parse(feed));
    // Printed beside the time as a plain number, so the duration can be set against the size of
    // the input.
    state.counters["bytes"] = static_cast<double>(feed.size());
}
BENCHMARK(BM_AppcastParse)->Unit(benchmark::kMillisecond);

// All preparation happens once, before the loop, and the same model then sends its report again in
// every iteration. The model is declared last and so destroyed first, while the clock its callback
// captures by reference still exists.
void BM_BugReportSend(benchmark::State &state)
{
    QTemporaryDir home;
    UserDefaults defaults(home.filePath(QStringLiteral("defaults.json")));
    InMemorySecretStore secrets;
    KeychainService keychain(secrets, QStringLiteral("bench.ondrel"));
    FixedClock clock;
    NoSleep sleeper;
    const QString logs = home.filePath(QStringLiteral("logs"));
    DebugLogService debugLog(logs, [&clock] { return clock.now(); });
    LogStore logStore(defaults, debugLog, clock);
    BotConfigStore config(home.filePath(QStringLiteral("config.json")), defaults, keychain,
                          logStore, clock, sleeper);
    // Entries lie one minute apart, going back from the fixed time: index 0 is 11:45:12 and index
    // 199 is 08:26:12, all on the same day.
    for (int index = 0; index < 200; ++index)
        logStore.add(LogEntry::make(clock.now().addSecs(-index * 60), LogCategory::sync,
                                    QStringLiteral("Sync Now — Done"),
                                    QStringLiteral("✓ line one\n+ line two\n✗ line three"), true));
    debugLog.flush();
    // QFile does not create missing directories, so the folder must exist before the open. mkpath
    // also succeeds when it is already there.
    QDir().mkpath(logs);
    QFile file(logs + QStringLiteral("/debug-2024-05-01.log"));
    file.open(QIODevice::WriteOnly | QIODevice::Append);
    const QByteArray line("2024-05-01 11:45:12.345 +0000 [INFO] [sync] mail jane@example.com "
                          "fetched 12 sessions for club 4 in 130 ms\n");
    // Stops at the first size of 5,242,880 bytes or more. At 107 bytes a line that is about 49,000
    // lines from an empty file, and anything already in it counts, since the file is opened for
    // appending.
    while (file.size() < 5 * 1024 * 1024)
        file.write(line);
    file.close();

    // The mail, open and reveal callbacks do nothing outside the program, and the first two report
    // success. The report folder lies in the temporary home and is removed with it.
    BugReportViewModel model(BugReportViewModel::Setup{
        .sources = {config, defaults, logStore, debugLog, home.filePath(QStringLiteral("crashes"))},
        .now = [&clock] { return clock.now(); },
        .reportFolder = home.filePath(QStringLiteral("OndrelReports")),
        .actions = {.mail = [](const QString &, const QString &,
                               const std::optional<QString> &) { return true; },
                    .open = [](const QUrl &) { return true; },
                    .reveal = [](const QString &) {}},
        .reveal = [](const QString &) {},
        .logDirectory = logs,
    });
    model.setAttachLogs(true);
    model.setDetails(QStringLiteral("The sync stopped halfway."));
    for (auto _ : state)
        model.send();
}
// The count is fixed at five sends, instead of letting the library choose how often to repeat
// them.
BENCHMARK(BM_BugReportSend)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    // Has to precede QApplication, which reads the variable when it is constructed, so that the
    // view needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Takes argc by reference and removes the options Qt recognises, leaving the rest for the
    // benchmark library.
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
