/*
 * Export, import, log clearing, reveal and restore run through the data section's view model, with
 * scripted dialogs and a recording reveal in place of the desktop. Import and log clearing first
 * publish a confirmation whose onConfirm does the work; import and restore go ahead at once when
 * their warning has been marked as skipped. Outcomes are read from the status line, the log store
 * and a counter of replaced settings. The tests at the end cover path shortening and the
 * notifications that the update switches post.
 */
#include "Platform/FileRevealService.h"
#include "Platform/NotificationCenter.h"
#include "Services/System/SettingsTransferService.h"
#include "Stores/ConfirmationPreferenceStore.h"
#include "ViewModels/General/FileDialogService.h"
#include "ViewModels/General/GeneralDataViewModel.h"
#include "ViewModels/General/UpdatesSettingsModel.h"
#include "ViewModels/Shell/ShellFixture.h"
#include "support/QtPrinting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

using Kind = ConfirmationPreferenceStore::Kind;
using Status = GeneralDataViewModel::Status;

// Dialogs that answer at once with what the test chose; none means cancelled.
class ScriptedFileDialogs : public FileDialogService
{
public:
    // Keeps the suggested name so that a test can check it. There is no co_await in the body, so
    // the answer is ready as soon as the body has run.
    QCoro::Task<std::optional<ExportChoice>> chooseExportFile(QString suggestedName) override
    {
        suggested = suggestedName;
        co_return exportChoice;
    }
    QCoro::Task<std::optional<QString>> chooseImportFile() override { co_return importPath; }

    std::optional<ExportChoice> exportChoice;
    std::optional<QString> importPath;
    QString suggested;
};

class RecordingReveal : public FileRevealService
{
public:
    // Notes the path instead of opening a file manager.
    void reveal(const QString &path) override { revealed.append(path); }
    QStringList revealed;
};

class DataSection : public ShellFixture
{
protected:
    // The answer has to be in place before the export starts, because the model asks the dialog
    // while it runs. waitFor keeps the event loop going until the task is done.
    void exportTo(const QString &name, bool includeLogin)
    {
        dialogs.exportChoice = FileDialogService::ExportChoice{home.filePath(name), includeLogin};
        QCoro::waitFor(model->exportSettings());
    }

    // On return the chosen file has been dealt with: a confirmation is waiting, the import is done
    // because its warning is skipped, or the file was refused.
    void importFrom(const QString &path)
    {
        dialogs.importPath = path;
        QCoro::waitFor(model->chooseImportFile());
    }

