/*
 * Drives the Data section of the General page: exporting and importing settings, clearing logs,
 * showing the log folder, asking for warnings again and restoring defaults. Clicks go to the
 * section, its view model opens Qt file dialogs or confirmation sheets, and the outcome appears in
 * the status line, in files under a temporary home or in the stores. A file dialog stays open as a
 * running task after the click returns, so a test finds it among the top-level windows, answers it
 * and waits for the tasks to end. The last part captures the section and its sheets at several
 * text sizes.
 */
#include "Platform/FileRevealService.h"
#include "Platform/NotificationCenter.h"
#include "Screenshot.h"
#include "Stores/ConfirmationPreferenceStore.h"
#include "ViewModels/General/GeneralDataViewModel.h"
#include "ViewModels/Shell/ShellFixture.h"
#include "Views/Palette.h"
#include "Views/Settings/Components/ConfirmationSheetView.h"
#include "Views/Settings/General/DesktopFileDialogService.h"
#include "Views/Settings/General/GeneralDataSectionView.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// A section at the width of the page, as tall as its rows need.
QSize fitted(QWidget &section)
{
    constexpr int width = 560;
    // A layout with wrapped text knows its height only for a given width. The larger of that and
    // the size hint is used, so a height of 300 with a hint of 280 gives 560 by 300.
    const int height =
        section.hasHeightForWidth() ? section.heightForWidth(width) : section.sizeHint().height();
    return {width, std::max(height, section.sizeHint().height())};
}

std::string textSizeName(const ::testing::TestParamInfo<int> &param)
{
    // A minus sign isn't allowed in a test name: -2 becomes Smaller2, 0 becomes Offset0.
    return param.param < 0 ? "Smaller" + std::to_string(-param.param)
                           : "Offset" + std::to_string(param.param);
}

using Kind = ConfirmationPreferenceStore::Kind;

// Records the paths instead of opening a file manager, so a test can check what would have been
// shown.
class RecordingReveal : public FileRevealService
{
public:
    void reveal(const QString &path) override { revealed.append(path); }
    QStringList revealed;
};

// The Data section over the member's settings in a temporary home, with Qt's own file dialogs.
class DataSection : public ShellFixture
{
protected:
    void SetUp() override
    {
        // Counts how often the model reports that the settings were replaced, which tells a
        // restore that took effect from an import that failed or was cancelled.
        model->setOnSettingsReplaced([this] { ++replaced; });
        section = std::make_unique<GeneralDataSectionView>(appState, model, confirmations, defaults,
                                                           &host);
        host.resize(560, 320);
        section->resize(560, 320);
        host.show();
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        // A dialog left open by a failed test would keep its task running and the wait below would
        // time out.
        for (QFileDialog *dialog : openDialogs())
            dialog->reject();
        ASSERT_TRUE(QTest::qWaitFor([this] { return tasks.running() == 0; }));
    }

