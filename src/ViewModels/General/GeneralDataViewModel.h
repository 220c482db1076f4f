#pragma once

#include "ViewModels/ConfirmationRequest.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class BotConfigStore;
class Clock;
class ConfirmationPreferenceStore;
class DebugLogService;
class FileDialogService;
class FileRevealService;
class LogStore;
class NotificationCenter;
class OwnedTasks;
class UserDefaults;

// The Data section: settings backup and restore, the diagnostic log, the skipped warnings and
// the restore of defaults, with the section's one status line. Export and import hold this model
// while their dialog is open, so a page closing meanwhile leaves nothing half done.
class GeneralDataViewModel : public QObject,
                             public std::enable_shared_from_this<GeneralDataViewModel>
{
    Q_OBJECT
public:
    struct Status
    {
        QString text;
        bool isError = false;

        bool operator==(const Status &) const = default;
    };

    struct Services
    {
        BotConfigStore &config;
        UserDefaults &defaults;
        ConfirmationPreferenceStore &confirmations;
        DebugLogService &debugLog;
        LogStore &logStore;
        NotificationCenter &notifications;
        FileDialogService &fileDialogs;
        FileRevealService &fileReveal;
        const Clock &clock;
        // Owns the started exports and imports; outlives every page that starts one.
        OwnedTasks &tasks;
        QString homePath;
    };

    explicit GeneralDataViewModel(Services services);

    void setOnSettingsReplaced(std::function<void()> callback);

    const std::optional<Status> &status() const { return m_status; }
    qint64 logSize() const { return m_logSize; }
    const std::optional<ConfirmationRequest> &confirmation() const { return m_confirmation; }
    void dismissConfirmation();

    QCoro::Task<> exportSettings();
    QCoro::Task<> chooseImportFile();
    void importSettings(const QByteArray &bytes, const QString &fileName);
    void startExport();
    void startImport();

    void refreshLogSize();
    void confirmClearLogs();
    void revealLogs();
    // The file the folder button selects: the newest day's log, else the folder.
    QString revealTarget() const;
    void askAgainForAllWarnings();
    bool canAskAgain() const;
    void confirmRestore();

    QString folderPathText() const;
    QString logSizeText() const;
    // "~" for the home folder only where it is the path's leading component.
    static QString abbreviatedPath(const QString &path, const QString &homePath);

Q_SIGNALS:
    void statusChanged();
    void logSizeChanged();
    void confirmationChanged();

private:
    void setStatus(Status status);
    void ask(ConfirmationRequest request);
    void addEntry(const QString &summary, const QString &output);
    void clearLogs();
    void restoreDefaults();
    void settingsReplaced();

    Services m_services;
    std::function<void()> m_onSettingsReplaced;
    std::optional<Status> m_status;
    qint64 m_logSize = 0;
    std::optional<ConfirmationRequest> m_confirmation;
};