    // Content that isn't a JSON object gives an empty object, so the caller's comparison fails
    // instead of the parse.
    QJsonObject readJson(const QString &name)
    {
        QFile file(home.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // The file closes when the helper returns, so the bytes are on disk before the model reads
    // them.
    void writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(home.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Builds a version 1 backup whose one setting turns syncOnLaunch on, which lets a test see
    // whether the import was applied.
    QByteArray backup(const QJsonObject &extra)
    {
        QJsonObject object{
            {QStringLiteral("format"), QStringLiteral("OndrelSettings")},
            {QStringLiteral("formatVersion"), 1},
            {QStringLiteral("config"), QJsonObject{{QStringLiteral("syncOnLaunch"), true}}}};
        // Inserting replaces a key that is already there, so extra can also override the defaults
        // above.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            object.insert(it.key(), it.value());
        return QJsonDocument(object).toJson();
    }

    // The members down to the counter have to stay above the model, whose initialiser uses them.
    ConfirmationPreferenceStore confirmations{defaults};
    NotificationCenter notifications;
    ScriptedFileDialogs dialogs;
    RecordingReveal reveal;
    int replaced = 0;
    // Building the model in a lambda lets the callback be set before a test starts, so each
    // replacement of the settings is counted.
    std::shared_ptr<GeneralDataViewModel> model = [this] {
        auto made = std::make_shared<GeneralDataViewModel>(GeneralDataViewModel::Services{
            config, defaults, confirmations, debugLog, logStore, notifications, dialogs, reveal,
            clock, tasks, home.path()});
        made->setOnSettingsReplaced([this] { ++replaced; });
        return made;
    }();
};

TEST_F(DataSection, ExportWithLoginIsOwnerOnlyAndSaysSo)
{
    signIn();
    exportTo(QStringLiteral("with.json"), true);
    EXPECT_EQ(dialogs.suggested, SettingsTransferService::suggestedFileName(clock.now()));
    const QJsonObject login =
        readJson(QStringLiteral("with.json")).value(QStringLiteral("credentials")).toObject();
    // The password stands in the file as plain text, which is why the permissions matter.
    EXPECT_EQ(login.value(QStringLiteral("velocourPassword")), QStringLiteral("secret"));
    // The mask keeps just the read bits of group and others; an empty value means that neither is
    // set.
    EXPECT_EQ(QFileInfo(home.filePath(QStringLiteral("with.json"))).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
    EXPECT_EQ(logStore.entries().first().summary, QStringLiteral("Settings Exported"));
    EXPECT_EQ(logStore.entries().first().output,
              QStringLiteral("Saved to with.json (with logins)."));
    // An export changes no settings, so its entry offers nothing to undo.
    EXPECT_FALSE(logStore.entries().first().undoPayload);
    EXPECT_EQ(model->status(), (Status{QStringLiteral("Settings exported to with.json."), false}));
}

TEST_F(DataSection, ExportWithoutLoginLeavesItOut)
{
    signIn();
    exportTo(QStringLiteral("without.json"), false);
    // The whole key is absent, not merely empty.
    EXPECT_FALSE(readJson(QStringLiteral("without.json")).contains(QStringLiteral("credentials")));
    EXPECT_EQ(logStore.entries().first().output,
              QStringLiteral("Saved to without.json (without logins)."));
}

TEST_F(DataSection, AFailedExportShowsTheReasonAndWritesNoEntry)
{
    // An ordinary file sits where the export needs a folder, so blocked/backup.json can't be
    // created, whatever rights the user running the test has.
    writeFile(QStringLiteral("blocked"), "x");
    exportTo(QStringLiteral("blocked/backup.json"), true);
    // Fatal, because the next lines dereference the optional.
    ASSERT_TRUE(model->status());
    EXPECT_TRUE(model->status()->isError);
    EXPECT_TRUE(model->status()->text.startsWith(QStringLiteral("Couldn't export settings: ")));
    EXPECT_TRUE(logStore.entries().isEmpty());
}

TEST_F(DataSection, CancelledDialogsChangeNothing)
{
    // Puts a text in the status line first, so a cancelled dialog that cleared it would be
    // noticed.
    model->askAgainForAllWarnings();
    const std::optional<Status> before = model->status();
    // No choice was scripted, so both dialogs answer as cancelled.
    QCoro::waitFor(model->exportSettings());
    QCoro::waitFor(model->chooseImportFile());
    EXPECT_EQ(model->status(), before);
    EXPECT_FALSE(model->confirmation());
    EXPECT_TRUE(logStore.entries().isEmpty());
}

TEST_F(DataSection, ImportAsksFirstThenAppliesReportsAndReplaces)
{
    writeFile(
        QStringLiteral("b.json"),
        backup({{QStringLiteral("appVersion"), QStringLiteral("1.1 (9)")},
                {QStringLiteral("credentials"),
                 QJsonObject{{QStringLiteral("velocourEmail"), QStringLiteral("new@example.com")},
                             {QStringLiteral("velocourPassword"), QStringLiteral("pw")}}}}));
    // Attached before the import so that a notification posted too early would be counted too.
    QSignalSpy posted(&notifications, &NotificationCenter::posted);
    importFrom(home.filePath(QStringLiteral("b.json")));
    ASSERT_TRUE(model->confirmation());
    EXPECT_EQ(model->confirmation()->title, QStringLiteral("Import settings from b.json?"));
    // The backup turns this on, so false shows that nothing is applied while the question is open.
    EXPECT_FALSE(config.syncOnLaunch());

    // The import has finished when this call returns; the checks below need no wait.
    model->confirmation()->onConfirm();
    const QString text =
        QStringLiteral("Imported b.json, exported by version 1.1 (9), including logins.");
    EXPECT_TRUE(config.syncOnLaunch());
    EXPECT_EQ(config.velocourPassword(), QStringLiteral("pw"));
    EXPECT_EQ(model->status(), (Status{text, false}));
    EXPECT_EQ(replaced, 1);
    // The notification comes although the backup holds no beta setting, so a listener has to read
    // the value again for itself.
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted.first().first().toString(), QStringLiteral("VCBetaUpdatesChanged"));
    EXPECT_EQ(logStore.entries().first().summary, QStringLiteral("Settings Imported"));
    EXPECT_EQ(logStore.entries().first().output, text);

    // Lines may still be pending, so they are flushed before the log is read back.
    debugLog.flush();
    const QString log = debugLog.combinedLog();
    EXPECT_TRUE(log.contains(text));
    EXPECT_TRUE(log.contains(QStringLiteral("\"velocourEmail\": \"n***w@example.com\"")));
    EXPECT_FALSE(log.contains(QStringLiteral("new@example.com")));
}

struct ImportCase
{
    const char *name;
    // Raw bytes, so that a case can also hold something other than a backup.
    QByteArray bytes;
    Status status;
};

class ImportOutcome : public DataSection, public ::testing::WithParamInterface<ImportCase>
{};

TEST_P(ImportOutcome, TheStatusLineTellsWhatHappened)
{
    // With the warning skipped the import runs straight through, and the status is final when
    // importFrom() returns.
    confirmations.setSkipped(Kind::importSettings, true);
    writeFile(QStringLiteral("Backup.json"), GetParam().bytes);
    importFrom(home.filePath(QStringLiteral("Backup.json")));
    EXPECT_FALSE(model->confirmation());
    EXPECT_EQ(model->status(), GetParam().status);
    // A refused file must not report replaced settings. An import that ends with a remark is still
    // an import and counts once.
    EXPECT_EQ(replaced, GetParam().status.isError ? 0 : 1);
}

// A free function, because the parameter list is built outside a fixture object. Unlike backup()
// it writes no formatVersion, which the case without a version needs.
QByteArray backupBytes(const QJsonObject &extra)
{
    QJsonObject object{{QStringLiteral("format"), QStringLiteral("OndrelSettings")},
                       {QStringLiteral("config"), QJsonObject()}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        object.insert(it.key(), it.value());
    return QJsonDocument(object).toJson();
}

// Only the first case is an error. The masked login, m***@x, isn't taken as a login, so its text
// lacks "including logins". The password with a NUL costs the login but not the other settings,
// and format 2 is imported with a remark.
INSTANTIATE_TEST_SUITE_P(
    Files, ImportOutcome,
    ::testing::Values(
        ImportCase{"NotABackup",
                   "{\"format\": \"Other\"}",
                   {QStringLiteral("This file isn't an Ondrel settings backup."), true}},
        ImportCase{
            "NoVersionNoLogin", backupBytes({}), {QStringLiteral("Imported Backup.json."), false}},
        ImportCase{
            "MaskedLogin",
            backupBytes({{QStringLiteral("credentials"),
                          QJsonObject{
                              {QStringLiteral("velocourEmail"), QStringLiteral("m***@x")},
                              {QStringLiteral("velocourPassword"), QStringLiteral("set")}}}}),
            {QStringLiteral("Imported Backup.json."), false}},
        ImportCase{
            "LoginTheSecretStoreCannotKeep",
            backupBytes(
                {{QStringLiteral("credentials"),
                  QJsonObject{
                      {QStringLiteral("velocourEmail"), QStringLiteral("a@example.com")},
                      {QStringLiteral("velocourPassword"),
                       QString(QStringLiteral("p") + QChar(u'\0') + QStringLiteral("w"))}}}}),
            {QStringLiteral("Imported Backup.json. The login was not imported: it holds a NUL "
                            "character, which the secret store cannot keep."),
             false}},
        ImportCase{"NewerFormat",
                   backupBytes({{QStringLiteral("formatVersion"), 2}}),
                   {QStringLiteral("Imported Backup.json. It came from a newer version, so some "
                                   "settings may not apply."),
                    false}}),
    [](const ::testing::TestParamInfo<ImportCase> &param) { return param.param.name; });

TEST_F(DataSection, UnreadableOrHugeFilesAreRefusedBeforeAnyQuestion)
{
    importFrom(home.filePath(QStringLiteral("missing.json")));
    EXPECT_EQ(model->status(), (Status{QStringLiteral("Couldn't read missing.json."), true}));
    QFile huge(home.filePath(QStringLiteral("huge.json")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // Growing the file to one byte over the limit avoids having to write that much data.
    ASSERT_TRUE(huge.resize(SettingsTransferService::maxBackupBytes + 1));
    huge.close();
    importFrom(home.filePath(QStringLiteral("huge.json")));
    EXPECT_EQ(model->status(), (Status{QStringLiteral("Couldn't read huge.json."), true}));
    // The import warning isn't skipped here, so the missing question shows that both files were
    // turned away before it.
    EXPECT_FALSE(model->confirmation());
}

TEST_F(DataSection, ClearLogsAsksThenEmptiesTheLog)
{
    debugLog.log(DebugLogService::Level::info, QStringLiteral("test"), QStringLiteral("line"));
    // The size is measured on request, so a line logged since the last refresh doesn't show until
    // this call.
    model->refreshLogSize();
    EXPECT_GT(model->logSize(), 0);
    model->confirmClearLogs();
    ASSERT_TRUE(model->confirmation());
    EXPECT_EQ(model->confirmation()->kind, Kind::clearDiagnosticLogs);
    model->confirmation()->onConfirm();
    // No refresh is called here: clearing brings the size up to date by itself.
    EXPECT_EQ(model->logSize(), 0);
    EXPECT_EQ(model->status(), (Status{QStringLiteral("Diagnostic logs cleared."), false}));
    // The expected text is made with the same locale, so the test holds in whatever language the
    // machine uses.
    EXPECT_EQ(model->logSizeText(), QLocale().formattedDataSize(0, 0, QLocale::DataSizeSIFormat));
}

TEST_F(DataSection, RevealSelectsTheNewestLogOrTheFolder)
{
    // Nothing has been logged yet, so the folder itself is revealed. It must exist by then, which
    // the check below makes sure of.
    model->revealLogs();
    EXPECT_EQ(reveal.revealed, QStringList{debugLog.directory()});
    EXPECT_TRUE(QFileInfo(debugLog.directory()).isDir());
    debugLog.log(DebugLogService::Level::info, QStringLiteral("test"), QStringLiteral("line"));
    model->revealLogs();
    // The last name in logFiles() counts as the newest log.
    EXPECT_EQ(reveal.revealed.last(), debugLog.logFiles().last());
}

TEST_F(DataSection, AskAgainResetsEverySkippedWarning)
{
    // With nothing skipped there is nothing to reset, so the action isn't offered.
    EXPECT_FALSE(model->canAskAgain());
    confirmations.setSkipped(Kind::clearReminders, true);
    EXPECT_TRUE(model->canAskAgain());
    model->askAgainForAllWarnings();
    EXPECT_FALSE(model->canAskAgain());
    EXPECT_EQ(model->status(), (Status{QStringLiteral("Every warning will ask again."), false}));
}

TEST_F(DataSection, RestoreKeepsTheLoginAndTurnsEveryWarningBackOn)
{
    signIn();
    config.setHomeClubId(1496);
    config.setDuprDoubles(QStringLiteral("3.5"));
    // Skipping the restore warning lets confirmRestore() act at once. The second skipped warning
    // shows that the reset reaches beyond the one in use.
    confirmations.setSkipped(Kind::restoreDefaults, true);
    confirmations.setSkipped(Kind::clearReminders, true);
    model->confirmRestore();
    EXPECT_FALSE(model->confirmation());
    // The login survives while the home club and the rating go back to unset.
    EXPECT_EQ(config.velocourEmail(), QStringLiteral("member@example.com"));
    EXPECT_EQ(config.homeClubId(), std::nullopt);
    EXPECT_TRUE(config.duprDoubles().isEmpty());
    // The restore warning is cleared along with the others, so the next restore asks again.
    EXPECT_TRUE(confirmations.skipped().isEmpty());
    EXPECT_EQ(logStore.entries().first().summary, QStringLiteral("Settings Restored to Defaults"));
    EXPECT_EQ(logStore.entries().first().output,
              QStringLiteral("All settings were reset to their defaults (logins kept)."));
    EXPECT_FALSE(logStore.entries().first().undoPayload);
    EXPECT_EQ(model->status(), (Status{QStringLiteral("Settings restored to defaults."), false}));
    EXPECT_EQ(replaced, 1);
}

struct PathCase
{
    const char *name;
    QString path;
    QString shown;
};

// Needs no fixture, because the function under test is static and gets the home folder as an
// argument.
class HomePath : public ::testing::TestWithParam<PathCase>
{};

TEST_P(HomePath, TheHomeFolderBecomesTildeOnlyAsTheLeadingComponent)
{
    EXPECT_EQ(GeneralDataViewModel::abbreviatedPath(GetParam().path, QStringLiteral("/home/m")),
              GetParam().shown);
}

// A match has to end at a path separator or at the end of the path. "/home/mo/logs" starts with
// the text "/home/m", but an "o" follows, so it stays as it is; the home folder itself becomes a
// bare tilde.
INSTANTIATE_TEST_SUITE_P(
    Paths, HomePath,
    ::testing::Values(PathCase{"Inside", QStringLiteral("/home/m/.local/state/Ondrel/logs"),
                               QStringLiteral("~/.local/state/Ondrel/logs")},
                      PathCase{"Home", QStringLiteral("/home/m"), QStringLiteral("~")},
                      PathCase{"SiblingWithTheSamePrefix", QStringLiteral("/home/mo/logs"),
                               QStringLiteral("/home/mo/logs")},
                      PathCase{"HomeInTheMiddle", QStringLiteral("/srv/home/m/logs"),
                               QStringLiteral("/srv/home/m/logs")}),
    [](const ::testing::TestParamInfo<PathCase> &param) { return param.param.name; });

class UpdatesSection : public ShellFixture
{
protected:
    // Declared above the model, which is built with it.
    NotificationCenter notifications;
    UpdatesSettingsModel model{defaults, notifications};
};

TEST_F(UpdatesSection, EachRealChangePostsOnceAndReadingPostsNothing)
{
    // Attached before the first read, so that a read that posted would be caught.
    QSignalSpy posted(&notifications, &NotificationCenter::posted);
    // With nothing stored, automatic installation is on and beta updates are off.
    EXPECT_TRUE(model.autoInstallUpdates());
    EXPECT_FALSE(model.betaUpdates());
    EXPECT_TRUE(posted.isEmpty());

    model.setBetaUpdates(true);
    // Repeats the value just set and must post nothing. The four calls therefore give three posts:
    // beta on, beta off, automatic installation off.
    model.setBetaUpdates(true);
    model.setBetaUpdates(false);
    model.setAutoInstallUpdates(false);
    ASSERT_EQ(posted.size(), 3);
    EXPECT_EQ(posted.at(0).first().toString(), QStringLiteral("VCBetaUpdatesChanged"));
    EXPECT_EQ(posted.at(1).first().toString(), QStringLiteral("VCBetaUpdatesChanged"));
    EXPECT_EQ(posted.at(2).first().toString(), QStringLiteral("VCAutoInstallUpdatesChanged"));
    EXPECT_EQ(defaults.boolean(QStringLiteral("betaUpdates")), false);
    EXPECT_FALSE(model.autoInstallUpdates());
}

} // namespace
