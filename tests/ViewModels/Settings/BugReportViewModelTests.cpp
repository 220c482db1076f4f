/*
 * Drives the bug report model with recording callbacks in place of the mail app and the file
 * manager, so a send is judged by the order of its calls and by the file it leaves on disk. With
 * logs attached, send() writes the report first and hands over to mail only if that worked; when
 * mail declines, it falls back to opening a link and revealing the file. Tests steer this through
 * mailTakes and openWorks, which the callbacks read at each call. The parent of the report folder
 * has to exist beforehand, so tests that attach logs create it themselves.
 */
#include "Platform/DebugLogService.h"
#include "Platform/KeychainService.h"
#include "Platform/UserDefaults.h"
#include "Stores/BotConfigStore.h"
#include "Stores/LogStore.h"
#include "ViewModels/Settings/BugReportViewModel.h"
#include "support/InMemorySecretStore.h"
#include "support/ManualClock.h"
#include "support/ManualSleeper.h"
#include "support/TemporaryHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class BugReportViewModelTest : public ::testing::Test
{
protected:
    // The callbacks capture the fixture, so a model built from this must not outlive it; the tests
    // keep theirs as locals. The time is read again on each call, which lets a test move it
    // between two sends.
    BugReportViewModel::Setup setup()
    {
        return BugReportViewModel::Setup{
            .sources = {*config, defaults, logStore, debugLog,
                        home.filePath(QStringLiteral("crashes"))},
            .now = [this] { return now; },
            .reportFolder = reportFolder,
            .actions =
                {
                    .mail =
                        [this](const QString &, const QString &body,
                               const std::optional<QString> &attachment) {
                            calls.append(QStringLiteral("mail"));
                            mailedBody = body;
                            mailedAttachment = attachment;
                            // False means that no composer took the message, which sends the model
                            // on to the open callback.
                            return mailTakes;
                        },
                    .open =
                        [this](const QUrl &) {
                            calls.append(QStringLiteral("open"));
                            return openWorks;
                        },
                    .reveal =
                        [this](const QString &path) {
                            // Path and order go into one list, so a single comparison checks both.
                            // The setup's other reveal callback, used by revealLogs(), writes to a
                            // separate member so the two cannot be mixed up.
                            calls.append(QStringLiteral("reveal:") + path);
                        },
                },
            .reveal = [this](const QString &path) { revealed = path; },
            .logDirectory = home.filePath(QStringLiteral("logs")),
        };
    }

    QString logText()
    {
        // Flushed first, so the text includes lines logged just before.
        debugLog.flush();
        return debugLog.combinedLog();
    }

    TemporaryHome home;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    InMemorySecretStore secrets;
    KeychainService keychain{secrets, QStringLiteral("test.ondrel")};
    ManualClock clock;
    ManualSleeper sleeper{clock};
    DebugLogService debugLog{home.filePath(QStringLiteral("logs")), [this] { return clock.now(); }};
    LogStore logStore{defaults, debugLog, clock};
    std::unique_ptr<BotConfigStore> config = std::make_unique<BotConfigStore>(
        home.filePath(QStringLiteral("config.json")), defaults, keychain, logStore, clock, sleeper);
    // This is 2024-05-01 11:45:12 UTC, which leaves 47 seconds before the minute changes. It is
    // separate from the clock that the stores and the log use.
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'714'563'912, Qt::UTC);
    // The temporary home has no runtime folder of its own, so neither this folder nor its parent
    // exists at the start.
    QString reportFolder = home.filePath(QStringLiteral("runtime/OndrelReports"));

    bool mailTakes = true;
    bool openWorks = true;
    QStringList calls;
    QString mailedBody;
    std::optional<QString> mailedAttachment;
    QString revealed;
};

TEST_F(BugReportViewModelTest, WithoutLogsNoFileIsWrittenAndTheSheetCloses)
{
    // With the parent in place the report folder could be created, so its absence below shows that
    // a send without logs does not touch the disk there.
    QDir().mkpath(home.filePath(QStringLiteral("runtime")));
    BugReportViewModel model(setup());
    QSignalSpy dismissed(&model, &BugReportViewModel::dismissRequested);
    model.send();
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_FALSE(QFileInfo::exists(reportFolder));
    EXPECT_TRUE(mailedBody.endsWith(QStringLiteral("Diagnostic logs: not attached")));
    EXPECT_TRUE(
        logText().contains(QStringLiteral("Report a Bug email created (logs not attached)")));
}

