/*
 * Declares one section of a settings form, with its widgets held as plain pointers and exposed
 * through const getters. The actual data work belongs to a view model that the section shares with
 * whoever else holds it. The private methods fall into two groups: the build methods, which take
 * the parts one by one, and the refresh methods, which bring single labels or buttons up to date.
 */
#pragma once

#include "Views/Settings/FormSection.h"

#include <QPointer>

#include <memory>

class AppStore;
class ConfirmationPreferenceStore;
class ConfirmationSheetView;
class GeneralDataViewModel;
class QLabel;
class QPushButton;
class QToolButton;
class UserDefaults;

// The Data section: settings backup, the diagnostic log, the skipped warnings, the restore of
// defaults, and the one status line of what the last of them did.
class GeneralDataSectionView : public FormSection
{
    Q_OBJECT
public:
    // Inline, so all files that include this header share one object. It is a QString built during
    // static initialisation, so another file's static initialiser must not rely on it being ready.
    static inline const QString backupInfo = QStringLiteral(
        "Export saves all your settings to a file you keep, so you can restore them after "
        "reinstalling the app or on another computer. Your login is otherwise only stored on this "
        "computer (in your keyring), only used to sign you in to Velocour, and never included in "
        "bug reports or diagnostic logs.");
    static inline const QString logsInfo = QStringLiteral(
        "A detailed record of syncs, bookings and Velocour requests, used when you report a bug. "
        "Normal entries are kept 3 days, warnings and errors 7 days, up to 5 MB in total. Logins, "
        "passwords and tokens are never written to it.");

    // Reads the log size once, now.
    GeneralDataSectionView(AppStore &appState, std::shared_ptr<GeneralDataViewModel> viewModel,
                           ConfirmationPreferenceStore &confirmations, UserDefaults &defaults,
                           QWidget *parent = nullptr);
    ~GeneralDataSectionView() override;

    QPushButton *exportButton() const { return m_export; }
    QPushButton *importButton() const { return m_import; }
    QPushButton *clearLogsButton() const { return m_clearLogs; }
    QLabel *folderPath() const { return m_folderPath; }
    QToolButton *revealButton() const { return m_reveal; }
    QLabel *logSize() const { return m_logSize; }
    QPushButton *askAgainButton() const { return m_askAgain; }
    QPushButton *restoreButton() const { return m_restore; }
    QLabel *status() const { return m_status; }
    // The confirmation sheet while it is open.
    ConfirmationSheetView *sheet() const { return m_sheet; }

protected:
    // Sees only the events of objects this section was installed on as a filter; returning true
    // would keep the event from its target.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildBackupRow(AppStore &appState);
    void buildLogsBlock(AppStore &appState);
    void buildWarningsRow(AppStore &appState);
    void buildRestoreRow(AppStore &appState);
    void buildStatus();
    QPushButton *button(const QString &title, QWidget *parent);
    void refreshStatus();
    void refreshLogSize();
    void refreshAskAgain();
    void refreshFolderPath();
    void presentConfirmation();

    // Shared because an export or import keeps the model alive until its dialog closes, which can
    // be after this section is gone.
    std::shared_ptr<GeneralDataViewModel> m_viewModel;
    // Both stores are borrowed and must outlive the section.
    ConfirmationPreferenceStore &m_confirmations;
    UserDefaults &m_defaults;
    QPushButton *m_export = nullptr;
    QPushButton *m_import = nullptr;
    QPushButton *m_clearLogs = nullptr;
    QLabel *m_folderPath = nullptr;
    QToolButton *m_reveal = nullptr;
    QLabel *m_logSize = nullptr;
    QPushButton *m_askAgain = nullptr;
    QPushButton *m_restore = nullptr;
    QLabel *m_status = nullptr;
    // Clears itself when the sheet is destroyed, so sheet() then gives null instead of a dangling
    // pointer.
    QPointer<ConfirmationSheetView> m_sheet;
};
