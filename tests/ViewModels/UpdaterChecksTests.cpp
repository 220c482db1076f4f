/*
 * Runs the updater from feed to relaunch against a fake HTTP service, a manual clock and an
 * install folder in a temporary home. The usual order is to set preferences, serve a feed, start
 * the model, which checks at launch, and then move the clock or ask for a check. Results are read
 * from request counts, prompts, log lines and the build that is currently installed. The cases
 * separate releases that are refused for good from failures that are tried again, and also cover
 * rollback after a failed start and waiting for an idle app.
 */
#include "Services/Network/URLError.h"
#include "Services/Update/UpdateStartWatch.h"
#include "ViewModels/UpdaterFixture.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <string_view>

#include <sys/stat.h>

namespace {

using Choice = UpdatePrompt::Choice;

TEST_F(UpdaterFixture, FirstLaunchTurnsOnAutomaticInstallAndChecksAtOnce)
{
    serve({});
    start();

    // Nothing was stored before, so the launch itself writes this default.
    EXPECT_EQ(defaults.boolean(Updater::automaticInstallKey), true);
    ASSERT_EQ(feedRequests(), 1);
    EXPECT_EQ(http.requests().first().maxResponseBytes, Updater::maximumFeedSize);
    // A check that finds nothing still counts and sets the date from which the next hour is
    // measured.
    EXPECT_EQ(model->updater().lastUpdateCheckDate(), clock.now());
    EXPECT_TRUE(model->canCheckForUpdates());
    EXPECT_FALSE(model->updateAvailable());
}

TEST_F(UpdaterFixture, StoredChoicesAreKeptAndNoLaunchCheckWithoutAutomaticChecks)
{
    // Stored before start(), because the launch fills in the default only where no choice exists.
    defaults.setBoolean(Updater::automaticInstallKey, false);
    defaults.setBoolean(Updater::automaticChecksKey, false);
    serve({});
    start();

    EXPECT_EQ(defaults.boolean(Updater::automaticInstallKey), false);
    EXPECT_EQ(feedRequests(), 0);
}

struct DueCase
{
    const char *name;
    bool automaticChecks;
    // Absent: never checked.
    std::optional<qint64> secondsSinceLastCheck;
    bool checks;
};

class DueRule : public UpdaterFixture, public ::testing::WithParamInterface<DueCase>
{};

TEST_P(DueRule, ChecksOnlyWhenAnHourHasPassed)
{
    defaults.setBoolean(Updater::automaticChecksKey, GetParam().automaticChecks);
    serve({});
    start();
    // With automatic checks on, the launch has already asked for the feed, so the test counts from
    // here.
    const int before = feedRequests();
    // Replaces the date the launch has just written. The store holds milliseconds since the epoch:
    // 3,599 seconds ago is not yet due, 3,600 is.
    if (GetParam().secondsSinceLastCheck)
        defaults.setInteger(
            Updater::lastCheckKey,
            clock.now().addSecs(-*GetParam().secondsSinceLastCheck).toMSecsSinceEpoch());
    else
        defaults.remove(Updater::lastCheckKey);

    model->checkInBackgroundIfDue();
    settle();

    EXPECT_EQ(feedRequests() - before, GetParam().checks ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Checks, DueRule,
                         ::testing::Values(DueCase{"NeverChecked", true, std::nullopt, true},
                                           DueCase{"JustUnderAnHour", true, 3'599, false},
                                           DueCase{"AnHour", true, 3'600, true},
                                           DueCase{"AutomaticChecksOff", false, 7'200, false}),
                         [](const ::testing::TestParamInfo<DueCase> &param) {
                             return param.param.name;
                         });

TEST_F(UpdaterFixture, TheHourlyTimerChecksOnlyWhenDue)
{
    serve({});
    start({.hourlyCheck = std::chrono::milliseconds(20)});
    // Leaves time for several 20 ms timer ticks while the manual clock stands still, so the one
    // request is that of the launch.
    QTest::qWait(120);
    EXPECT_EQ(feedRequests(), 1);

    // Due-ness follows this clock and not the timer; after the hour the next tick sends the second
    // request.
    clock.advance(3'600'000);
    EXPECT_TRUE(QTest::qWaitFor([this] { return feedRequests() == 2; }, 2'000));
}

struct ChannelCase
{
    const char *name;
    bool beta;
    // Build 11 stands for version 1.11. A second value puts the item in a channel; without one it
    // is in the default channel.
    QList<Release> releases;
    const char *answer;
};

class Channels : public UpdaterFixture, public ::testing::WithParamInterface<ChannelCase>
{};

TEST_P(Channels, OfferTheNewestBuildOfTheAllowedChannels)
{
    // With installs on, the launch would fetch and switch by itself; off, the release is merely
    // offered.
    defaults.setBoolean(Updater::automaticInstallKey, false);
    defaults.setBoolean(UpdaterViewModel::betaUpdatesKey, GetParam().beta);
    serve(GetParam().releases);
    start();

    model->updater().checkForUpdates();
    settle();

    const QString answer = QString::fromUtf8(GetParam().answer);
    // Exactly one prompt: the launch check found the same release but stays silent, and the
    // member's own check speaks.
    EXPECT_EQ(prompt.shown, QStringList{answer});
    EXPECT_EQ(model->updateAvailable(), answer != QStringLiteral("You're up to date."));
    EXPECT_GE(returnsToMenuBar, 1);
    // An offer alone changes nothing on disk.
    EXPECT_EQ(currentBuild(), QStringLiteral("10"));
}

const QString beta = QStringLiteral("beta");

INSTANTIATE_TEST_SUITE_P(
    Feed, Channels,
    ::testing::Values(
        ChannelCase{"DefaultChannel", false, {{11}}, "Ondrel 1.11 is available."},
        ChannelCase{"BetaItemsHiddenWhileBetaIsOff",
                    false,
                    {{11}, {12, beta}},
                    "Ondrel 1.11 is available."},
        ChannelCase{
            "BetaItemsOfferedWhileBetaIsOn", true, {{11}, {12, beta}}, "Ondrel 1.12 is available."},
        ChannelCase{"OnlyABetaWhileBetaIsOff", false, {{12, beta}}, "You're up to date."},
        ChannelCase{"OlderAndSameBuilds", true, {{9}, {10}}, "You're up to date."},
        ChannelCase{
            "AnotherChannel", true, {{12, QStringLiteral("nightly")}}, "You're up to date."}),
    [](const ::testing::TestParamInfo<ChannelCase> &param) { return param.param.name; });

TEST_F(UpdaterFixture, ABetaChangeClearsTheDotAndChecksAtOnce)
{
    defaults.setBoolean(Updater::automaticInstallKey, false);
    serve({{11}});
    start();
    ASSERT_TRUE(model->updateAvailable());

    notifications.post(UpdaterViewModel::betaUpdatesChanged);

    // Read before the event loop runs again: the dot goes at once and the new request is already
    // sent, but its answer has not been handled.
    EXPECT_FALSE(model->updateAvailable());
    EXPECT_EQ(feedRequests(), 2);
    // Lets the answer in, which finds build 11 again and brings the dot back.
    settle();
    EXPECT_TRUE(model->updateAvailable());
}

TEST_F(UpdaterFixture, AnAutomaticInstallChangeChecksOnlyWhenInstallsAreOn)
{
    defaults.setBoolean(Updater::automaticInstallKey, false);
    serve({});
    start();
    notifications.post(UpdaterViewModel::autoInstallChanged);
    settle();
    // The one request is that of the launch; a change that leaves installs off asks for nothing.
    EXPECT_EQ(feedRequests(), 1);

    defaults.setBoolean(Updater::automaticInstallKey, true);
    notifications.post(UpdaterViewModel::autoInstallChanged);
    settle();
    EXPECT_EQ(feedRequests(), 2);
}

TEST_F(UpdaterFixture, TheMemberInstallsAndRelaunches)
{
    defaults.setBoolean(Updater::automaticInstallKey, false);
    serve({{11}});
    prompt.answer = Choice::installAndRelaunch;
    start();

    model->updater().checkForUpdates();
    settle();

    EXPECT_EQ(prompt.shown, QStringList{QStringLiteral("Ondrel 1.11 is available.")});
    // The switch is complete before the relaunch, whose path goes through "current" and so reaches
    // the new build.
    EXPECT_EQ(currentBuild(), QStringLiteral("11"));
    EXPECT_EQ(relaunches, QStringList{root + QStringLiteral("/current/bin/ondrel|--after-update")});
    // The last request is the archive, which has a size bound of its own, apart from the feed's.
    EXPECT_EQ(http.requests().last().maxResponseBytes, UpdateInstaller::maximumArchiveSize);
}

TEST_F(UpdaterFixture, TheMemberSeesWhyAnInstallFailed)
{
    defaults.setBoolean(Updater::automaticInstallKey, false);
    // A program that runs from outside the install folder cannot be replaced, so the install fails
    // after the member agrees.
    runningExecutable = home.filePath(QStringLiteral("build/ondrel"));
    serve({{11}});
    prompt.answer = Choice::installAndRelaunch;
    start();

    model->updater().checkForUpdates();
    settle();

    // The first prompt is the offer and the second gives the reason.
    ASSERT_EQ(prompt.shown.size(), 2);
    EXPECT_TRUE(prompt.shown[1].contains(QStringLiteral("cannot install updates")));
    EXPECT_EQ(currentBuild(), QStringLiteral("10"));
    EXPECT_TRUE(relaunches.isEmpty());
}

TEST_F(UpdaterFixture, ARefusedFeedAddressStillCountsAsTheHoursCheck)
{
    // A plain http address is refused before any feed is read.
    feedUrl = QStringLiteral("http://updates.test/feed.xml");
    start();
    const QString aborted =
        QStringLiteral("Updater update aborted: The update address is not secure.");

    EXPECT_EQ(model->updater().lastUpdateCheckDate(), clock.now());
    // A minute later the check is not due, so the count stays at 1. Without the stored date the
    // refusal would be logged at every showing.
    clock.advance(60'000);
    model->checkInBackgroundIfDue();
    settle();
    EXPECT_EQ(logCount(aborted), 1);

    clock.advance(3'600'000);
    model->checkInBackgroundIfDue();
    settle();
    EXPECT_EQ(logCount(aborted), 2);
}

struct RefusalCase
{
    const char *name;
    std::function<void(UpdaterFixture &)> serve;
    // What the member is shown once, unasked; empty: nothing.
    const char *shown;
};

class RefusedRelease : public UpdaterFixture, public ::testing::WithParamInterface<RefusalCase>
{
public:
    // Moves the clock exactly to the point where a check is due and waits for it to finish.
    void checkAnHourLater()
    {
        clock.advance(3'600'000);
        model->checkInBackgroundIfDue();
        settle();
    }
};

// A release that failed its checks is fetched once: not again an hour later, not after a restart,
// and no dot is shown for it.
TEST_P(RefusedRelease, IsFetchedOnceAndGetsNoDot)
{
    GetParam().serve(*this);
    start();
    EXPECT_EQ(archiveRequests(), 1);
    EXPECT_FALSE(model->updateAvailable());

    checkAnHourLater();
    // Destroys the model and builds it anew on the same home and preferences, so the refusal has
    // to come from what was stored.
    model.reset();
    start();
    checkAnHourLater();

    // Two launches and two hourly checks read the feed, while the archive was asked for just once.
    EXPECT_EQ(feedRequests(), 4);
    EXPECT_EQ(archiveRequests(), 1);
    EXPECT_FALSE(model->updateAvailable());
    // One line for all four checks: knowing the release as refused, the later ones do not log it
    // again.
    EXPECT_EQ(logCount(QStringLiteral("Updater update aborted")), 1);
    const QString shown = QString::fromUtf8(GetParam().shown);
    EXPECT_EQ(prompt.shown, shown.isEmpty() ? QStringList() : QStringList{shown});
    EXPECT_EQ(currentBuild(), QStringLiteral("10"));
    EXPECT_TRUE(relaunches.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Releases, RefusedRelease,
    ::testing::Values(
        RefusalCase{"UnsafeArchive",
                    [](UpdaterFixture &test) {
                        // The archive holds a runnable program too, so it is the entry whose path
                        // leads out of the release folder that gets it refused.
                        test.serve({{11}},
                                   UpdateRelease::archive({{QStringLiteral("bin/ondrel"),
                                                            UpdateRelease::programScript(11),
                                                            UpdateRelease::Entry::Kind::file, 0755},
                                                           {QStringLiteral("../evil"), "x"}}));
                    },
                    ""},
        RefusalCase{"TooLargeToFetch",
                    [](UpdaterFixture &test) {
                        const QByteArray body = UpdaterFixture::feed(
                            {{11}}, test.signedAs11(UpdateRelease::programArchive(11)));
                        // The handler lives on after this function returns, so it keeps its own
                        // copy of the feed.
                        test.http.setHandler(
                            [body](const HTTPRequest &request) -> FakeHTTPService::Answer {
                                if (request.url.path().endsWith(QStringLiteral(".xml")))
                                    return FakeHTTPService::answer(200, body);
                                return URLError::tooLarge(request.maxResponseBytes);
                            });
                    },
                    ""},
        RefusalCase{"ProgramThatCannotStart",
                    [](UpdaterFixture &test) {
                        // The script names an interpreter that does not exist, so the program
                        // cannot be started. Of the three cases this one is told to the member.
                        test.serve({{11}},
                                   UpdateRelease::archive(
                                       {{QStringLiteral("bin/ondrel"), "#!/nonexistent/sh\n",
                                         UpdateRelease::Entry::Kind::file, 0755}}));
                    },
                    "The new version of Ondrel could not start on this computer, so this "
                    "version stays installed."}),
    [](const ::testing::TestParamInfo<RefusalCase> &param) { return param.param.name; });

TEST_F(UpdaterFixture, AFixedReleaseIsFetchedAgain)
{
    const QByteArray archive = UpdateRelease::programArchive(11);
    // Signs the release with a freshly made key in place of the fixture's, so the signature check
    // fails.
    serve({{11}}, archive,
          UpdateRelease::signRelease(archive, QStringLiteral("1.11"), 11,
                                     UpdateRelease::makeKeyPair().secretKey));
    start();
    ASSERT_EQ(archiveRequests(), 1);

    // Same build number and same archive bytes; what differs is the signature. The refusal must
    // therefore not be tied to the build number alone.
    serve({{11}}, archive);
    clock.advance(3'600'000);
    model->checkInBackgroundIfDue();
    settle();

    EXPECT_EQ(archiveRequests(), 2);
    EXPECT_TRUE(QTest::qWaitFor([this] { return currentBuild() == QStringLiteral("11"); }, 5'000));
}

struct PassingFailureCase
{
    const char *name;
    // Serves the feed and an archive that fails once.
    std::function<void(UpdaterFixture &)> serve;
    bool diskFull = false;
};

class PassingFailure : public UpdaterFixture,
                       public ::testing::WithParamInterface<PassingFailureCase>
{};

// Bytes that are not the release, or a disk that cannot take it, say nothing about the release:
// the next scheduled check fetches it again, and the genuine archive installs.
TEST_P(PassingFailure, IsTriedAgainAtTheNextCheck)
{
    GetParam().serve(*this);
    {
        // The limit lasts until the end of this block, so it covers the launch and not the later
        // check.
        const std::optional<FileSizeLimit> fullDisk =
            GetParam().diskFull ? std::make_optional<FileSizeLimit>(64 * 1024) : std::nullopt;
        start();
    }
    EXPECT_EQ(archiveRequests(), 1);
    EXPECT_EQ(currentBuild(), QStringLiteral("10"));
    // A first failure is not shown; repeated ones are covered by the back-off test below.
    EXPECT_TRUE(prompt.shown.isEmpty());

    // From here the genuine release is served, and one more fetch must be enough to install it.
    serve({{11}});
    clock.advance(3'600'000);
    model->checkInBackgroundIfDue();

    EXPECT_TRUE(QTest::qWaitFor([this] { return currentBuild() == QStringLiteral("11"); }, 5'000));
    EXPECT_EQ(archiveRequests(), 2);
}

QByteArray genuineArchive()
{
    // The release the feed's signature stands for; the cases below serve different, shorter or
    // longer bytes, or none.
    return UpdateRelease::programArchive(11);
}

INSTANTIATE_TEST_SUITE_P(
    Attempts, PassingFailure,
    ::testing::Values(
        PassingFailureCase{"OtherBytes",
                           [](UpdaterFixture &test) {
                               // A well-formed archive of build 12 under the signature for build
                               // 11: readable, but not the bytes that were signed.
                               test.serve({{11}}, UpdateRelease::programArchive(12),
                                          test.signedAs11(genuineArchive()));
                           }},
        PassingFailureCase{"ShortDownload",
                           [](UpdaterFixture &test) {
                               // The signature covers the whole archive, and the last 100 bytes
                               // are missing.
                               test.serve({{11}}, genuineArchive().chopped(100),
                                          test.signedAs11(genuineArchive()));
                           }},
        PassingFailureCase{"OverlongDownload",
                           [](UpdaterFixture &test) {
                               // Here the signed bytes arrive complete, with 100 more behind them.
                               test.serve({{11}}, genuineArchive() + QByteArray(100, 'x'),
                                          test.signedAs11(genuineArchive()));
                           }},
        PassingFailureCase{"BrokenTransfer",
                           [](UpdaterFixture &test) {
                               const QByteArray body =
                                   UpdaterFixture::feed({{11}}, test.signedAs11(genuineArchive()));
                               test.http.setHandler(
                                   [body](const HTTPRequest &request) -> FakeHTTPService::Answer {
                                       // The feed is answered normally so that the failure falls
                                       // on the archive request alone.
                                       if (request.url.path().endsWith(QStringLiteral(".xml")))
                                           return FakeHTTPService::answer(200, body);
                                       return URLError::timedOut();
                                   });
                           }},
        PassingFailureCase{
            "DiskFullWhileUnpacking",
            [](UpdaterFixture &test) {
                // The data entry of 256 KiB exceeds the 64 KiB file limit set during the launch,
                // so unpacking breaks off.
                test.serve({{11}},
                           UpdateRelease::archive(
                               {{QStringLiteral("bin/ondrel"), UpdateRelease::programScript(11),
                                 UpdateRelease::Entry::Kind::file, 0755},
                                {QStringLiteral("share/data"), QByteArray(256 * 1024, 'x')}}));
            },
            true}),
    [](const ::testing::TestParamInfo<PassingFailureCase> &param) { return param.param.name; });

// Attempts that keep failing wait longer each time, and the member hears of them once.
TEST_F(UpdaterFixture, AnAttemptThatKeepsFailingBacksOffAndIsToldOnce)
{
    const QByteArray archive = UpdateRelease::programArchive(11);
    serve({{11}}, UpdateRelease::programArchive(12), signedAs11(archive));
    start();
    const auto checkAfterHours = [this](int hours) {
        // The suffix makes the product 64 bits wide.
        clock.advance(hours * 3'600'000LL);
        model->checkInBackgroundIfDue();
        settle();
        return archiveRequests();
    };

    EXPECT_EQ(archiveRequests(), 1);
    // The gaps double: fetches fall at hour 0, 1, 3 and 7, so the waits are one, two and four
    // hours. The checks at hours 2 and 6 read no archive, and their counts stay at 2 and 3.
    EXPECT_EQ(checkAfterHours(1), 2);
    EXPECT_EQ(checkAfterHours(1), 2);
    EXPECT_EQ(checkAfterHours(1), 3);
    EXPECT_EQ(prompt.shown.size(), 1);
    EXPECT_EQ(checkAfterHours(3), 3);
    EXPECT_EQ(checkAfterHours(1), 4);

    // The fourth failure adds no second message.
    EXPECT_EQ(prompt.shown.size(), 1);
    EXPECT_EQ(currentBuild(), QStringLiteral("10"));
}

TEST_F(UpdaterFixture, AnArchivePastTheCapIsReportedAsTooLarge)
{
    const QByteArray body = feed({{11}}, signedAs11(UpdateRelease::programArchive(11)));
    http.setHandler([body](const HTTPRequest &request) -> FakeHTTPService::Answer {
        if (request.url.path().endsWith(QStringLiteral(".xml")))
            return FakeHTTPService::answer(200, body);
        // The fake service reports the overrun itself, with the bound the request carried, so no
        // huge body has to be built.
        return URLError::tooLarge(request.maxResponseBytes);
    });
    start();

    EXPECT_EQ(logCount(QStringLiteral("Updater update aborted: The update is too large.")), 1);
    // The same kind of error on the feed request would concern the feed; here the log must name
    // the update.
    EXPECT_EQ(logCount(QStringLiteral("feed is not available")), 0);
}

// A build that passes its self-check but cannot start: the relaunched copy never confirms, the
// watcher puts the old build back and starts it, and the old build refuses the release and says
// so once.
class SwitchWatch : public UpdaterFixture
{
public:
    void SetUp() override
    {
        UpdaterFixture::SetUp();
        // Keeps the launch from installing by itself, so the switch happens through the member's
        // answer.
        defaults.setBoolean(Updater::automaticInstallKey, false);
        prompt.answer = Choice::installAndRelaunch;
    }

    void installAsTheMember()
    {
        start();
        model->updater().checkForUpdates();
        settle();
    }

    // The watcher as the old build runs it, with a short bound.
    bool watch()
    {
        // True means the new build confirmed its start. False means the time ran out and the old
        // build was put back and restarted; here the restart is just recorded.
        return UpdateStartWatch::watch(
            UpdateInstaller(root, keys.publicKey), 10, 11, std::chrono::milliseconds(300),
            [this](const QString &program) { restarts.append(program); });
    }

    // The program starts anew as `build`.
    void restartAs(qint64 build)
    {
        // The old model goes before the build number changes, and the next one reads the new
        // number. Earlier prompts are cleared so that a test sees what this start alone shows;
        // preferences and installed builds remain.
        model.reset();
        prompt.shown.clear();
        runningBuild = build;
        start();
    }

    QStringList restarts;
};

TEST_F(SwitchWatch, ABuildThatCannotStartGivesWayToTheOldOne)
{
    // The script ends with 0 when called with --self-check and with 1 otherwise, so it passes the
    // check before the switch and fails as a real start.
    serve({{11}},
          UpdateRelease::archive({{QStringLiteral("bin/ondrel"),
                                   "#!/bin/sh\n[ \"$1\" = --self-check ] && exit 0\nexit 1\n",
                                   UpdateRelease::Entry::Kind::file, 0755}}));
    installAsTheMember();
    ASSERT_EQ(currentBuild(), QStringLiteral("11"));
    // The watcher runs from the old build's own folder, because "current" already points to the
    // build under watch.
    EXPECT_EQ(watchers, QStringList{root + QStringLiteral("/10/bin/ondrel|--watch-start 11")});
    EXPECT_EQ(QProcess::execute(root + QStringLiteral("/current/bin/ondrel"), {}), 1);

    // Nobody confirms within the 300 ms, so the watcher takes the switch back.
    EXPECT_FALSE(watch());
    EXPECT_EQ(currentBuild(), QStringLiteral("10"));
    EXPECT_EQ(restarts, QStringList{root + QStringLiteral("/10/bin/ondrel")});

    restartAs(10);
    // The old build learns of the failed switch at its next start and tells the member there.
    EXPECT_EQ(prompt.shown, QStringList{QStringLiteral(
                                "The update to 1.11 could not start; Ondrel stays on 1.10.")});
    EXPECT_EQ(archiveRequests(), 1);

    // A second restart and a due check must neither repeat the message nor fetch the release
    // again.
    restartAs(10);
    clock.advance(3'600'000);
    model->checkInBackgroundIfDue();
    settle();
    EXPECT_TRUE(prompt.shown.isEmpty());
    EXPECT_EQ(archiveRequests(), 1);
    EXPECT_FALSE(model->updateAvailable());
    EXPECT_EQ(currentBuild(), QStringLiteral("10"));
}

TEST_F(SwitchWatch, ABuildThatStartsConfirmsAndStays)
{
    serve({{11}});
    installAsTheMember();
    ASSERT_EQ(currentBuild(), QStringLiteral("11"));

    restartAs(11);
    // The confirmation comes before the watcher looks, so it finds the start confirmed and
    // restarts nothing.
    model->updater().confirmStarted();

    EXPECT_TRUE(watch());
    EXPECT_TRUE(restarts.isEmpty());
    EXPECT_EQ(currentBuild(), QStringLiteral("11"));
    // The note of the pending switch must be gone, or a later start could take it for a failed
    // one.
    EXPECT_FALSE(defaults.contains(Updater::pendingSwitchKey));
    EXPECT_TRUE(prompt.shown.isEmpty());
}

// Feed texts without bounds: a version of 400,000 characters, a title of a megabyte and thousands
// of items neither reach the prompt nor the log whole.
TEST_F(UpdaterFixture, FeedTextsHaveBounds)
{
    defaults.setBoolean(Updater::automaticInstallKey, false);
    const QByteArray version = "1." + QByteArray(400'000, '9');
    // Build 99 would be the newest of all, so the offer of 1.11 shows that an item with such a
    // version is passed over.
    QByteArray items = "<item><title>" + QByteArray(1'000'000, 't') + "</title><vc:shortVersion>" +
                       version +
                       "</vc:shortVersion><vc:build>99</vc:build>"
                       "<enclosure url=\"https://updates.test/99\"/></item>";
    // These items are older than the running build 10 and serve as bulk.
    for (int index = 0; index < 12'000; ++index)
        items += "<item><title>Ondrel</title><vc:shortVersion>1.5</vc:shortVersion>"
                 "<vc:build>5</vc:build><enclosure url=\"https://updates.test/5\"/></item>";
    // Puts the bulk ahead of the genuine item, so the reader has to get through all of it to find
    // build 11.
    const QByteArray body = feed({{11}}).replace("<channel>", QByteArray("<channel>" + items));
    http.setHandler([body](const HTTPRequest &) { return FakeHTTPService::answer(200, body); });
    start();

    model->updater().checkForUpdates();
    settle();

    EXPECT_EQ(prompt.shown, QStringList{QStringLiteral("Ondrel 1.11 is available.")});
    const QStringList warnings =
        log().split(QLatin1Char('\n')).filter(QStringLiteral("feed items whose version"));
    // One warning for the launch check and one for the member's; the passed-over item does not log
    // its version of 400,002 characters in full.
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_LT(warnings.first().size(), 400);
}

TEST(UpdaterRelaunch, StartsTheProgramAndLeavesThroughTheProgramsOwnQuitPath)
{
    QTemporaryDir folder;
    const QString started = folder.filePath(QStringLiteral("started"));
    int quits = 0;

    // The shell takes the argument after its script as $0, so the path reaches touch without being
    // quoted into the script text.
    Updater::detachedRelaunch([&quits] { ++quits; })(
        QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("touch \"$0\""), started});

    // The quit callback has run by the time the call returns, but the detached program may need
    // longer, so its file is waited for.
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(QTest::qWaitFor([&started] { return QFile::exists(started); }, 5'000));
}

// The menu bar icon tests have a type of this name too; the unnamed namespaces keep the two apart.
struct BusyCase
{
    const char *name;
    // Called with true before the launch and with false later, so a case has to be able to undo
    // what it set.
    std::function<void(UpdaterFixture &, bool)> setBusy;
    bool holdsBackTheSwitchOnly = false;
};

class IdleInstall : public UpdaterFixture, public ::testing::WithParamInterface<BusyCase>
{
public:
    void setBusy(bool busy) { GetParam().setBusy(*this, busy); }
};

const QString waitingLine =
    QStringLiteral("[UpdaterViewModel] Updater: update waiting -- app is busy");
const QString installingLine =
    QStringLiteral("[UpdaterViewModel] Updater: installing update and relaunching");

TEST_P(IdleInstall, WaitsAndRetriesUntilTheAppIsIdle)
{
    // Set before the launch, so that the update finds the app busy from the start.
    setBusy(true);
    serve({{11}});
    launch({.idleRetry = std::chrono::milliseconds(30)});

    EXPECT_TRUE(QTest::qWaitFor([this] { return archiveRequests() == 1; }, 5'000));
    // Enough for several retries at 30 ms; the build must still be the old one afterwards.
    QTest::qWait(200);
    // An open window holds back the switch alone; a sync or a booking holds back the unpacking.
    if (GetParam().holdsBackTheSwitchOnly) {
        // Three or more lines show that the wait is retried and not merely noted once.
        EXPECT_TRUE(QTest::qWaitFor([this] { return logCount(waitingLine) >= 3; }, 3'000));
    }
    EXPECT_EQ(currentBuild(), QStringLiteral("10"));
    EXPECT_TRUE(relaunches.isEmpty());

    setBusy(false);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !relaunches.isEmpty(); }, 5'000));
    EXPECT_TRUE(log().contains(
        QStringLiteral("[UpdaterViewModel] Updater: 1.11 (11) downloaded; installing when idle")));
    EXPECT_EQ(currentBuild(), QStringLiteral("11"));
    EXPECT_EQ(relaunches, QStringList{root + QStringLiteral("/current/bin/ondrel|--after-update")});
    EXPECT_EQ(logCount(installingLine), 1);
    // After the switch the retries must stop: over another 100 ms, about three periods, no waiting
    // line may be added.
    const qsizetype waited = logCount(waitingLine);
    QTest::qWait(100);
    EXPECT_EQ(logCount(waitingLine), waited);
}

INSTANTIATE_TEST_SUITE_P(
    Busy, IdleInstall,
    ::testing::Values(
        BusyCase{"Syncing",
                 [](UpdaterFixture &test, bool busy) { test.appState.setIsSyncing(busy); }},
        BusyCase{"Booking",
                 [](UpdaterFixture &test, bool busy) { test.appState.setIsBooking(busy); }},
        BusyCase{"BookingMissed",
                 [](UpdaterFixture &test, bool busy) { test.appState.setIsBookingMissed(busy); }},
        BusyCase{"Countdown",
                 [](UpdaterFixture &test, bool busy) {
                     // The countdown counts as busy on its own, without the booking flag; an empty
                     // value ends it.
                     test.appState.setBookNowCountdown(
                         busy ? std::optional<QString>(QStringLiteral("Opens in 5:00"))
                              : std::nullopt);
                 }},
        BusyCase{"TitledWindowOpen",
                 [](UpdaterFixture &test, bool busy) { test.titledWindowOpen = busy; }, true}),
    [](const ::testing::TestParamInfo<BusyCase> &param) { return param.param.name; });

TEST_F(UpdaterFixture, WithAutomaticInstallOffTheWaitIsSilentAndQuitInstalls)
{
    // The open window lets the launch fetch and unpack build 11 but holds back the switch.
    titledWindowOpen = true;
    serve({{11}});
    start({.idleRetry = std::chrono::milliseconds(30)});
    // Changed after start(), while the update is already waiting.
    defaults.setBoolean(Updater::automaticInstallKey, false);
    const qsizetype waited = logCount(waitingLine);
    titledWindowOpen = false;
    // Five retry periods with the window closed: with installs off there is neither a waiting line
    // nor a switch.
    QTest::qWait(150);
    EXPECT_EQ(logCount(waitingLine), waited);
    EXPECT_EQ(currentBuild(), QStringLiteral("10"));

    // Quitting uses the waiting update, and since the app is closing anyway it is not started
    // again.
    model->updater().installOnQuit();

    EXPECT_EQ(currentBuild(), QStringLiteral("11"));
    EXPECT_TRUE(relaunches.isEmpty());
}

struct AbortCase
{
    const char *name;
    std::function<void(UpdaterFixture &)> arrange;
    // Empty: no line at all.
    const char *expectedLine;
};

class Aborts : public UpdaterFixture, public ::testing::WithParamInterface<AbortCase>
{};

TEST_P(Aborts, ReturnToTheMenuBarAndLogByKind)
{
    // Comes before start(), because the check made at launch is the one under test.
    GetParam().arrange(*this);
    start();

    EXPECT_GE(returnsToMenuBar, 1);
    const QString text = log();
    const QStringList lines =
        text.split(QLatin1Char('\n')).filter(QStringLiteral("[UpdaterViewModel]"));
    const QString expected = QString::fromUtf8(GetParam().expectedLine);
    if (expected.isEmpty()) {
        EXPECT_TRUE(lines.isEmpty()) << text.toStdString();
    } else {
        // The whole log is printed on failure, since a wrong count alone would not tell which line
        // was extra or absent.
        ASSERT_EQ(lines.size(), 1) << text.toStdString();
        EXPECT_TRUE(lines.first().contains(expected)) << text.toStdString();
    }
    EXPECT_EQ(currentBuild(), QStringLiteral("10"));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Aborts,
    ::testing::Values(
        AbortCase{"NoUpdate", [](UpdaterFixture &test) { test.serve({}); },
                  "[DEBUG] [UpdaterViewModel] Updater: no update available"},
        AbortCase{"NotAnInstallLayout",
                  [](UpdaterFixture &test) {
                      // Running outside the install folder ends an automatic attempt without a log
                      // line; the member gets a reason after agreeing to an install, as tested
                      // above.
                      test.runningExecutable = test.home.filePath(QStringLiteral("build/ondrel"));
                      test.serve({{11}});
                  },
                  ""},
        AbortCase{"FeedUnavailable",
                  [](UpdaterFixture &test) {
                      // A failed feed is logged as an error, while finding no update is logged at
                      // debug level.
                      test.http.setHandler(
                          [](const HTTPRequest &) { return FakeHTTPService::answer(500); });
                  },
                  "[ERROR] [UpdaterViewModel] Updater update aborted: The update feed is not "
                  "available right now."}),
    [](const ::testing::TestParamInfo<AbortCase> &param) { return param.param.name; });

} // namespace