    static QList<QFileDialog *> openDialogs()
    {
        QList<QFileDialog *> open;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            // Hidden dialogs are skipped, since one that has been answered may not be deleted yet.
            if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible())
                open.append(dialog);
        }
        return open;
    }

    static QFileDialog *waitForDialog()
    {
        QFileDialog *found = nullptr;
        // Fatal assertions need a void function, so a timeout is reported here as a plain failure
        // and the caller gets null.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const QList<QFileDialog *> open = openDialogs();
            found = open.isEmpty() ? nullptr : open.first();
            return found != nullptr;
        }));
        return found;
    }

    void finishDialogs()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return tasks.running() == 0; }));
    }

    // Clicks Export…, chooses the file in the dialog and confirms it.
    void exportTo(const QString &name, bool includeLogin)
    {
        section->exportButton()->click();
        QFileDialog *dialog = waitForDialog();
        ASSERT_NE(dialog, nullptr);
        auto *box = dialog->findChild<QCheckBox *>();
        ASSERT_NE(box, nullptr);
        if (includeLogin)
            box->click();
        dialog->selectFile(home.filePath(name));
        // accept is protected in QFileDialog but public in QDialog; the call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog *>(dialog)->accept();
        finishDialogs();
    }

    ConfirmationSheetView *waitForSheet()
    {
        EXPECT_TRUE(QTest::qWaitFor([this] { return section->sheet() != nullptr; }));
        return section->sheet();
    }

    void writeFile(const QString &name, const QByteArray &bytes)
    {
        // The file is closed and its bytes flushed when it goes out of scope, so it is complete
        // once the helper returns.
        QFile file(home.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    void writeLogLines()
    {
        debugLog.log(DebugLogService::Level::info, QStringLiteral("sync"),
                     QStringLiteral("a line for the size"));
        // Flushed so that the log file is on disk before a test asks for its size or reveals it.
        debugLog.flush();
    }

    QWidget host;
    ConfirmationPreferenceStore confirmations{defaults};
    NotificationCenter notifications;
    DesktopFileDialogService dialogs{&host};
    RecordingReveal reveal;
    int replaced = 0;
    std::shared_ptr<GeneralDataViewModel> makeModel()
    {
        // Tests also call this to get a second model over the same stores, as when the page is
        // opened again.
        return std::make_shared<GeneralDataViewModel>(GeneralDataViewModel::Services{
            config, defaults, confirmations, debugLog, logStore, notifications, dialogs, reveal,
            clock, tasks, home.path()});
    }

    // Built by a member initialiser, so everything makeModel passes on must be declared above this
    // line.
    std::shared_ptr<GeneralDataViewModel> model = makeModel();
    // Declared after host, its parent, so it is destroyed first and detaches itself; the other way
    // round, host would delete it and the pointer would delete it again.
    std::unique_ptr<GeneralDataSectionView> section;
};

TEST_F(DataSection, TheExportDialogCarriesTheLoginBoxAndItsWarning)
{
    section->exportButton()->click();
    QFileDialog *dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Export Settings"));
    // The login box and its warning are widgets inside the dialog, which a native dialog couldn't
    // hold.
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("JSON (*.json)")});
    auto *box = dialog->findChild<QCheckBox *>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), DesktopFileDialogService::includeLoginTitle);
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(box->isVisible());
    const QLabel *warning = nullptr;
    for (const QLabel *label : dialog->findChildren<QLabel *>()) {
        if (label->text() == DesktopFileDialogService::includeLoginWarning)
            warning = label;
    }
    ASSERT_NE(warning, nullptr);
    // Whole, with no line cut at its top or bottom, in the dialog as it opens.
    QCoreApplication::processEvents();
    const QRect room = warning->contentsRect();
    // The text is wrapped at the label's present width in a rectangle far taller than it should
    // need, so the result is its full height; a label lower than this would cut lines off.
    const QRect needed = warning->fontMetrics().boundingRect(QRect(0, 0, room.width(), 10'000),
                                                             Qt::TextWordWrap, warning->text());
    EXPECT_GE(room.height(), needed.height()) << room.width() << " px wide";
    EXPECT_LE(needed.width(), room.width());
    dialog->reject();
    finishDialogs();
}

TEST_F(DataSection, TheLoginBoxReachesTheFile)
{
    signIn();
    exportTo(QStringLiteral("with.json"), true);
    QFile with(home.filePath(QStringLiteral("with.json")));
    ASSERT_TRUE(with.open(QIODevice::ReadOnly));
    const QJsonObject withLogin = QJsonDocument::fromJson(with.readAll()).object();
    EXPECT_EQ(withLogin.value(QStringLiteral("credentials"))
                  .toObject()
                  .value(QStringLiteral("velocourPassword")),
              QStringLiteral("secret"));
    EXPECT_EQ(section->status()->text(), QStringLiteral("Settings exported to with.json."));
    EXPECT_EQ(section->status()->palette().color(QPalette::WindowText),
              Palette::secondaryText(*section->status()));

    // The second export opens a dialog whose box is unticked again, so the first choice must not
    // carry over.
    exportTo(QStringLiteral("without.json"), false);
    QFile without(home.filePath(QStringLiteral("without.json")));
    ASSERT_TRUE(without.open(QIODevice::ReadOnly));
    EXPECT_FALSE(QJsonDocument::fromJson(without.readAll())
                     .object()
                     .contains(QStringLiteral("credentials")));
}

