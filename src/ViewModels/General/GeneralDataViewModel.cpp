/*
 * Runs the backup, log and reset actions of the settings page and reports their results in one
 * status line. Export and import start as tasks that wait on a file dialog. Import, log clearing
 * and the reset to defaults go through ask(), which stores a request for the view or, if the
 * member skips that warning, runs it at once. Import and reset finish with settingsReplaced(),
 * once the stores have been written. A shared_ptr has to own the model, since the tasks and the
 * confirm callbacks reach it through shared_from_this() and weak_from_this().
 */
#include "ViewModels/General/GeneralDataViewModel.h"

#include "Platform/Clock.h"
#include "Platform/DebugLogService.h"
#include "Platform/FileRevealService.h"
#include "Platform/KeepingAlive.h"
#include "Platform/NotificationCenter.h"
#include "Platform/OwnedTasks.h"
#include "Platform/PrivateFolder.h"
#include "Platform/UserDefaults.h"
#include "Services/System/SettingsTransferService.h"
#include "SessionClassifier/LogSummary.h"
#include "Stores/BotConfigStore.h"
#include "Stores/ConfirmationPreferenceStore.h"
#include "Stores/LogEntry.h"
#include "Stores/LogStore.h"
#include "ViewModels/General/FileDialogService.h"
#include "ViewModels/UpdaterViewModel.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

using Kind = ConfirmationPreferenceStore::Kind;

GeneralDataViewModel::GeneralDataViewModel(Services services)
    : m_services(std::move(services))
{}

void GeneralDataViewModel::setOnSettingsReplaced(std::function<void()> callback)
{
    // Holds one listener: a later call replaces the earlier one, and an empty function turns the
    // notice off.
    m_onSettingsReplaced = std::move(callback);
}

void GeneralDataViewModel::dismissConfirmation()
{
    // Without a pending request there is no signal, so a second dismissal is silent. The confirm
    // callbacks leave the request in place, so it stays set until this is called or another
    // request replaces it.
    if (!m_confirmation)
        return;
    m_confirmation.reset();
    Q_EMIT confirmationChanged();
}

QCoro::Task<> GeneralDataViewModel::exportSettings()
{
    // One reading of the clock serves both the suggested name and the export, so the two agree
    // even if the dialog stays open past midnight.
    const QDateTime now = m_services.clock.now();
    const QString suggestedName = SettingsTransferService::suggestedFileName(now);
    const std::optional<FileDialogService::ExportChoice> choice =
        co_await m_services.fileDialogs.chooseExportFile(suggestedName);
    // Cancelling leaves the previous status message as it was.
    if (!choice || choice->path.isEmpty())
        co_return;
    const auto credentials = choice->includeLogin ? SettingsTransferService::Credentials::included
                                                  : SettingsTransferService::Credentials::omitted;
    // The returned text is the reason for a failure; no text means the file was written. A failure
    // shows in the status line but adds no log entry.
    if (const std::optional<QString> failure = SettingsTransferService::exportSettings(
            choice->path, m_services.config, m_services.defaults, credentials, now)) {
        setStatus({QStringLiteral("Couldn't export settings: ") + *failure, true});
        co_return;
    }
    // Messages carry the file name without its folder: "/home/me/a.json" gives "Saved to a.json
    // (without logins)."
    const QString fileName = QFileInfo(choice->path).fileName();
    addEntry(LogSummary::settingsExported,
             QStringLiteral("Saved to ") + fileName +
                 (choice->includeLogin ? QStringLiteral(" (with logins)")
                                       : QStringLiteral(" (without logins)")) +
                 QLatin1Char('.'));
    setStatus({QStringLiteral("Settings exported to ") + fileName + QLatin1Char('.'), false});
}

