/*
 * Declares a settings section that exposes its row widgets through plain getters and keeps them in
 * step with a page model, which it holds by reference and which must therefore outlive it. Two
 * private refresh methods cover launch at login and the sync on launch separately.
 */
#pragma once

#include "Views/Settings/FormSection.h"

class AppStore;
class BackgroundSyncRowView;
class GeneralSettingsPageModel;
class NumberStepperView;
class QLabel;
class UserDefaults;
class WholeRowToggleStyle;

// The Startup section: launch at login, the sync on launch with its hourly cap, and the
// background sync with its interval.
class StartupSettingsSectionView : public FormSection
{
    Q_OBJECT
public:
    // Static inline, so the text is defined here once for the whole program and is reachable
    // without an instance.
    static inline const QString maxSyncsInfo = QStringLiteral(
        "Sync on launch is skipped once this many syncs of any kind (Sync Now, background, "
        "launch) ran in the past hour. Sync Now and background sync always run.");

    StartupSettingsSectionView(AppStore &appState, GeneralSettingsPageModel &pageModel,
                               UserDefaults &defaults, QWidget *parent = nullptr);

    WholeRowToggleStyle *launchAtLogin() const { return m_launchAtLogin; }
    QLabel *launchAtLoginError() const { return m_launchAtLoginError; }
    WholeRowToggleStyle *syncOnLaunch() const { return m_syncOnLaunch; }
    NumberStepperView *maxSyncs() const { return m_maxSyncs; }
    BackgroundSyncRowView *backgroundSync() const { return m_backgroundSync; }

private:
    void connectPageModel();
    void refreshLaunchAtLogin();
    void refreshSyncOnLaunch();

    GeneralSettingsPageModel &m_pageModel;
    // The widget pointers have no initializers, so the constructor has to set them before a
    // refresh or a getter uses them.
    WholeRowToggleStyle *m_launchAtLogin;
    QLabel *m_launchAtLoginError;
    WholeRowToggleStyle *m_syncOnLaunch;
    NumberStepperView *m_maxSyncs;
    BackgroundSyncRowView *m_backgroundSync;
};