TEST_F(DataSection, CancelledDialogsChangeNothing)
{
    // Asking again leaves a text in the status line, so a cancelled dialog that wiped or replaced
    // it would be noticed.
    confirmations.setSkipped(Kind::importSettings, true);
    section->askAgainButton()->click();
    const QString before = section->status()->text();
    const QString configPath = home.filePath(QStringLiteral("config.json"));
    const bool hadConfig = QFile::exists(configPath);

    section->exportButton()->click();
    waitForDialog()->reject();
    finishDialogs();
    section->importButton()->click();
    waitForDialog()->reject();
    finishDialogs();

    EXPECT_EQ(section->status()->text(), before);
    EXPECT_EQ(section->sheet(), nullptr);
    EXPECT_TRUE(logStore.entries().isEmpty());
    EXPECT_EQ(QFile::exists(configPath), hadConfig);
    EXPECT_EQ(replaced, 0);
}

TEST_F(DataSection, AnImportAsksThenShowsAnErrorInRedAsPlainText)
{
    // The file name carries markup because it appears in the sheet's title and has to stay plain
    // text there.
    const QString name = QStringLiteral("<b>not<i> a backup.json");
    // Valid JSON that isn't a settings backup: the sheet still asks first, and the error comes
    // only after confirming.
    writeFile(name, "{\"hello\": 1}");
    section->importButton()->click();
    QFileDialog *dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Import Settings"));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    dialog->selectFile(home.filePath(name));
    static_cast<QDialog *>(dialog)->accept();
    finishDialogs();

    ConfirmationSheetView *sheet = waitForSheet();
    ASSERT_NE(sheet, nullptr);
    bool titled = false;
    for (const QLabel *label : sheet->findChildren<QLabel *>()) {
        titled = titled ||
                 label->text() == QStringLiteral("Import settings from ") + name + QLatin1Char('?');
        if (label->text().contains(name)) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }
    EXPECT_TRUE(titled);
    sheet->confirmButton()->click();
    EXPECT_EQ(section->status()->text(),
              QStringLiteral("This file isn't an Ondrel settings backup."));
    EXPECT_EQ(section->status()->palette().color(QPalette::WindowText),
              Palette::color(Palette::NamedColor::red));
    EXPECT_EQ(section->status()->textFormat(), Qt::PlainText);
    EXPECT_EQ(replaced, 0);
}

TEST_F(DataSection, ClearLogsFollowsTheSizeAndAsksFirst)
{
    EXPECT_FALSE(section->clearLogsButton()->isEnabled());
    EXPECT_EQ(section->logSize()->text(),
              QLocale().formattedDataSize(0, 0, QLocale::DataSizeSIFormat));
    writeLogLines();
    // A new model and section are made after the log line is on disk, so their size and button
    // start from the files as they are now.
    const auto reopened = makeModel();
    GeneralDataSectionView shown(appState, reopened, confirmations, defaults);
    ASSERT_TRUE(shown.clearLogsButton()->isEnabled());
    EXPECT_GT(reopened->logSize(), 0);
    EXPECT_EQ(shown.logSize()->text(), reopened->logSizeText());

    shown.clearLogsButton()->click();
    ConfirmationSheetView *sheet = shown.sheet();
    ASSERT_NE(sheet, nullptr);
    sheet->cancelButton()->click();
    EXPECT_TRUE(shown.clearLogsButton()->isEnabled());
    EXPECT_FALSE(shown.status()->isVisible());

    shown.clearLogsButton()->click();
    ASSERT_NE(shown.sheet(), nullptr);
    shown.sheet()->confirmButton()->click();
    EXPECT_EQ(shown.status()->text(), QStringLiteral("Diagnostic logs cleared."));
    EXPECT_FALSE(shown.clearLogsButton()->isEnabled());
    EXPECT_EQ(shown.logSize()->text(),
              QLocale().formattedDataSize(0, 0, QLocale::DataSizeSIFormat));
}

TEST_F(DataSection, TheFolderShowsWithATildeAndTheButtonRevealsTheNewestLog)
{
    EXPECT_EQ(section->folderPath()->toolTip(),
              GeneralDataViewModel::abbreviatedPath(debugLog.directory(), home.path()));
    EXPECT_TRUE(section->folderPath()->toolTip().startsWith(QStringLiteral("~/")));
    // With no log file yet the folder itself is revealed; after a line is written, the newest file
    // is, which is the last in logFiles.
    section->revealButton()->click();
    writeLogLines();
    section->revealButton()->click();
    ASSERT_EQ(reveal.revealed.size(), 2);
    EXPECT_EQ(reveal.revealed[0], debugLog.directory());
    EXPECT_EQ(reveal.revealed[1], debugLog.logFiles().last());
    EXPECT_EQ(section->revealButton()->toolTip(), QStringLiteral("Show in file manager"));
}