QCoro::Task<> GeneralDataViewModel::chooseImportFile()
{
    const std::optional<QString> path = co_await m_services.fileDialogs.chooseImportFile();
    if (!path || path->isEmpty())
        co_return;
    const QString fileName = QFileInfo(*path).fileName();
    // The file is read before the question is asked, and the confirm callback carries these bytes.
    // What gets imported is the file as it was when chosen, even if it changes while the question
    // is open.
    const std::optional<QByteArray> bytes = SettingsTransferService::readBackup(*path);
    if (!bytes) {
        setStatus({QStringLiteral("Couldn't read ") + fileName + QLatin1Char('.'), true});
        co_return;
    }
    const std::weak_ptr<GeneralDataViewModel> weak = weak_from_this();
    const QByteArray data = *bytes;
    ask(ConfirmationRequest{
        .kind = Kind::importSettings,
        .title = QStringLiteral("Import settings from ") + fileName + QLatin1Char('?'),
        .message = QStringLiteral(
            "Your current settings are replaced by the file's. Settings the file doesn't have "
            "(from an older version) go back to their defaults. Logins in the file replace your "
            "current ones."),
        .confirmTitle = QStringLiteral("Import"),
        .isDestructive = true,
        .onConfirm =
            [weak, data, fileName] {
                // The request is stored in this model's own m_confirmation, so capturing a
                // shared_ptr would make the model own itself and never be freed. With a weak one,
                // confirming after the model is gone does nothing.
                if (const auto self = weak.lock())
                    self->importSettings(data, fileName);
            },
    });
}

void GeneralDataViewModel::importSettings(const QByteArray &bytes, const QString &fileName)
{
    SettingsTransferService::ImportResult result;
    try {
        result =
            SettingsTransferService::importSettings(bytes, m_services.config, m_services.defaults);
    } catch (const SettingsTransferService::ImportError &) {
        // Returning here skips the reload, the notification, the log entry and the
        // settingsReplaced() notice.
        setStatus({SettingsTransferService::ImportError::description(), true});
        return;
    }
    // The import is handed the config and the defaults but not this store, so the store reads its
    // state again here, before the listener runs.
    m_services.confirmations.reload();
    m_services.notifications.post(UpdaterViewModel::betaUpdatesChanged);
    // One text serves the log entry, the debug log and the status. With version 2.0 and a login it
    // reads "Imported a.json, exported by version 2.0, including logins."; a refused login or a
    // newer format adds a sentence.
    QString text = QStringLiteral("Imported ") + fileName;
    if (result.appVersion)
        text += QStringLiteral(", exported by version ") + *result.appVersion;
    text += result.loginImported ? QStringLiteral(", including logins.") : QStringLiteral(".");
    if (result.loginRefusal)
        text += QStringLiteral(" The login was not imported: ") + *result.loginRefusal +
                QLatin1Char('.');
    if (result.isNewerFormat)
        text += QStringLiteral(" It came from a newer version, so some settings may not apply.");
    addEntry(LogSummary::settingsImported, text);
    // The snapshot is taken after the import, so the debug log records the settings now in force.
    m_services.debugLog.log(DebugLogService::Level::info, QStringLiteral("settings"),
                            text + QLatin1Char('\n') +
                                SettingsTransferService::snapshot(m_services.config,
                                                                  m_services.defaults,
                                                                  m_services.clock.now()));
    setStatus({text, false});
    settingsReplaced();
}

void GeneralDataViewModel::startExport()
{
    // The coroutine uses m_services again after the dialog closes, so it needs the model alive
    // until then; awaiting exportSettings() directly puts that duty on the caller.
    m_services.tasks.start(keepingAlive(shared_from_this(), exportSettings()),
                           QStringLiteral("Settings export"));
}

void GeneralDataViewModel::startImport()
{
    m_services.tasks.start(keepingAlive(shared_from_this(), chooseImportFile()),
                           QStringLiteral("Settings import"));
}

void GeneralDataViewModel::refreshLogSize()
{
    const qint64 size = m_services.debugLog.totalSize();
    // The size starts at 0, so a first refresh over an empty log sends no signal.
    if (size == m_logSize)
        return;
    m_logSize = size;
    Q_EMIT logSizeChanged();
}

void GeneralDataViewModel::confirmClearLogs()
{
    const std::weak_ptr<GeneralDataViewModel> weak = weak_from_this();
    ask(ConfirmationRequest{
        .kind = Kind::clearDiagnosticLogs,
        .title = QStringLiteral("Clear diagnostic logs?"),
        .message = QStringLiteral(
            "Deletes the detailed log of recent syncs and bookings. A bug report sent afterwards "
            "can't show what happened before now. Your Logs tab isn't affected."),
        .confirmTitle = QStringLiteral("Clear Logs"),
        .isDestructive = true,
        .onConfirm =
            [weak] {
                if (const auto self = weak.lock())
                    self->clearLogs();
            },
    });
}

