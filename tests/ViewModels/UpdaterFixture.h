/*
 * Gives updater tests an installed build 10, a fake network and recorders for prompts, relaunches
 * and watcher starts, so that a whole update runs without a dialog or a new process. A test sets
 * its flags and calls serve(), then start(), or launch() if it must act while the launch check
 * still runs. setup() reads members such as feedUrl and runningBuild when the view model is made,
 * so they have to be changed before that. Results are read back from the prompt, the relaunch
 * list, the request list and the current link.
 */
#pragma once

#include "Platform/DebugLogService.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Services/Network/FakeHTTPService.h"
#include "Stores/AppStore.h"
#include "ViewModels/UpdaterViewModel.h"
#include "support/ManualClock.h"
#include "support/TemporaryHome.h"
#include "support/UpdateRelease.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>

// Answers the member's check as told and remembers what it was asked to show.
class RecordingPrompt final : public UpdatePrompt
{
public:
    // Returns at once with the answer set beforehand. The sentence is put together here, so tests
    // compare the whole text: "1.11" is recorded as "Ondrel 1.11 is available."
    Choice offerUpdate(const QString &shortVersion) override
    {
        shown.append(QStringLiteral("Ondrel ") + shortVersion + QStringLiteral(" is available."));
        return answer;
    }
    void showUpToDate() override { shown.append(QStringLiteral("You're up to date.")); }
    void showError(const QString &text) override { shown.append(text); }

    Choice answer = Choice::later;
    QStringList shown;
};

// One release as the feed lists it.
struct Release
{
    // An empty channel is the default one.
    Release(qint64 releaseBuild, QString releaseChannel = {},
            QString releaseScheme = QStringLiteral("https"))
        : build(releaseBuild)
        , channel(std::move(releaseChannel))
        , scheme(std::move(releaseScheme))
    {}

    qint64 build;
    QString channel;
    QString scheme;
};

// Build 10 installed under a temporary home, the feed and archives served by the fake network.
class UpdaterFixture : public ::testing::Test
{
public:
    static inline const QString feedAddress = QStringLiteral("https://updates.test/feed.xml");