TEST_F(DataSection, AskAgainIsOfferedWhileAWarningIsSkipped)
{
    EXPECT_FALSE(section->askAgainButton()->isEnabled());
    // Skipped through the store, not the section, so the button has to follow changes made
    // elsewhere.
    confirmations.setSkipped(Kind::clearDiagnosticLogs, true);
    ASSERT_TRUE(section->askAgainButton()->isEnabled());
    section->askAgainButton()->click();
    EXPECT_FALSE(section->askAgainButton()->isEnabled());
    EXPECT_EQ(section->status()->text(), QStringLiteral("Every warning will ask again."));
}

TEST_F(DataSection, RestoreAsksThenKeepsTheLoginAndReplacesThePageValues)
{
    signIn();
    // Set away from its default so that the restore has something visible to undo; the login must
    // survive it.
    config.setSyncOnLaunch(true);
    section->restoreButton()->click();
    ConfirmationSheetView *sheet = section->sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->confirmButton()->text(), QStringLiteral("Restore to Defaults"));
    sheet->confirmButton()->click();
    EXPECT_FALSE(config.syncOnLaunch());
    EXPECT_EQ(config.velocourPassword(), QStringLiteral("secret"));
    EXPECT_EQ(section->status()->text(), QStringLiteral("Settings restored to defaults."));
    EXPECT_EQ(replaced, 1);
}

TEST_F(DataSection, ASkippedRestoreRunsWithoutASheet)
{
    // With the warning skipped, the click restores at once and there is nothing to wait for.
    confirmations.setSkipped(Kind::restoreDefaults, true);
    section->restoreButton()->click();
    EXPECT_EQ(section->sheet(), nullptr);
    EXPECT_EQ(replaced, 1);
}

// The section and its three sheets at the smallest, the usual and the largest text size.
class DataSectionRenders : public DataSection, public ::testing::WithParamInterface<int>
{};

TEST_P(DataSectionRenders, TheSectionAndItsSheets)
{
    const int offset = GetParam();
    defaults.setInteger(QStringLiteral("appFontSizeOffset"), offset);
    const QString suffix = QStringLiteral("-offset%1").arg(offset);
    writeLogLines();
    const auto reopened = makeModel();
    GeneralDataSectionView shown(appState, reopened, confirmations, defaults);
    // Called on the model because the button is disabled while no warning is skipped.
    reopened->askAgainForAllWarnings();
    Screenshot::capture(shown, fitted(shown), QStringLiteral("general-data") + suffix);

    // Each sheet is cancelled after its picture, so the logs and settings are unchanged for the
    // captures that follow. A failed assertion leaves only the lambda.
    const auto captureSheet = [&](const QString &state) {
        ConfirmationSheetView *sheet = shown.sheet();
        ASSERT_NE(sheet, nullptr);
        Screenshot::capture(*sheet, sheet->sizeHint(), QStringLiteral("general-") + state + suffix);
        sheet->cancelButton()->click();
    };
    shown.clearLogsButton()->click();
    captureSheet(QStringLiteral("clearlogssheet"));
    shown.restoreButton()->click();
    captureSheet(QStringLiteral("restoresheet"));

    const QString name = QStringLiteral("Ondrel Settings 2026-08-01.json");
    // An empty object is enough to open the import sheet but isn't a backup, so confirming it
    // later gives the error that the last capture shows.
    writeFile(name, "{}");
    shown.importButton()->click();
    QFileDialog *dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->selectFile(home.filePath(name));
    static_cast<QDialog *>(dialog)->accept();
    finishDialogs();
    ASSERT_NE(shown.sheet(), nullptr);
    // Not taken through captureSheet, which cancels; this sheet has to be confirmed to reach the
    // error state.
    Screenshot::capture(*shown.sheet(), shown.sheet()->sizeHint(),
                        QStringLiteral("general-importsheet") + suffix);
    shown.sheet()->confirmButton()->click();
    Screenshot::capture(shown, fitted(shown), QStringLiteral("general-data-error") + suffix);
}

INSTANTIATE_TEST_SUITE_P(TextSizes, DataSectionRenders, ::testing::Values(-2, 0, 8), textSizeName);

} // namespace