TEST_F(BugReportViewModelTest, WithLogsTheRedactedReportGoesIntoAPrivateFile)
{
    QDir().mkpath(home.filePath(QStringLiteral("runtime")));
    // The password is known to the log service as a secret, but the mail address in the details is
    // not registered, so the report has to lose both a known value and something recognised by its
    // form.
    debugLog.registerSecret(QStringLiteral("s3cret-password"), QStringLiteral("<password>"));
    BugReportViewModel model(setup());
    model.setAttachLogs(true);
    model.setDetails(
        QStringLiteral("my password is s3cret-password, mail me at jane.doe@example.com"));
    model.send();
    // An assertion and not an expectation, because the value is dereferenced right after.
    ASSERT_TRUE(mailedAttachment.has_value());
    const QFileInfo file(*mailedAttachment);
    EXPECT_EQ(file.absolutePath(), QFileInfo(reportFolder).absoluteFilePath());
    // Only the date is checked; the minute that follows depends on the time zone, which the setup
    // does not fix.
    EXPECT_TRUE(file.fileName().startsWith(QStringLiteral("Ondrel Report 2024-05-01 ")));
    struct stat status
    {};
    ASSERT_EQ(::stat(QFile::encodeName(file.filePath()).constData(), &status), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(reportFolder).constData(), &status), 0);
    // A folder also needs the execute bit for its owner to be entered, hence 0700 here.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    QFile written(file.filePath());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    EXPECT_FALSE(text.contains(QStringLiteral("s3cret-password")));
    EXPECT_FALSE(text.contains(QStringLiteral("jane.doe@example.com")));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Ondrel bug report")));
}

TEST_F(BugReportViewModelTest, TwoReportsInOneMinuteShareTheFile)
{
    QDir().mkpath(home.filePath(QStringLiteral("runtime")));
    BugReportViewModel model(setup());
    model.setAttachLogs(true);
    model.send();
    const auto first = mailedAttachment;
    // From 11:45:12 to 11:45:13: file names carry only the minute, so the second report gets the
    // path of the first.
    now = now.addSecs(1);
    model.send();
    EXPECT_EQ(mailedAttachment, first);
    EXPECT_EQ(QDir(reportFolder).entryList(QDir::Files).size(), 1);
}

TEST_F(BugReportViewModelTest, WithoutAComposerTheFileIsAttachedByHand)
{
    QDir().mkpath(home.filePath(QStringLiteral("runtime")));
    mailTakes = false;
    BugReportViewModel model(setup());
    QSignalSpy dismissed(&model, &BugReportViewModel::dismissRequested);
    model.setAttachLogs(true);
    model.send();
    // The sheet stays open, because the note telling the user to drag the file in is shown there.
    EXPECT_EQ(dismissed.count(), 0);
    ASSERT_TRUE(model.manualAttachment().has_value());
    // Mail is tried first, the link is opened once mail has declined, and the file is revealed
    // last.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("mail"), QStringLiteral("open"),
                                  QStringLiteral("reveal:") + *model.manualAttachment()}));
    EXPECT_EQ(model.manualAttachmentNote(),
              QStringLiteral("Your mail app couldn't attach the file, so it's selected in your "
                             "file manager: drag \"") +
                  QFileInfo(*model.manualAttachment()).fileName() +
                  QStringLiteral("\" into the email."));
}

TEST_F(BugReportViewModelTest, AHandOffThatCannotStartKeepsTheSheetAndTheText)
{
    // Both ways out fail. No logs are attached, so the missing runtime folder plays no part and
    // the error can only come from the hand-off.
    mailTakes = false;
    openWorks = false;
    BugReportViewModel model(setup());
    QSignalSpy dismissed(&model, &BugReportViewModel::dismissRequested);
    model.setDetails(QStringLiteral("it broke"));
    model.send();
    EXPECT_EQ(dismissed.count(), 0);
    EXPECT_EQ(model.errorText(), BugReportViewModel::notOpenedText);
    EXPECT_EQ(model.details(), QStringLiteral("it broke"));
}