void GeneralDataViewModel::clearLogs()
{
    m_services.debugLog.clear();
    refreshLogSize();
    setStatus({QStringLiteral("Diagnostic logs cleared."), false});
}

QString GeneralDataViewModel::revealTarget() const
{
    // Flushing comes first so that the file shown holds the latest lines. The folder is made
    // before the files are listed, as it is the fallback when there are none.
    m_services.debugLog.flush();
    const QString folder = m_services.debugLog.directory();
    PrivateFolder::make(folder);
    const QStringList files = m_services.debugLog.logFiles();
    return files.isEmpty() ? folder : files.last();
}

void GeneralDataViewModel::revealLogs()
{
    m_services.fileReveal.reveal(revealTarget());
}

bool GeneralDataViewModel::canAskAgain() const
{
    return !m_services.confirmations.skipped().isEmpty();
}

void GeneralDataViewModel::askAgainForAllWarnings()
{
    m_services.confirmations.resetAll();
    setStatus({QStringLiteral("Every warning will ask again."), false});
}

void GeneralDataViewModel::confirmRestore()
{
    const std::weak_ptr<GeneralDataViewModel> weak = weak_from_this();
    ask(ConfirmationRequest{
        .kind = Kind::restoreDefaults,
        .title = QStringLiteral("Restore to Defaults?"),
        .message = QStringLiteral(
            "All settings will be reset to their default values and every warning will ask "
            "again. Your Velocour login is kept. Export your settings first if you might want "
            "them back."),
        .confirmTitle = QStringLiteral("Restore to Defaults"),
        .isDestructive = true,
        .onConfirm =
            [weak] {
                if (const auto self = weak.lock())
                    self->restoreDefaults();
            },
    });
}

void GeneralDataViewModel::restoreDefaults()
{
    m_services.config.resetToDefaults();
    m_services.confirmations.resetAll();
    addEntry(LogSummary::settingsRestored,
             QStringLiteral("All settings were reset to their defaults (logins kept)."));
    setStatus({QStringLiteral("Settings restored to defaults."), false});
    // Called after both resets, so the listener reads the new values.
    settingsReplaced();
}

QString GeneralDataViewModel::folderPathText() const
{
    return abbreviatedPath(m_services.debugLog.directory(), m_services.homePath);
}

QString GeneralDataViewModel::logSizeText() const
{
    // Units are powers of 1000 and no decimals are shown: 1,400,000 bytes reads as "1 MB" in an
    // English locale.
    return QLocale().formattedDataSize(m_logSize, 0, QLocale::DataSizeSIFormat);
}

QString GeneralDataViewModel::abbreviatedPath(const QString &path, const QString &homePath)
{
    // Cleaning drops a trailing slash, so "/home/me/" and "/home/me" give the same result.
    const QString home = QDir::cleanPath(homePath);
    // An empty home would match the leading slash of any absolute path and turn "/var/log" into
    // "~/var/log".
    if (home.isEmpty() || home == QStringLiteral("/"))
        return path;
    if (path == home)
        return QStringLiteral("~");
    // The added slash keeps sibling folders apart: with home "/home/me", "/home/me/logs" becomes
    // "~/logs" but "/home/media" stays whole.
    if (path.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + path.mid(home.size());
    return path;
}

void GeneralDataViewModel::setStatus(Status status)
{
    m_status = std::move(status);
    // Sent even when the text is unchanged, so a repeated action reports again.
    Q_EMIT statusChanged();
}

void GeneralDataViewModel::ask(ConfirmationRequest request)
{
    // A skipped warning counts as confirmed: the action runs before ask() returns, and neither
    // m_confirmation nor its signal is touched.
    if (m_services.confirmations.isSkipped(request.kind)) {
        request.onConfirm();
        return;
    }
    m_confirmation = std::move(request);
    Q_EMIT confirmationChanged();
}

void GeneralDataViewModel::addEntry(const QString &summary, const QString &output)
{
    // The closing true marks a success; this class adds entries for finished actions and leaves
    // failures to the status line.
    m_services.logStore.add(
        LogEntry::make(m_services.clock.now(), LogCategory::settings, summary, output, true));
}

void GeneralDataViewModel::settingsReplaced()
{
    if (m_onSettingsReplaced)
        m_onSettingsReplaced();
}