    void SetUp() override { ASSERT_TRUE(UpdateRelease::installFirstBuild(root, 10)); }
    void TearDown() override
    {
        // The view model goes while the services it was given still exist. Objects it hands to
        // deleteLater on the way are then deleted by the next line, since no event loop runs here
        // to do it.
        model.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    Updater::Setup setup()
    {
        return Updater::Setup{
            .http = http,
            .defaults = defaults,
            .clock = clock,
            .feedUrl = QUrl(feedUrl),
            .currentBuild = runningBuild,
            .currentVersion = QStringLiteral("1.") + QString::number(runningBuild),
            .installer = UpdateInstaller(root, keys.publicKey),
            .runningExecutable = runningExecutable,
            .prompt = prompt,
            .relaunch =
                [this](const QString &program, const QStringList &arguments) {
                    // Starts nothing. Program and arguments become one string, such as
                    // ".../current/bin/ondrel|--after-update", so a test can compare a relaunch in
                    // one go.
                    relaunches.append(program + QLatin1Char('|') +
                                      arguments.join(QLatin1Char(' ')));
                },
            .startWatcher =
                [this](const QString &program, const QStringList &arguments) {
                    watchers.append(program + QLatin1Char('|') + arguments.join(QLatin1Char(' ')));
                },
            .busyRetry = std::chrono::milliseconds(20),
        };
    }

    UpdaterViewModel::Shell shell()
    {
        // Both callbacks go through this, so titledWindowOpen is read at the time of the call and
        // a test may change it after launch.
        return {.hasVisibleTitledWindow = [this] { return titledWindowOpen; },
                .returnToMenuBarIfNoWindows = [this] { ++returnsToMenuBar; }};
    }

    // Makes the view model and lets its launch check run to the end.
    void start(UpdaterTiming timing = {})
    {
        launch(timing);
        settle();
    }

    // Makes the view model; its launch check runs on.
    void launch(UpdaterTiming timing = {})
    {
        // Calls setup() afresh. On a second launch the new view model is built before the
        // assignment destroys the old one, so for a moment both exist.
        model = std::make_unique<UpdaterViewModel>(&appState, setup(), shell(), notifications,
                                                   debugLog, timing);
    }

    // Lets a running check end and the answers queued for the main thread arrive.
    void settle()
    {
        // Needs a model from launch(). EXPECT records a check that outlasts five seconds but lets
        // the test go on.
        EXPECT_TRUE(
            QTest::qWaitFor([this] { return model->updater().canCheckForUpdates(); }, 5'000));
        // An answer handled in the first pass may queue another event; the second pass gives that
        // one its turn.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    static QByteArray feed(const QList<Release> &releases, const QByteArray &signatureOf11 = {})
    {
        QByteArray items;
        for (const Release &release : releases) {
            const QByteArray build = QByteArray::number(release.build);
            items += "<item><title>Ondrel</title><vc:shortVersion>1." + build +
                     "</vc:shortVersion><vc:build>" + build + "</vc:build>";
            if (!release.channel.isEmpty())
                items += "<vc:channel>" + release.channel.toUtf8() + "</vc:channel>";
            items += "<vc:signature>" + signatureOf11.toBase64() + "</vc:signature>";
            items += "<enclosure url=\"" + release.scheme.toUtf8() + "://updates.test/" + build +
                     "\"/></item>";
        }
        return "<?xml version=\"1.0\"?><rss version=\"2.0\" "
               "xmlns:vc=\"https://ondrel.example/update-feed\"><channel>" +
               items + "</channel></rss>";
    }

    // Serves the feed and, for every listed build, a signed program archive (signature in the
    // feed made for build 11's archive as 1.11 (11): tests list one installable build at a time).
    void serve(const QList<Release> &releases, QByteArray archive = {}, QByteArray signature = {})
    {
        // Empty means "use the default", so an empty archive can't be served. The default
        // signature covers whatever archive is passed; a test that wants a mismatch must pass its
        // own.
        if (archive.isEmpty())
            archive = UpdateRelease::programArchive(11);
        if (signature.isEmpty())
            signature = signedAs11(archive);
        http.setHandler([body = feed(releases, signature),
                         archive](const HTTPRequest &request) -> FakeHTTPService::Answer {
            // Paths ending in .xml get the feed; any other path gets the same archive, whatever
            // build it names.
            if (request.url.path().endsWith(QStringLiteral(".xml")))
                return FakeHTTPService::answer(200, body);
            return FakeHTTPService::answer(200, archive);
        });
    }

    QByteArray signedAs11(const QByteArray &archive) const
    {
        return UpdateRelease::signRelease(archive, QStringLiteral("1.11"), 11, keys.secretKey);
    }

    int archiveRequests() const
    {
        // Whatever wasn't a feed request counts as an archive: three requests with two for the
        // feed give 1.
        return static_cast<int>(http.requests().size()) - feedRequests();
    }

    int feedRequests() const
    {
        return static_cast<int>(std::count_if(
            http.requests().cbegin(), http.requests().cend(), [](const HTTPRequest &request) {
                return request.url.path().endsWith(QStringLiteral(".xml"));
            }));
    }

    QString currentBuild() const
    {
        // Takes the last part of the link's target, so ".../10" gives "10". If current isn't a
        // link, the result is empty.
        return QFile::symLinkTarget(root + QStringLiteral("/current"))
            .section(QLatin1Char('/'), -1);
    }

    QString log()
    {
        debugLog.flush();
        return debugLog.combinedLog();
    }

    // Counts the text anywhere in the log, also inside longer lines.
    qsizetype logCount(const QString &line) { return log().count(line); }

    // Declared first because the members below build their paths from it; it is also destroyed
    // after them.
    TemporaryHome home;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    DebugLogService debugLog{home.filePath(QStringLiteral("logs"))};
    ManualClock clock;
    AppStore appState{defaults, clock};
    NotificationCenter notifications;
    FakeHTTPService http;
    RecordingPrompt prompt;
    // Made anew for each test. The installer gets the public half, signedAs11() uses the secret
    // half.
    UpdateRelease::KeyPair keys = UpdateRelease::makeKeyPair();
    QString root = home.filePath(QStringLiteral("opt/Ondrel"));
    QString runningExecutable = root + QStringLiteral("/current/bin/ondrel");
    QString feedUrl = feedAddress;
    bool titledWindowOpen = false;
    int returnsToMenuBar = 0;
    QStringList relaunches;
    QStringList watchers;
    // Only what the updater is told; SetUp installs build 10 whatever this says.
    qint64 runningBuild = 10;
    std::unique_ptr<UpdaterViewModel> model;
};