struct UnusableFolderCase
{
    const char *name;
    // Receives the report folder and the home folder, and leaves the report folder's path in a
    // state the model must refuse.
    std::function<void(const QString &folder, const QString &home)> prepare;
};

class UnusableFolderTest : public BugReportViewModelTest,
                           public testing::WithParamInterface<UnusableFolderCase>
{};

TEST_P(UnusableFolderTest, ShowsTheRedLineAndSendsNothing)
{
    // Runs before the send, as the folder is examined only then. An ASSERT that fails inside the
    // function ends just that function, not this test.
    GetParam().prepare(reportFolder, home.path());
    BugReportViewModel model(setup());
    QSignalSpy dismissed(&model, &BugReportViewModel::dismissRequested);
    model.setAttachLogs(true);
    model.send();
    ASSERT_TRUE(model.errorText().has_value());
    // Only the prefix is compared, since the cause after it may differ between the cases.
    EXPECT_TRUE(model.errorText()->startsWith(QStringLiteral("Couldn't create the log file: ")));
    // A report that cannot be written stops the send before mail is tried, so no message goes out
    // without its logs.
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(dismissed.count(), 0);
    EXPECT_FALSE(logText().contains(QStringLiteral("Report a Bug email created")));

    // The same model recovers: without logs no folder is needed, so the second send clears the
    // error and closes the sheet.
    model.setAttachLogs(false);
    model.send();
    EXPECT_FALSE(model.errorText().has_value());
    EXPECT_EQ(dismissed.count(), 1);
}

// The first case prepares nothing: the missing parent is reported as an error and not created
// along the way. The other two create the parent and then occupy the folder's own path.
INSTANTIATE_TEST_SUITE_P(
    Folders, UnusableFolderTest,
    testing::Values(UnusableFolderCase{"MissingParent", [](const QString &, const QString &) {}},
                    UnusableFolderCase{"FileInItsPlace",
                                       [](const QString &folder, const QString &home) {
                                           QDir().mkpath(home + QStringLiteral("/runtime"));
                                           QFile file(folder);
                                           ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                                       }},
                    UnusableFolderCase{"LinkInItsPlace",
                                       [](const QString &folder, const QString &home) {
                                           QDir().mkpath(home + QStringLiteral("/runtime"));
                                           QDir().mkpath(home + QStringLiteral("/elsewhere"));
                                           // The link points to an existing folder and would work
                                           // if it were followed; the model has to refuse it even
                                           // so, and no report ends up behind it.
                                           ASSERT_TRUE(QFile::link(
                                               home + QStringLiteral("/elsewhere"), folder));
                                       }}),
    [](const ::testing::TestParamInfo<UnusableFolderCase> &param) {
        return std::string(param.param.name);
    });

TEST_F(BugReportViewModelTest, RevealLogsShowsTheNewestFileOrTheFolder)
{
    BugReportViewModel model(setup());
    model.revealLogs();
    // Nothing has been logged yet, so there is no file to select and the folder itself is shown.
    EXPECT_EQ(revealed, home.filePath(QStringLiteral("logs")));
    EXPECT_TRUE(QFileInfo(revealed).isDir());

    debugLog.log(DebugLogService::Level::info, QStringLiteral("test"), QStringLiteral("line"));
    model.revealLogs();
    EXPECT_TRUE(QFileInfo(revealed).isFile());
    // The last entry of logFiles() is taken as the newest.
    EXPECT_EQ(revealed, debugLog.logFiles().last());
}

TEST(BugReportFileNameTest, NamesTheMinuteInTheZone)
{
    const QDateTime instant = QDateTime::fromSecsSinceEpoch(1'714'563'912, Qt::UTC);
    // 11:45:12 becomes "1145": the seconds are dropped and there is no colon in the name. The zone
    // is passed in, so the result does not depend on the machine.
    EXPECT_EQ(BugReportViewModel::reportFileName(instant, QStringLiteral("UTC")),
              QStringLiteral("Ondrel Report 2024-05-01 1145.txt"));
}

} // namespace
